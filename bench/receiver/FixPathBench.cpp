// The path of a fix from the module's frame to the published fix packet: the frame read by the
// frame reader into a pooled packet, stored and converted into a position fix by the state store,
// handed to the running fix manager, whose thread selects the epoch's fix and posts a fix packet
// to the consumer, which gives it back. CPU time is the whole process's (this thread, the
// manager's thread and the log's thread), per published fix. The frames are the virtual module's:
// its tracking scenario fills the store first (the RTK conversion needs the measurement and the
// configuration), then each iteration sends one epoch's fix frames.
//   OlixOnly:      the full fix (id 3) alone, selection mode 0.
//   OlixAndOvara:  the full fix and the RTK fix (id 37), selection mode 2, both sources expected.
//   StoreOnly:     the synchronous part alone, in this thread: the fix frame (and with 1 the RTK fix
//                  frame) read, parsed into pooled packets, stored and converted; no manager.
//   HandOffFloor:  no fix at all: two threads pass a turn to and fro, each sleeping until it comes,
//                  as the fix goes to the manager's thread and its packet back to the consumer. Its
//                  CPU per round trip is what the system charges for the two hand-offs of a fix on
//                  this machine, a floor under OlixOnly/1.
#include "Devices/ModuleFixPayloads.h"
#include "Devices/VirtualModule.h"
#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "Host/OLIXSvc/receiver/PositionFixManager.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/receiver/tests/FixConsumer.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "support/TempDataRoot.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;

