// Resident memory of Rxlaunch with the service idle in eOff: started on a fresh data root, initialised
// through its queue, measured, then stopped through its quit event. Target: at most 24 MB.
#include "../../GNSS/Platform/tests/ChildProcess.h"
#include "../../GNSS/Host/Rxlaunch/tests/Eventually.h"
#include "../../tests/support/ServiceStatus.h"
#include "Platform/DataRoot.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using rxlaunchtest::Eventually;

// VmRSS of the newest process running `program`, in kilobytes.
long ResidentKilobytes(const std::string& program)
{
    // Scans every numeric /proc entry whose exe link equals `program` and keeps the highest pid
    // that has a VmRSS line; stays -1 when none matches, so the counter would read about -0.001
    // MB.
    long newest = 0;
    long rss = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ec;
        // Unreadable links fail through `ec` and come back empty, so other users' processes are
        // skipped rather than thrown on.
        if (std::filesystem::read_symlink(entry.path() / "exe", ec) != std::filesystem::path(program) ||
            std::stol(name) < newest)
            continue;
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) {
                newest = std::stol(name);
                // stol skips the padding after "VmRSS:" and stops at " kB", e.g. "   23456 kB"
                // gives 23456.
                rss = std::stol(line.substr(6));
            }
    }
    return rss;
}

void RxlaunchIdleInOff(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "olix-bench-XXXXXX").string();
    // mkdtemp rewrites the X's in place, so `pattern` holds the created directory from here on.
    if (!::mkdtemp(pattern.data()) || !plat::SetDataRoot(pattern)) {
        state.SkipWithError("no data root");
        return;
    }
    ::setenv("OLIX_ROOT", pattern.c_str(), 1);
    plat::RegKey key;
    (void)key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER");
    (void)key.SetString("Svc", SERVICE_LIBRARY);
    // Canonical, because the /proc exe links compared against it are resolved absolute paths.
    const std::string program = std::filesystem::canonical(RXLAUNCH);
    for (auto _ : state) {
        olixtest::ChildProcess host({program});
        plat::Handle queue;
        // The queue appears only once the service has made it, so its opening is polled.
        if (!Eventually([&] { return (queue = plat::OpenNamedMsgQueue("VQM:MSGQUEUE", false)) != nullptr; })) {
            state.SkipWithError("the service did not start");
            break;
        }
        const uint8_t initialise[2] = {1, 0};
        (void)plat::WriteMsgQueue(queue, initialise, 2, 0, 0);
        if (!Eventually([] { return olixtest::ServiceStatusIs(olixtest::kServiceStatusOff); })) {
            state.SkipWithError("the service did not reach eOff");
            break;
        }
        // Kilobytes over 1024 give megabytes.
        state.counters["rss_MB"] = ResidentKilobytes(program) / 1024.0;
        plat::Handle quit = plat::OpenEvent("Rxlaunch:QuitEvent");
        (void)plat::SetEvent(quit);
        (void)host.Wait(60);
    }
    // The error code keeps a failed removal from throwing.
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}

BENCHMARK(RxlaunchIdleInOff)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
