// The running service seen from outside, as in the field: Rxlaunch in its own process on a fresh data
// root, its module port "IUA2:" mapped to a pseudo-terminal on whose far end this process plays the
// module (30 satellites tracked, 10 epochs a second), and a client reading the NMEA port "vqm/COM2"
// with GGA asked for on every fix. The virtual module takes the service through its start-up; from
// then on this thread writes each epoch's frames itself, so that it knows when the fix frame went.
// Per epoch: the time from the fix frame's write to the first byte of its GGA sentence on the client's
// terminal (the selected fix reaches the output handlers before that byte is built), and the CPU time
// of the whole service process.
#include "../../GNSS/Host/OLIXSvc/comms/tests/PtyClient.h"
#include "../../GNSS/Platform/tests/ChildProcess.h"
#include "Devices/SimulatedSky.h"
#include "Devices/VirtualModule.h"
#include "Devices/VirtualSerialLine.h"
#include "GgaSentence.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"
#include "Platform/DataRoot.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/Registry.h"
#include "PtyLineReader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// All systems above a 10-degree mask: the module tracks 30 of them at the start.
constexpr char kSky[] = "start 2400 345600\nmask 10\n";
constexpr double kEpochSeconds = 0.1;

// User and system CPU seconds of a process.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string ZEMPRequest(uint32_t id, const std::vector<uint8_t>& payload)
{
    auto writer = std::make_unique<CByteWriter>(false, zempframe::kNewerDle);
    writer->BeginPacket(true, id);
    writer->PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
    (void)writer->EndPacket();
    return std::string(reinterpret_cast<const char*>(writer->Data()), writer->Length());
}

bool Post(uint8_t event, uint8_t parameter)
{
    const plat::Handle queue = plat::OpenNamedMsgQueue("VQM:MSGQUEUE", false);
    const uint8_t message[2] = {event, parameter};
    return queue && plat::WriteMsgQueue(queue, message, sizeof message, 0, 0);
}

template <typename Condition>
bool Within(std::chrono::seconds limit, Condition condition)
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A client's end of the NMEA port, read raw so that the arrival of the first byte can be timed.
class NmeaClient {
public:
    explicit NmeaClient(const std::filesystem::path& path) : m_fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK)) {}
    ~NmeaClient() { if (m_fd >= 0) ::close(m_fd); }
    bool IsOpen() const { return m_fd >= 0; }
    // Waits for the next bytes (up to a second) and reads the rest of their line; when they came.
    std::optional<Clock::time_point> NextLine()
    {
        std::optional<Clock::time_point> first;
        char byte = 0;
        while (byte != '\n') {
            pollfd wait{m_fd, POLLIN, 0};
            if (::poll(&wait, 1, 1000) <= 0)
                return std::nullopt;
            if (!first)
                first = Clock::now();
            while (::read(m_fd, &byte, 1) == 1 && byte != '\n') {
            }
        }
        return first;
    }
    void Drain()
    {
        char chunk[4096];
        while (::read(m_fd, chunk, sizeof chunk) > 0) {
        }
    }

private:
    int m_fd;
};

void FixFrameToGgaAtTenHertz(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "olix-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()) || !plat::SetDataRoot(pattern)) {
        state.SkipWithError("no data root");
        return;
    }
    const std::filesystem::path root = pattern;
    ::setenv("OLIX_ROOT", pattern.c_str(), 1);
    plat::RegKey key;
    (void)key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER");
    (void)key.SetString("Svc", SERVICE_LIBRARY);
    std::filesystem::create_directories(root / "Windows" / "OLIXData");
    std::ofstream(root / "Windows" / "OLIXData" / "Config.txt") << "OLIX_MEAS_RATE = 10\n";

    const devices::SkyScenario scenario = *devices::SkyScenario::Parse(kSky);
    auto line = devices::VirtualSerialLine::Create();
    if (!line->LinkFarEnd(root / "module-line")) {
        state.SkipWithError("no module terminal");
        return;
    }
    std::ofstream(root / "devices.txt") << "IUA2: serial " << (root / "module-line").string() << "\n";
    auto moduleEnd = line->OpenPortEnd();
    devices::VirtualModule module(*moduleEnd, scenario);
    module.SetPowered(true);
    module.Start();

    olixtest::ChildProcess host({RXLAUNCH});
    if (!Within(std::chrono::seconds(30), [] { return Post(1, 0); }) || !Post(2, 0)) {
        state.SkipWithError("the service did not come up");
        return;
    }
    // Running once the NMEA port gives a fix; then GGA alone on every fix.
    const bool running = [&] {
        fixes::PtyLineReader nmea(root / "vqm" / "COM2");
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (const auto text = nmea.NextLine(deadline))
            if (const auto fix = fixes::ParseGga(*text); fix && fix->quality != 0)
                return true;
        return false;
    }();
    porttest::PtyClient zemp(root / "vqm" / "COM3");
    if (!running || !zemp.Write(ZEMPRequest(0x7AC0, {1, 0, 0, 0, 0, 0x01}))) {
        state.SkipWithError("no fix on the NMEA port");
        return;
    }
    module.Show(devices::SkyEvent::eSilence); // from now on this thread plays the epochs
    const auto last = module.LastView();
    const size_t tracked = std::min(last->visible.size(), devices::SimulatedSky::kChannels);
    double seconds = (last->timeOfWeekMs - scenario.startSeconds * 1000.0) / 1000.0 + kEpochSeconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    NmeaClient client(root / "vqm" / "COM2");
    client.Drain();

    devices::SimulatedSky sky(scenario);
    std::vector<double> latencies;
    const pid_t pid = [] { // the newest Rxlaunch: this benchmark's
        pid_t newest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::error_code ec;
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") == std::string::npos &&
                std::filesystem::read_symlink(entry.path() / "exe", ec) == std::filesystem::canonical(RXLAUNCH))
                newest = std::max<pid_t>(newest, std::stoi(name));
        }
        return newest;
    }();
    const double cpuStart = CpuSeconds(pid);
    auto next = Clock::now();
    for (auto _ : state) {
        const auto frames = sky.Epoch(seconds);
        seconds += kEpochSeconds;
        // Health, tracking, measurement and selection first; the fix and the RTK fix close the epoch.
        for (size_t i = 0; i + 2 < frames.size(); ++i)
            (void)moduleEnd->Write(frames[i].data(), static_cast<uint32_t>(frames[i].size()));
        const auto written = Clock::now();
        for (size_t i = frames.size() - 2; i < frames.size(); ++i)
            (void)moduleEnd->Write(frames[i].data(), static_cast<uint32_t>(frames[i].size()));
        const auto arrived = client.NextLine();
        if (!arrived) {
            state.SkipWithError("an epoch without its GGA");
            break;
        }
        const double latency = std::chrono::duration<double>(*arrived - written).count();
        latencies.push_back(latency);
        state.SetIterationTime(latency);
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
    }
    const double cpu = CpuSeconds(pid) - cpuStart;
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        const auto at = [&](double q) { return latencies[static_cast<size_t>(q * (latencies.size() - 1))] * 1e6; };
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
        state.counters["max_us"] = latencies.back() * 1e6;
        state.counters["service_cpu_us_per_epoch"] = cpu * 1e6 / static_cast<double>(latencies.size());
        state.counters["satellites"] = static_cast<double>(tracked);
    }
    module.Stop();
    if (plat::Handle quit = plat::OpenEvent("Rxlaunch:QuitEvent"))
        (void)plat::SetEvent(quit);
    (void)host.Wait(60);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(FixFrameToGgaAtTenHertz)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
