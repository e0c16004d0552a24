// Cross-process wake-up of a named event: this process sets "Bench:Ping" while a second process
// sleeps in its wait for it; the second process reads the clock as soon as it wakes and reports the
// delay through the event data of "Bench:Pong". The time reported per iteration is that one-way
// delay; the counters give its median and 90th percentile in microseconds.
#include "Platform/DataRoot.h"
#include "Platform/Event.h"
#include "Platform/Wait.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kQuit = 0xFFFFFFFFu;

uint32_t NowNs32()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The second process: answers every ping with the delay it saw, until told to quit.
[[noreturn]] void Peer(const plat::Handle& ping, const plat::Handle& pong)
{
    for (;;) {
        plat::WaitForSingleObject(ping, plat::INFINITE);
        const uint32_t woke = NowNs32();
        const uint32_t sent = plat::GetEventData(ping);
        if (sent == kQuit)
            _exit(0);
        plat::SetEventData(pong, woke - sent);
        plat::SetEvent(pong);
    }
}

void NamedEventWakeUp(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "olix-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()) || !plat::SetDataRoot(pattern)) {
        state.SkipWithError("no data root");
        return;
    }
    plat::Handle ping = plat::CreateEvent(false, false, "Bench:Ping");
    plat::Handle pong = plat::CreateEvent(false, false, "Bench:Pong");
    const pid_t peer = ::fork();
    if (peer == 0)
        Peer(ping, pong);

    std::vector<double> delays;
    for (auto _ : state) {
        // Let the peer fall asleep in its wait, so that the set below measures a wake-up.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        plat::SetEventData(ping, NowNs32());
        plat::SetEvent(ping);
        if (plat::WaitForSingleObject(pong, 10000) != plat::WAIT_OBJECT_0) {
            state.SkipWithError("the peer did not answer");
            break;
        }
        const double seconds = plat::GetEventData(pong) * 1e-9;
        delays.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    plat::SetEventData(ping, kQuit);
    plat::SetEvent(ping);
    ::waitpid(peer, nullptr, 0);
    std::filesystem::remove_all(pattern);

    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        state.counters["median_us"] = delays[delays.size() / 2] * 1e6;
        state.counters["p90_us"] = delays[delays.size() * 9 / 10] * 1e6;
    }
}

BENCHMARK(NamedEventWakeUp)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
