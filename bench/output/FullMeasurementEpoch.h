/*
 * Builds one heap-allocated MeasurementRecord, zeroed first, then fills one channel per satellite
 * from kPlan in table order. The channel index i runs on across systems, so the plans take
 * channels 0 to 43, and the per-channel values are offset by i so that no two channels look alike.
 */
#pragma once
// A full measurement epoch for the benchmarks: 12 GPS, 10 GLONASS, 10 Galileo and 12 BeiDou
// satellites with three signals each, one measurement page per system.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

#include <cstring>
#include <memory>

namespace benchepoch {

struct SystemPlan {
    uint8_t system;
    uint8_t codes[3];
    int count;
};
constexpr SystemPlan kPlan[] = {{0, {3, 6, 7}, 12}, {2, {11, 12, 13}, 10}, {3, {16, 17, 19}, 10}, {5, {21, 22, 23}, 12}};

inline std::unique_ptr<MeasurementRecord> FullEpoch()
{
    auto m = std::make_unique<MeasurementRecord>();
    // Zeroing leaves every field and channel that the loops do not set at zero.
    std::memset(m.get(), 0, sizeof *m);
    m->timeStatus = 5;
    m->measurementTime = 345600000;
    m->clockOffset = 12345.6;
    m->clockEntries[0].state = 2;
    m->clockEntries[1].state = 5;
    m->referenceClockSystem = 1;
    int i = 0;
    for (const SystemPlan& plan : kPlan) {
        for (int n = 0; n < plan.count; ++n, ++i) {
            ChannelBlock& entry = m->channels[i];
            std::memset(entry.signalMap, 0xFF, sizeof entry.signalMap);
            entry.satelliteNumber = static_cast<uint8_t>(n + 1);
            entry.system = plan.system;
            entry.signalRecordCount = 3;
            entry.pageSends = 1;
            entry.baseValue1 = 2.1e7 + i;
            entry.baseValue2 = 2.1e7 + 2 * i;
            entry.rateValue = 100.0f + i;
            entry.azimuth = 0.1f * i;
            entry.elevation = 0.02f * i;
            // Cycles through -7 to 6; n = 9 gives 2.
            entry.frequencyChannel = static_cast<int8_t>(n % 14 - 7);
            std::memset(entry.secondMap, 6, sizeof entry.secondMap);
            // Slot 1 is set to 0 after the 0xFF fill, and each of the plan's codes then maps to
            // its signal slot j, e.g. GPS code 6 to 1.
            entry.signalMap[1] = 0;
            for (int j = 0; j < 3; ++j) {
                SignalRecord& r = entry.signals[j];
                r.signalType = plan.codes[j];
                r.trackingFlags = 0x4F | (17u << 16);
                r.signalLevel = static_cast<uint16_t>(400 + i);
                // Unique per signal across the epoch: the first GLONASS channel, i = 12, gives 36,
                // 37 and 38.
                r.counter = static_cast<uint32_t>(i * 3 + j);
                r.pageSendable = 1;
                r.signalValue = 1.0e6 + i * 10 + j;
                r.offset1 = 0.5f;
                r.offset2 = 0.25f;
                entry.signalMap[plan.codes[j]] = static_cast<int8_t>(j);
            }
        }
    }
    return m;
}

} // namespace benchepoch
