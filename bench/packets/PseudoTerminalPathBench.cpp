// Module frames written on the module port's pseudo-terminal, read by the serial port, framed,
// decoded and queued: the latency from the write to the last frame on the receive queue (p50, p99)
// and the whole process's CPU per frame. The argument is the frames per write: 1 is the worst case
// (every frame pays the thread hand-offs alone), 12 an epoch as the module sends it.
#include "Host/OLIXSvc/comms/CommPort.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Platform/DataRoot.h"
#include "Platform/PseudoTerminal.h"
#include "SampleFrames.h"
#include "support/TempDataRoot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace olixtest;

void FrameOnPseudoTerminalToQueue(benchmark::State& state)
{
    TempDataRoot root;
    auto pty = plat::PseudoTerminal::Open();
    std::ofstream(root.Path() / "devices.txt") << "IUA2: serial " << pty->SlavePath() << "\n";
    ThreadGoFlag = 1;
    auto packets = std::make_unique<CPacketManager>();
    auto endpoint = std::make_unique<CCommPort>();
    endpoint->Current() = *PortConfiguration::GetInstance()->Entry(7);
    if (!endpoint->Open()) {
        state.SkipWithError("the module port did not open");
        return;
    }
    endpoint->Reader().AttachPort(endpoint->GetPort(), 7, nullptr, eProtocolOLIX, packets.get());
    const auto frames = static_cast<size_t>(state.range(0));
    Bytes burst;
    for (size_t i = 0; i < frames; ++i) {
        const Bytes frame = ModuleWire(i % 2 == 0 ? RawNavFrame() : SVMaskFrame()); // within both pools
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    std::vector<double> latencies;
    CPacket* packet = nullptr;
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (pty->Write(burst.data(), static_cast<uint32_t>(burst.size())) != static_cast<int32_t>(burst.size())) {
            state.SkipWithError("the pseudo-terminal refused the frames");
            break;
        }
        size_t received = 0;
        for (; received < frames && packets->GetPacket(packet, 5000); ++received)
            packet->Release();
        if (received < frames) {
            state.SkipWithError("a frame did not reach the queue");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        latencies.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    endpoint.reset();
    ThreadGoFlag = 0;
    PortConfiguration::DeleteInstance();
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        state.counters["p50_us"] = latencies[latencies.size() / 2] * 1e6;
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100] * 1e6;
        state.counters["cpu_us_per_frame"] = cpuSeconds / static_cast<double>(latencies.size() * frames) * 1e6;
    }
}
BENCHMARK(FrameOnPseudoTerminalToQueue)->Arg(1)->Arg(12)->UseManualTime()->Iterations(3000);

} // namespace
