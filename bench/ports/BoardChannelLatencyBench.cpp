// Latency of a board channel's receive path: an outside program writes a byte on the channel's
// pseudo-terminal (vqm/COM3 under the data root), and the port's reader, waiting in WaitForData as
// an interface manager does, takes it. The time per iteration is write-to-read; the counters give
// the median and 99th percentile in microseconds.
#include "Devices/BoardDriver.h"
#include "Host/OLIXSvc/comms/VQMPort.h"
#include "Platform/DataRoot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void BoardChannelReceiveLatency(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "olix-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()) || !plat::SetDataRoot(pattern)) {
        state.SkipWithError("no data root");
        return;
    }
    devices::BoardDriver::Register();
    CVQMPort port;
    if (!port.Open(2)) {
        state.SkipWithError("the channel does not open");
        return;
    }
    int client = ::open(devices::BoardDriver::ClientPath(2).c_str(), O_RDWR | O_NOCTTY);
    if (client < 0) {
        state.SkipWithError("no client end");
        return;
    }

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> received{0};
    std::atomic<int64_t> receivedAt{0};
    std::thread reader([&] {
        uint8_t buffer[5120];
        while (!stop) {
            int32_t waiting = port.WaitForData(100);
            if (waiting <= 0)
                continue;
            if (port.Read(buffer, std::min<uint32_t>(static_cast<uint32_t>(waiting), sizeof buffer))) {
                receivedAt = Clock::now().time_since_epoch().count();
                received += static_cast<uint64_t>(waiting);
            }
        }
    });

    std::vector<double> micros;
    const uint8_t byte = 'x';
    for (auto _ : state) {
        const uint64_t before = received;
        const auto sent = Clock::now();
        if (::write(client, &byte, 1) != 1) {
            state.SkipWithError("write failed");
            break;
        }
        while (received == before)
            std::this_thread::yield();
        const double seconds = std::chrono::duration<double>(Clock::duration(receivedAt.load()) - sent.time_since_epoch()).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    stop = true;
    reader.join();
    ::close(client);
    port.Close();
    std::filesystem::remove_all(pattern);

    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["max_us"] = micros.back();
    }
}

BENCHMARK(BoardChannelReceiveLatency)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

} // namespace
