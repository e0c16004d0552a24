// Decoding the two largest epoch packets the module sends, as the packet pool does it for every
// frame the frame reader delivers: a free pooled object taken, the payload parsed into its record,
// the object given back. The frames are made by the service's encoders from full records and read
// back by the frame reader, so the decode sees exactly what the port would hand over.
#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/module-protocol/FixPackets.h"
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The frame as the frame reader delivers it to the pool.
std::unique_ptr<OLIXRawPacket> Received(const COLIXPacketBase& packet)
{
    auto frame = std::make_unique<OLIXRawPacket>();
    if (!packet.Encode(*frame))
        return nullptr;
    OLIXPacketParser parser;
    uint32_t consumed = 0;
    const OLIXRawPacket* raw = parser.ParseData(frame->data, frame->length, &consumed);
    return raw ? std::make_unique<OLIXRawPacket>(*raw) : nullptr;
}

// A full fix with every list at its room: 10 list Q entries, 43 used satellites, 44 pairs.
std::unique_ptr<OLIXRawPacket> FullFixFrame()
{
    auto packet = std::make_unique<CFixPacket>();
    packet->SetSubId(1);
    FixRecord& r = packet->GetRecord();
    r.timeOfWeek = 345600000;
    r.latitude = 0.8;
    r.longitude = -1.2;
    r.ellipsoidHeight = 150.25;
    r.listQCount = FixRecord::kListQRoom;
    r.usedCount = FixRecord::kMaxUsed;
    r.pairCount = FixRecord::kPairRoom;
    for (uint8_t i = 0; i < FixRecord::kSatelliteRoom; ++i) {
        r.usedNumbers[i] = static_cast<uint8_t>(i + 1);
        r.satelliteValues[i] = 0.25f * i;
        r.pairFirst[i] = i;
    }
    return Received(*packet);
}

// A full measurement with all 44 channel blocks, each tracking one signal (the most that fit one
// frame): two signal map pairs, one signal record, one second-map pair, and four clock entries.
std::unique_ptr<OLIXRawPacket> FullMeasurementFrame()
{
    auto packet = std::make_unique<CMeasurementPacket>();
    packet->SetSubId(1);
    MeasurementRecord& r = packet->GetRecord();
    r.timeOfWeek = 345600000;
    r.channelCount = MeasurementRecord::kChannels;
    r.clockEntryCount = 4;
    for (uint8_t c = 0; c < MeasurementRecord::kChannels; ++c) {
        ChannelBlock& b = r.channels[c];
        b.carried = true;
        b.satelliteNumber = static_cast<uint8_t>(c + 1);
        for (int8_t& slot : b.signalMap)
            slot = -1;
        b.signalMap[1] = 0;
        b.signalMap[3] = 0;
        b.slotCount = 1;
        b.signalRecordCount = 1;
        b.signalEntrySlots[0] = 0;
        b.signals[0].signalType = 3;
        b.signals[0].signalValue = 1.0e8 + c;
        b.signals[0].signalLevel = 450;
        b.baseValue1 = b.baseValue2 = 2.0e7 + c;
        b.secondMap[3] = 1;
    }
    return Received(*packet);
}

void DecodeThroughPool(benchmark::State& state, const OLIXRawPacket* raw)
{
    if (!raw) {
        state.SkipWithError("the frame was not made");
        return;
    }
    auto pool = std::make_unique<COLIXPacketPool>();
    for (auto _ : state) {
        COLIXPacketBase* packet = pool->ParsePacket(*raw);
        if (!packet) {
            state.SkipWithError("the frame did not parse");
            break;
        }
        benchmark::DoNotOptimize(packet);
        packet->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * raw->length);
}

void DecodeFullFix(benchmark::State& state)
{
    const auto raw = FullFixFrame();
    DecodeThroughPool(state, raw.get());
}
BENCHMARK(DecodeFullFix);

void DecodeFullMeasurement44(benchmark::State& state)
{
    const auto raw = FullMeasurementFrame();
    DecodeThroughPool(state, raw.get());
}
BENCHMARK(DecodeFullMeasurement44);

} // namespace