double ThreadCpuSeconds()
{
    timespec now{};
    (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

// The process's CPU seconds between two readings, in user and in system mode.
struct CpuSpent {
    double user;
    double system;
};

CpuSpent Between(const rusage& before, const rusage& after)
{
    return {Seconds(after.ru_utime) - Seconds(before.ru_utime), Seconds(after.ru_stime) - Seconds(before.ru_stime)};
}

// The consumer end of the receive queue: counts the fix packets, gives them straight back, and
// samples the CPU time of the manager's thread, which posts them, at every kSampleEvery-th packet
// (reading a thread's CPU clock is a system call, which would otherwise be charged to every fix).
// Its wait sleeps at once, as a receive queue's does: a wait that spins or yields first would add
// its own CPU to the figure.
class CountingConsumer : public FixConsumer {
public:
    static constexpr uint64_t kSampleEvery = 256;

    // The manager thread's CPU seconds when it posted the `count`-th packet.
    struct Sample {
        uint64_t count = 0;
        double cpu = 0.0;
    };

    bool AddPacket(CPacket* packet) override
    {
        packet->Release();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (++m_count % kSampleEvery == 0) {
                m_last = {m_count, ThreadCpuSeconds()};
                if (m_first.count == 0)
                    m_first = m_last;
            }
        }
        m_counted.notify_one();
        return true;
    }
    // Waits for the `count`-th packet.
    void WaitFor(uint64_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_counted.wait(guard, [&] { return m_count >= count; });
    }
    // The manager thread's CPU seconds per packet between the first and the last sample; 0 with
    // fewer than two.
    double ManagerCpuPerPacket()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_last.count > m_first.count ? (m_last.cpu - m_first.cpu) / static_cast<double>(m_last.count - m_first.count)
                                            : 0.0;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_counted;
    uint64_t m_count = 0;
    Sample m_first;
    Sample m_last;
};

// The RTK fix of the scenario's last fix epoch, at the module's fix position.
Frame RtkFixFrameAt(uint32_t timeOfWeekMs)
{
    devices::RtkFixPayload f;
    f.timeOfWeek = timeOfWeekMs;
    f.timeOfWeekSeconds = timeOfWeekMs * 0.001;
    f.week = 2400;
    f.solutionType = 9;
    f.quality = 4;
    f.ecef[0] = 4273000.0, f.ecef[1] = 642000.0, f.ecef[2] = 4672000.0;
    f.covariance[0] = 0.04, f.covariance[4] = 0.04, f.covariance[8] = 0.09;
    f.dilutions[0] = 1.9f, f.dilutions[1] = 1.1f, f.dilutions[2] = 1.6f;
    for (uint8_t number : {3, 6, 9, 12, 17, 19})
        f.satellites.push_back({number, 0, 0});
    f.correctionAge = 1.0;
    f.bytes[4] = 1;
    return devices::EncodeModulePacket(f);
}

// A state store with the virtual module's tracking scenario in it, and its last fix frame.
class FixPath {
public:
    FixPath()
        : m_files(std::make_unique<CFileManager>())
        , m_pool(std::make_unique<COLIXPacketPool>())
    {
        CTimeBase::DeleteInstance();
        m_files->SetModulePacketPool(m_pool.get());
        m_state = std::make_unique<CReceiverState>(*m_files, *CPellowHostManager::GetInstance());
        const devices::ModuleScenario scenario = devices::ModuleScenario::Tracking();
        for (const std::vector<devices::FrameBytes>& epoch : scenario.epochs) {
            for (const devices::FrameBytes& frame : epoch)
                (void)Receive(frame);
        }
        m_fixFrame = scenario.epochs.back().back();
        m_rtkFixFrame = RtkFixFrameAt(RecordOf<FixRecord>(*m_state->Stored(eStoredFullFix))->timeOfWeek);
    }
    ~FixPath()
    {
        m_state.reset();
        m_files->CloseAll();
    }

    // Reads the frame into a pooled packet, stores it and gives back the reader's reference;
    // false when the frame was not read.
    bool Receive(const Frame& frame)
    {
        uint32_t consumed = 0;
        const OLIXRawPacket* raw = nullptr;
        while (!raw && consumed < frame.size())
            raw = m_parser.ParseData(frame.data() + consumed, static_cast<uint32_t>(frame.size() - consumed), &consumed);
        COLIXPacketBase* packet = raw ? m_pool->ParsePacket(*raw) : nullptr;
        if (!packet)
            return false;
        packet->SetReceiveTime(CTimeBase::GetInstance()->GetElapsedSeconds());
        m_state->StorePacket(*packet);
        packet->Release();
        return true;
    }

    const Frame& FixFrame() const { return m_fixFrame; }
    const Frame& RtkFixFrame() const { return m_rtkFixFrame; }
    const CReceiverState& State() const { return *m_state; }

private:
    olixtest::TempDataRoot m_root;
    std::unique_ptr<CFileManager> m_files;
    std::unique_ptr<COLIXPacketPool> m_pool;
    std::unique_ptr<CReceiverState> m_state;
    OLIXPacketParser m_parser;
    Frame m_fixFrame;
    Frame m_rtkFixFrame;
};

// Arguments: epochs, log held.
// Each iteration sends `epochs` epochs' fix frames before it waits for their fix packets: 1 pays
// every thread hand-over per fix, as at the module's rate; 4 lets the manager's thread take the
// queued fixes without sleeping in between. With the log held, its thread takes no line, so the
// lines are still made in full but no line wakes it: what remains is the path's own CPU.
// The counters are per published fix: cpu_us, the whole process's CPU (the figure the path is held
// to: at most 10 us), split into user_us and system_us, and manager_us, the manager's thread alone.
void RunFixPath(benchmark::State& state, bool withOvara)
{
    const auto epochs = static_cast<uint64_t>(state.range(0));
    const bool logHeld = state.range(1) != 0;
    FixPath path;
    CReporter::GetInstance()->Hold(logHeld);
    ThreadGoFlag = 1;
    CountingConsumer consumer;
    {
        CPositionFixManager manager(consumer, 1);
        CorrectionInfo info;
        info.mode = withOvara ? 2 : 0;
        info.mask = CorrectionInfo::kMode;
        (void)manager.SetCorrectionInfo(info);
        if (withOvara)
            (void)manager.ExpectSource(eFixSourceOvara);
        uint64_t published = 0;
        rusage before{};
        (void)getrusage(RUSAGE_SELF, &before);
        for (auto _ : state) {
            bool received = true;
            for (uint64_t epoch = 0; epoch < epochs; ++epoch) {
                received = received && path.Receive(path.FixFrame());
                (void)manager.PutFix(path.State().OlixFix().Fix());
                if (withOvara) {
                    received = received && path.Receive(path.RtkFixFrame());
                    (void)manager.PutFix(path.State().OvaraFix().Fix());
                }
            }
            if (!received) {
                state.SkipWithError("a fix frame was not read");
                break;
            }
            published += epochs;
            consumer.WaitFor(published);
        }
        rusage after{};
        (void)getrusage(RUSAGE_SELF, &after);
        if (published > epochs) {
            const double fixes = static_cast<double>(published);
            const CpuSpent spent = Between(before, after);
            state.counters["cpu_us"] = 1e6 * (spent.user + spent.system) / fixes;
            state.counters["user_us"] = 1e6 * spent.user / fixes;
            state.counters["system_us"] = 1e6 * spent.system / fixes;
            state.counters["manager_us"] = 1e6 * consumer.ManagerCpuPerPacket();
        }
    }
    ThreadGoFlag = 0;
    CReporter::GetInstance()->Hold(false);
}

void OlixOnly(benchmark::State& state)
{
    RunFixPath(state, false);
}
BENCHMARK(OlixOnly)->ArgsProduct({{1, 4}, {0, 1}})->MeasureProcessCPUTime();

void OlixAndOvara(benchmark::State& state)
{
    RunFixPath(state, true);
}
BENCHMARK(OlixAndOvara)->ArgsProduct({{1, 4}, {0, 1}})->MeasureProcessCPUTime();

// Argument: 1 with the RTK fix frame.
void StoreOnly(benchmark::State& state)
{
    const bool withOvara = state.range(0) != 0;
    FixPath path;
    for (auto _ : state) {
        if (!path.Receive(path.FixFrame()) || (withOvara && !path.Receive(path.RtkFixFrame()))) {
            state.SkipWithError("a fix frame was not read");
            break;
        }
        benchmark::DoNotOptimize(path.State().OlixFix().Fix().latitude);
        benchmark::DoNotOptimize(path.State().OvaraFix().Fix().latitude);
    }
}
BENCHMARK(StoreOnly)->Arg(0)->Arg(1);

// A turn passed under the lock, the other thread woken after it is let go.
void PassTurn(std::mutex& lock, std::condition_variable& turned, uint64_t& turns)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        ++turns;
    }
    turned.notify_one();
}

void HandOffFloor(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable turned;
    uint64_t turns = 0; // odd: the other thread's turn
    bool stop = false;
    std::thread other([&] {
        for (uint64_t seen = 1;; seen += 2) {
            {
                std::unique_lock<std::mutex> guard(lock);
                turned.wait(guard, [&] { return stop || turns == seen; });
                if (stop)
                    return;
            }
            PassTurn(lock, turned, turns);
        }
    });
    uint64_t trips = 0;
    rusage before{};
    (void)getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        PassTurn(lock, turned, turns);
        std::unique_lock<std::mutex> guard(lock);
        turned.wait(guard, [&] { return turns % 2 == 0; });
        ++trips;
    }
    rusage after{};
    (void)getrusage(RUSAGE_SELF, &after);
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
    }
    turned.notify_one();
    other.join();
    const CpuSpent spent = Between(before, after);
    state.counters["cpu_us"] = 1e6 * (spent.user + spent.system) / static_cast<double>(trips);
}
BENCHMARK(HandOffFloor)->MeasureProcessCPUTime();

} // namespace
