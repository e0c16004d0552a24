// Building the measurement reports of one epoch of 44 satellites with three signals each: the
// newer set (header, one page per system, clock states) and the classic records.
#include "FullMeasurementEpoch.h"
#include "Host/OLIXSvc/output/ZEMPPacketPool.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/output/ZEMPReports.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using benchepoch::FullEpoch;
using benchepoch::kPlan;
using benchepoch::SystemPlan;

void Release(OLIXPacketOut* packet)
{
    if (!packet)
        std::abort();
    packet->References().Release();
}

// The reports in a pool of their own, in the given framing, for a port that asks for corrected
// ranges.
struct MeasuringReports {
    explicit MeasuringReports(bool newer) : newerFraming(newer)
    {
        options.Reset();
        options.measurementMode = 1;
    }
    CZEMPPacketPool pool;
    bool newerFraming;
    CZEMPReports reports{pool, newerFraming};
    ZEMPPortOptions options;
};

void NewerMeasurementSet(benchmark::State& state)
{
    const auto measuring = std::make_unique<MeasuringReports>(true);
    CZEMPReports& reports = measuring->reports;
    ZEMPPortOptions& options = measuring->options;
    const auto epoch = FullEpoch();
    for (auto _ : state) {
        Release(reports.GenGNSSMeasHeader_0x6F20(epoch.get(), 0, options, 44, 4));
        uint8_t page = 0;
        for (const SystemPlan& plan : kPlan)
            Release(reports.GenGNSSMeasBlock_0x6F21(epoch.get(), options, page++, 0, plan.count, plan.system));
        Release(reports.GenGNSSMeasFooter_0x6F22(epoch.get()));
        epoch->channels[0].signals[0].counter++; // one lock moves each epoch
    }
}
BENCHMARK(NewerMeasurementSet);

void ClassicMeasurementRecords(benchmark::State& state)
{
    const auto measuring = std::make_unique<MeasuringReports>(false);
    CZEMPReports& reports = measuring->reports;
    ZEMPPortOptions& options = measuring->options;
    const auto epoch = FullEpoch();
    for (auto _ : state) {
        Release(reports.GenMeasRecord_0x6F01(epoch.get(), options));
        Release(reports.GenMeasAux_0x6F10(epoch.get(), options));
    }
}
BENCHMARK(ClassicMeasurementRecords);

} // namespace
