// The service in its own process, timed from outside as a client sees it: Rxlaunch on a temporary
// data root with the default devices, its virtual module (booted by the service as at every run)
// playing a sky in which it tracks 30 satellites, and this program reading the NMEA port's
// pseudo-terminal under <root>/vqm/ as any NMEA program does.
//
// Latency, per epoch: from the moment the epoch's last fix frame has its last byte on the module's
// line (the module marks it, FixFrameMarks; the frame's own line time is the line's, not the
// service's) to the first byte of that epoch's GGA sentence on the client's pseudo-terminal, the
// moment this program's read holding its '$' returns. Both clocks are the machine's monotonic
// clock. The last fix frame is the RTK fix, which follows the module's fix: the service expects
// both sources and selects the epoch's fix when both are in, or without the RTK fix when that has
// not come within the selection's wait (as on a busy machine). Such an epoch's GGA comes before the
// mark: it is no latency, and `early` counts it apart; more than a few per cent of them fail the run.
// p50, p99 and the largest, in microseconds; `late` counts epochs whose GGA never came.
//
// The selected fix handed to the output handlers is not seen from outside, and the service takes no
// handler of ours: it hands each selected fix to its handlers in one call (ZEMP first, then NMEA,
// whose first sentence of the epoch is GGA), so the GGA latency bounds the hand-off from above.
//
// CPU per epoch: the whole Rxlaunch process (/proc/<pid>/stat, user and system) over the measured
// epochs, and apart from it the simulated module's own thread (its marks carry that thread's CPU
// clock), which stands in for hardware: `service_cpu_us` is the process without it.
//
// The NMEA port sends at whole seconds by default; a client's request (ZEMP 0x7AC0 on the ZEMP
// port) has it send its sentences at every fix, as an NMEA program that wants every epoch sets it.
//
// Rate: an epoch of this sky is about 7.9 KB of module frames (the tracking status alone 3.9 KB,
// its fixed size for 44 channels). The module port runs at 230400 baud with odd parity, about
// 20.9 KB/s, so ten epochs a second (79 KB/s) would not fit even at the port's fastest setting
// (460800 baud, 41.9 KB/s); the module runs at 2 Hz, the fastest whole rate the line carries
// (75 % full). The CPU per epoch at 2 Hz also carries the service's per-second work, shared by
// fewer epochs than at 10 Hz: it bounds the 10 Hz figure from above.
// Arguments: measurement rate (Hz), epochs measured. The run takes the boot plus epochs / rate.
// For a look at the tail: OLIX_BENCH_EPOCHS measures that many epochs instead, and OLIX_BENCH_EPOCH_FILE
// names a file that receives a line per epoch: its index, the mark's and the GGA's monotonic time in
// nanoseconds and the latency in microseconds (to set beside a scheduler trace taken with the same
// clock, e.g. perf record -k CLOCK_MONOTONIC).
#include "Devices/FixFrameMarks.h"
#include "Devices/SimulatedSky.h"
#include "GgaSentence.h"
#include "e2e/ZEMPClient.h"
#include "e2e/ServiceProcess.h"
#include "support/TempDataRoot.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 30 satellites above 5 degrees (the mask the service configures) for the whole run.
constexpr char kThirtySatellites[] = "start 2400 369000\nmask 5\nsystems GPS GLONASS Galileo QZSS SBAS\n";
constexpr size_t kTracked = 30;
constexpr uint32_t kLeapSecondsMs = 18000; // the unit's last known offset, as ServiceProcess sets it
constexpr uint32_t kDayMs = 86400000;
// Of the epochs whose GGA came, those selected before their last fix frame that a run lets pass.
constexpr size_t kEarlyPercentAllowed = 3;

int64_t MonotonicNs()
{
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// User plus system CPU of a process, in nanoseconds (clock-tick resolution).
std::optional<int64_t> ProcessCpuNs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t afterName = text.rfind(')');
    if (afterName == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(afterName + 2));
    std::string field;
    // Fields 3 to 13 (state .. cmajflt) come before utime (14) and stime (15).
    for (int skip = 0; skip < 11 && fields >> field;)
        ++skip;
    long long user = 0, system = 0;
    if (!(fields >> user >> system))
        return std::nullopt;
    return (user + system) * (1000000000 / sysconf(_SC_CLK_TCK));
}

