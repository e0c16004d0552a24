// Building the measurement reports of one epoch of 44 satellites with three signals each: the
// newer set (header, one page per system, clock states) and the classic records.
#include "FullMeasurementEpoch.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "support/SilentComm.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchepoch::FullEpoch;
using benchepoch::kPlan;
using benchepoch::SystemPlan;

class OnePort : public olixtest::SilentComm {
public:
    OnePort() { m_portCount = 1; }
};

void Release(OLIXPacketOut* packet)
{
    if (!packet)
        std::abort();
    packet->References().Release();
}

// A handler for one port that asks for corrected ranges, in the given framing.
std::unique_ptr<CZEMPOutputHandler> MeasuringHandler(OnePort& port, bool newer)
{
    auto handler = std::make_unique<CZEMPOutputHandler>(&port, nullptr);
    handler->SetNewerFraming(newer);
    handler->PortOptions(0).measurementMode = 1;
    return handler;
}

void NewerMeasurementSet(benchmark::State& state)
{
    OnePort port;
    const auto handler = MeasuringHandler(port, true);
    ZEMPPortOptions& options = handler->PortOptions(0);
    const auto epoch = FullEpoch();
    for (auto _ : state) {
        Release(handler->GenGNSSMeasHeader_0x6F20(epoch.get(), 0, options, 44, 4));
        uint8_t page = 0;
        for (const SystemPlan& plan : kPlan)
            Release(handler->GenGNSSMeasBlock_0x6F21(epoch.get(), options, page++, 0, plan.count, plan.system));
        Release(handler->GenGNSSMeasFooter_0x6F22(epoch.get()));
        epoch->channels[0].signals[0].counter++; // one lock moves each epoch
    }
}
BENCHMARK(NewerMeasurementSet);

void ClassicMeasurementRecords(benchmark::State& state)
{
    OnePort port;
    const auto handler = MeasuringHandler(port, false);
    ZEMPPortOptions& options = handler->PortOptions(0);
    const auto epoch = FullEpoch();
    for (auto _ : state) {
        Release(handler->GenMeasRecord_0x6F01(epoch.get(), options));
        Release(handler->GenMeasAux_0x6F10(epoch.get(), options));
    }
}
BENCHMARK(ClassicMeasurementRecords);

} // namespace
