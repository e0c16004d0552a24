#pragma once
// Measurement epochs for the report tests: a complete epoch with empty entries, and satellites
// with signal records placed where the entry's index map names them.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

#include <cstring>
#include <memory>

namespace zemptest {

inline std::unique_ptr<MeasurementRecord> EmptyEpoch()
{
    auto m = std::make_unique<MeasurementRecord>();
    std::memset(m.get(), 0, sizeof *m);
    m->timeStatus = 5;
    m->timeOfWeek = 345600250;
    m->measurementTime = 345600000;
    m->gpsWeek = 2345;
    m->clockOffset = 29979.2458; // 0.1 ms
    for (ChannelBlock& entry : m->channels)
        std::memset(entry.signalMap, 0xFF, sizeof entry.signalMap);
    return m;
}

struct SignalSpec {
    uint8_t code;
    uint32_t flags;
    uint16_t level; // 0.1 dB-Hz
    uint32_t lock;
    uint8_t sendable = 1;
};

// Puts a satellite into entry i with its signals in records 0, 1, 2 in the order given; each code's
// map entry names its record, and map byte 1 (the first signal) names record 0.
inline ChannelBlock& PutSatellite(MeasurementRecord& m, int i, uint8_t number, uint8_t system,
                                  std::initializer_list<SignalSpec> signals)
{
    ChannelBlock& entry = m.channels[i];
    entry.satelliteNumber = number;
    entry.system = system;
    entry.pageSends = 1;
    entry.baseValue1 = 20000000.0;
    entry.baseValue2 = 20000100.0;
    entry.rateValue = -190.29367279836487f;
    entry.azimuth = 3.5f; // 200.5 degrees
    entry.elevation = 0.5f; // 28.6 degrees
    int j = 0;
    for (const SignalSpec& s : signals) {
        SignalRecord& r = entry.signals[j];
        r.signalType = s.code;
        r.trackingFlags = s.flags;
        r.signalLevel = s.level;
        r.counter = s.lock;
        r.pageSendable = s.sendable;
        r.signalValue = 1000.5 * (j + 1);
        r.offset1 = 1.5f;
        r.offset2 = 2.25f;
        entry.signalMap[s.code] = static_cast<int8_t>(j);
        ++j;
    }
    entry.signalMap[1] = j > 0 ? 0 : -1;
    entry.signalMap[2] = j > 1 ? 1 : -1;
    entry.signalRecordCount = static_cast<uint8_t>(j);
    entry.slotCount = static_cast<uint8_t>(j);
    return entry;
}

} // namespace zemptest
