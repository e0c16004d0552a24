// The receive path of a module frame: bytes of a port framed, decoded into a pooled packet and
// queued. PathCpu measures the CPU one frame costs in the port thread and the consumer; FrameToQueue
// measures how long a frame written on the port takes to come out of the receive queue (p99 reported).
#include "Host/OLIXSvc/comms/InterfaceManager.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "MemoryPort.h"
#include "SampleFrames.h"
#include "support/TempDataRoot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace olixtest;

void PathCpu(benchmark::State& state)
{
    TempDataRoot root;
    auto packets = std::make_unique<CPacketManager>();
    auto reader = std::make_unique<CInterfaceManager>();
    reader->SetProtocol(eProtocolOLIX, packets.get()); // parsed in this thread, no reader thread
    const Bytes frame = ModuleWire(RawNavFrame());
    CPacket* packet = nullptr;
    for (auto _ : state) {
        reader->HandleRxData(frame.data(), static_cast<uint32_t>(frame.size()));
        if (!packets->GetPacket(packet, 0))
            state.SkipWithError("the frame did not reach the queue");
        packet->Release();
    }
}
BENCHMARK(PathCpu);

void FrameToQueue(benchmark::State& state)
{
    TempDataRoot root;
    ThreadGoFlag = 1;
    auto packets = std::make_unique<CPacketManager>();
    MemoryPort port;
    auto reader = std::make_unique<CInterfaceManager>();
    reader->AttachPort(&port, 7, nullptr, eProtocolOLIX, packets.get());
    const Bytes frame = ModuleWire(RawNavFrame());
    std::vector<double> latencies;
    CPacket* packet = nullptr;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        port.Feed(frame);
        if (!packets->GetPacket(packet, 5000)) {
            state.SkipWithError("the frame did not reach the queue");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        packet->Release();
        const double seconds = std::chrono::duration<double>(end - start).count();
        latencies.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    reader->DetachPort();
    ThreadGoFlag = 0;
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        state.counters["p50_us"] = latencies[latencies.size() / 2] * 1e6;
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100] * 1e6;
    }
}
BENCHMARK(FrameToQueue)->UseManualTime()->Iterations(5000);

} // namespace