// The NMEA port as a client reads it: each GGA with a fix, by its UTC millisecond of the day, with
// the time its first byte was read.
class GgaTimes {
public:
    explicit GgaTimes(const std::filesystem::path& port)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((m_fd = ::open(port.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < end)
            usleep(20000);
    }
    ~GgaTimes()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    GgaTimes(const GgaTimes&) = delete;
    GgaTimes& operator=(const GgaTimes&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Drops what the terminal kept while nobody read it (its times would be those of this read):
    // reads until the port has been quiet for a while, as it is between two epochs.
    void SkipBacklog()
    {
        pollfd wait{m_fd, POLLIN, 0};
        char chunk[4096];
        while (::poll(&wait, 1, 150) > 0 && ::read(m_fd, chunk, sizeof chunk) > 0) {
        }
        m_line.clear();
    }
    // Reads until `count` GGA sentences with a fix have come (false when the port went quiet for
    // five seconds or away).
    bool ReadUntil(size_t count)
    {
        while (m_firstByte.size() < count) {
            pollfd wait{m_fd, POLLIN, 0};
            if (::poll(&wait, 1, 5000) <= 0)
                return false;
            const int64_t now = MonotonicNs();
            char chunk[4096];
            const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            for (ssize_t i = 0; i < got; ++i)
                Take(chunk[i], now);
        }
        return true;
    }
    const std::map<uint32_t, int64_t>& FirstByte() const { return m_firstByte; }

private:
    void Take(char c, int64_t readAt)
    {
        if (c == '$')
            m_line.clear(), m_lineStart = readAt;
        if (c != '\n') {
            if (c != '\r')
                m_line += c;
            return;
        }
        const auto fix = fixes::ParseGga(m_line);
        if (fix && fix->quality != 0)
            m_firstByte.emplace(static_cast<uint32_t>(std::llround(fix->utcSecondsOfDay * 1000.0)), m_lineStart);
        m_line.clear();
    }

    int m_fd = -1;
    std::string m_line;
    int64_t m_lineStart = 0;
    std::map<uint32_t, int64_t> m_firstByte; // by UTC millisecond of the day
};

// Asks the service to send the NMEA port's sentences at every fix, keeping the port's sentence mask.
bool SentencesAtEveryFix(const e2etest::ServiceProcess& service)
{
    constexpr uint8_t kNmeaPort = 1; // "COM2"
    e2etest::ZEMPClient zemp(service.ClientPort("COM3"));
    const auto options = zemp.Ask(e2etest::ZEMPRequest(0x7AC0, {kNmeaPort}), 0x7BC0);
    if (!options || options->payload.size() != 6)
        return false;
    std::vector<uint8_t> everyFix = options->payload;
    everyFix[1] = 0; // the interval in whole seconds; 0: every fix
    const auto answer = zemp.Ask(e2etest::ZEMPRequest(0x7AC0, everyFix), 0x7BC0,
        [&](const zempcheck::DecodedReport& report) { return report.payload == everyFix; });
    return answer.has_value();
}

// The fewest and most satellites the module tracks over the run, by the sky it plays.
std::pair<size_t, size_t> TrackedRange(double seconds)
{
    devices::SimulatedSky sky(*devices::SkyScenario::Parse(kThirtySatellites));
    size_t fewest = SIZE_MAX, most = 0;
    for (double t = 0; t <= seconds; t += 1.0) {
        const size_t n = std::min(sky.ViewAt(t).visible.size(), devices::SimulatedSky::kChannels);
        fewest = std::min(fewest, n), most = std::max(most, n);
    }
    return {fewest, most};
}

// The mark of each epoch's last fix frame, oldest first.
std::vector<devices::FixFrameMark> LastFixFrames(const std::vector<devices::FixFrameMark>& marks)
{
    std::vector<devices::FixFrameMark> last;
    for (const devices::FixFrameMark& mark : marks) {
        if (!last.empty() && last.back().timeOfWeekMs == mark.timeOfWeekMs)
            last.back() = mark;
        else
            last.push_back(mark);
    }
    return last;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

void FixFrameToGga(benchmark::State& state)
{
    const auto rate = static_cast<uint32_t>(state.range(0));
    const char* epochsAsked = std::getenv("OLIX_BENCH_EPOCHS");
    const auto epochs = epochsAsked ? std::strtoul(epochsAsked, nullptr, 10) : static_cast<size_t>(state.range(1));
    olixtest::TempDataRoot root;
    const std::filesystem::path marksFile = root.Path() / "devices" / devices::FixFrameMarks::kFile;
    std::filesystem::create_directories(marksFile.parent_path());
    std::ofstream{marksFile};
    e2etest::ServiceProcess service(root.Path(), "OLIX_MEAS_RATE = " + std::to_string(rate) + "\n", kThirtySatellites);
    bool started = false;
    for (auto _ : state) {
        started = true;
        if (!service.StartReceiver() || !service.WaitForFix()) {
            state.SkipWithError("the receiver did not reach running");
            break;
        }
        if (!SentencesAtEveryFix(service)) {
            state.SkipWithError("the NMEA port's interval was not set");
            break;
        }
        GgaTimes port(service.ClientPort("COM2"));
        // A few epochs to settle (the start-up's last requests, the first GSV cycle), then the run.
        const size_t settle = 4 * rate;
        port.SkipBacklog();
        if (!port.IsOpen() || !port.ReadUntil(settle)) {
            state.SkipWithError("the NMEA port sent no fixes");
            break;
        }
        const std::optional<int64_t> cpuBefore = ProcessCpuNs(service.Pid());
        const size_t marksBefore = LastFixFrames(devices::FixFrameMarks::Read(marksFile)).size();
        const bool read = port.ReadUntil(settle + epochs);
        const std::optional<int64_t> cpuAfter = ProcessCpuNs(service.Pid());
        const std::vector<devices::FixFrameMark> marks = LastFixFrames(devices::FixFrameMarks::Read(marksFile));
        if (!read || !cpuBefore || !cpuAfter || marksBefore == 0 || marks.size() <= marksBefore) {
            state.SkipWithError("the run stopped early");
            break;
        }

        // The epochs up to the last GGA read (the module went on while the reading stopped).
        std::vector<double> latencies;
        const char* epochFile = std::getenv("OLIX_BENCH_EPOCH_FILE");
        std::ofstream perEpoch = epochFile ? std::ofstream(epochFile) : std::ofstream();
        size_t late = 0, early = 0;
        const uint32_t lastRead = port.FirstByte().rbegin()->first;
        for (size_t m = marksBefore; m < marks.size(); ++m) {
            const uint32_t utcMs = (marks[m].timeOfWeekMs + kDayMs - kLeapSecondsMs) % kDayMs;
            const auto gga = port.FirstByte().find(utcMs);
            if (gga != port.FirstByte().end()) {
                const double latency = 1e-3 * static_cast<double>(gga->second - marks[m].sentNs);
                perEpoch << m << ' ' << marks[m].sentNs << ' ' << gga->second << ' ' << latency << '\n';
                if (latency < 0.0)
                    ++early; // selected without its last fix frame
                else
                    latencies.push_back(latency);
            } else if (utcMs < lastRead)
                ++late;
        }
        if (latencies.empty()) {
            state.SkipWithError("no GGA matched a fix frame's mark");
            break;
        }
        // An epoch now and then may miss the selection's wait for its RTK fix; many point to a
        // selection that does not wait for both sources. One is always let pass, so that a short run
        // does not fail on a single one.
        const size_t matched = latencies.size() + early;
        if (early > std::max<size_t>(1, matched * kEarlyPercentAllowed / 100)) {
            state.SkipWithError("more than a few per cent of the GGAs came before their epoch's last fix frame");
            break;
        }
        const double measured = static_cast<double>(marks.size() - marksBefore);
        const double moduleCpu = static_cast<double>(marks.back().moduleCpuNs - marks[marksBefore - 1].moduleCpuNs);
        const double processCpu = static_cast<double>(*cpuAfter - *cpuBefore);
        const auto [fewest, most] = TrackedRange(static_cast<double>(settle + epochs + 60 * rate) / rate + 60.0);
        state.SetIterationTime(measured / rate);
        state.counters["epochs"] = static_cast<double>(latencies.size());
        state.counters["late"] = static_cast<double>(late);
        state.counters["early"] = static_cast<double>(early);
        state.counters["p50_us"] = Percentile(latencies, 0.50);
        state.counters["p99_us"] = Percentile(latencies, 0.99);
        state.counters["max_us"] = Percentile(latencies, 1.0);
        state.counters["process_cpu_us"] = 1e-3 * processCpu / measured;
        state.counters["module_cpu_us"] = 1e-3 * moduleCpu / measured;
        state.counters["service_cpu_us"] = 1e-3 * (processCpu - moduleCpu) / measured;
        state.counters["tracked_min"] = static_cast<double>(fewest);
        state.counters["tracked_max"] = static_cast<double>(most);
        if (fewest < kTracked)
            state.SkipWithError("the sky tracked fewer than 30 satellites");
    }
    // Stopped in every case, so that no service outlives the run.
    if (started && !service.Quit())
        state.SkipWithError("the service did not stop cleanly");
}
BENCHMARK(FixFrameToGga)->Args({2, 1000})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
