// The automatic reports of one 10 Hz epoch for four client ports: the measurement packet, the full
// fix packet and the selected fix, as the receiver state manager hands them to the ZEMP handler.
// Every port asks for everything at 10 Hz (position and velocity in double precision, both
// statistics) and for the measurement set once a second; the fix summary reports follow their own
// schedule. One iteration is one epoch; the ports take each frame as the communication manager
// would, counting its bytes.
#include "FullMeasurementEpoch.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "support/SilentComm.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kPorts = 4;

class CountingPorts : public olixtest::SilentComm {
public:
    CountingPorts() { m_portCount = kPorts; }
    void SendPacket(OLIXPacketOut* packet, uint32_t) override
    {
        bytes += packet->GetLength();
        ++frames;
        packet->References().Release();
    }
    uint32_t GetOutputProtocol(uint32_t) override { return eProtocolZEMP; }
    uint64_t bytes = 0;
    uint64_t frames = 0;
};

template <class Record>
Record& RecordIn(COLIXPacketBase& packet)
{
    Record* record = RecordOf<Record>(packet);
    if (!record)
        std::abort();
    return *record;
}

// The module packets of the epoch, kept by the bench (they outlive the state that holds them).
struct ModulePackets {
    std::vector<std::unique_ptr<COLIXPacketBase>> kept;
    COLIXPacketBase* Make(uint32_t id, uint32_t subId)
    {
        kept.push_back(CreateModulePacket(id));
        kept.back()->SetSubId(subId);
        return kept.back().get();
    }
};

void AutomaticReportsFourPortsTenHertz(benchmark::State& bench)
{
    CountingPorts ports;
    ModulePackets packets;
    CPositionFixPacket fix;
    CFileManager files;
    auto state = std::make_unique<CReceiverState>(files, *CPellowHostManager::GetInstance());
    CZEMPOutputHandler handler(&ports, nullptr);
    handler.SetNewerFraming(true);
    for (uint32_t port = 0; port < kPorts; ++port) {
        ZEMPPortOptions& o = handler.PortOptions(port);
        o.outputRate = 10;
        o.RecomputePeriods();
        o.positionByte = 0x13;
        o.velocityByte = 0x03;
        o.statisticsA = o.statisticsB = 1;
        o.measurementMode = 1;
        o.measurementInterval = 1000;
    }

    COLIXPacketBase* config = packets.Make(19, 1);
    state->StorePacket(*config);
    COLIXPacketBase* selection = packets.Make(14, 0);
    RecordIn<SVSelectionRecord>(*selection).count = 12;
    state->StorePacket(*selection);
    state->StorePacket(*packets.Make(15, 0));
    COLIXPacketBase* measurement = packets.Make(4, 1);
    RecordIn<MeasurementRecord>(*measurement) = *benchepoch::FullEpoch();
    state->StorePacket(*measurement);
    COLIXPacketBase* fullFix = packets.Make(3, 1);
    state->StorePacket(*fullFix);

    PositionFix& f = fix.Fix();
    f.source = eFixSourceOlix;
    f.valid = 1;
    f.usedCount = 12;
    for (uint8_t i = 0; i < 12; ++i)
        f.usedNumbers[i] = i + 1;
    state->SetCurrentFix(fix);

    uint32_t ms = 345600000;
    for (auto _ : bench) {
        ms += 100;
        RecordIn<MeasurementRecord>(*measurement).timeOfWeek = ms;
        handler.HandleOLIXPacket(measurement, state.get());
        RecordIn<FixRecord>(*fullFix).timeOfWeek = ms;
        handler.HandleOLIXPacket(fullFix, state.get());
        f.timeOfWeek = ms / 1000.0;
        handler.OutputEpoch(state.get());
    }
    bench.counters["frames/epoch"] = benchmark::Counter(static_cast<double>(ports.frames), benchmark::Counter::kAvgIterations);
    bench.counters["bytes/epoch"] = benchmark::Counter(static_cast<double>(ports.bytes), benchmark::Counter::kAvgIterations);
    state.reset();
}
BENCHMARK(AutomaticReportsFourPortsTenHertz);

} // namespace
