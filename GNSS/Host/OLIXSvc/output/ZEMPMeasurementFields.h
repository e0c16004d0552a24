#pragma once
// What the measurement reports read from a satellite entry of the module's measurement epoch.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

#include <cstdint>

namespace zempmeas {

// The epoch status the measurement reports need.
constexpr uint8_t kCompleteEpoch = 5;
// Signal-code slots of an entry's index map: the first signal, the second signal, L1 C/A and L2E.
constexpr uint8_t kFirstSignal = 1;
constexpr uint8_t kSecondSignal = 2;
constexpr uint8_t kL1CA = 3;
constexpr uint8_t kL2E = 6;

// The signal record that an entry's map names for a signal code; null for a negative index, or one
// past the entry's records (a module value the reports must not follow).
inline const SignalRecord* RecordFor(const ChannelBlock& entry, uint8_t signalCode)
{
    const int8_t index = entry.signalMap[signalCode];
    return index >= 0 && index < ChannelBlock::kSlots ? &entry.signals[index] : nullptr;
}

inline int8_t SlotFor(const ChannelBlock& entry, uint8_t signalCode) { return entry.signalMap[signalCode]; }

// Range of a record by the port's measurement output mode: 1 the corrected range, 3 the raw range,
// anything else none.
inline double RangeByMode(uint8_t mode, const ChannelBlock& entry, const SignalRecord& record)
{
    if (mode == 1)
        return record.offset1 + entry.baseValue1;
    if (mode == 3)
        return record.offset2 + entry.baseValue2;
    return 0.0;
}

// Clock state code of a clock index: 0 -> 0, 1 -> 2, 2 -> 3, 3 -> 5, anything else 255.
inline uint8_t ClockStateCode(int index)
{
    switch (index) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    case 3: return 5;
    default: return 255;
    }
}

inline bool IsMeasurementMode(uint8_t mode) { return mode >= 1 && mode <= 3; }

} // namespace zempmeas
