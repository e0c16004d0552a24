#pragma once
// The section that every Senslink process shares (70,928 bytes, zero when the first process maps it).
// Any process of the user can write it, so whatever is read back from it (slot counts, ring indices,
// pool indices) is checked before use.
#include "Sensor/Senslink/Senslink.h"

#include <cstddef>
#include <cstdint>

namespace senslink {

constexpr int32_t kSlotCount = 32;
constexpr int32_t kRingSize = 50; // holds at most 49: full when write + 1 meets read
constexpr int32_t kPoolSize = 1600;
constexpr uint32_t kRangeBit = 1u << SENSOR_RANGE;
inline constexpr const char* kSectionName = ".SENSOR_";

struct ClientSlot {
    int32_t inUse;           // 0 = free; interlocked only
    uint32_t mask;           // bit n: wants events of SensorIndex n
    int32_t ring[kRingSize]; // pool indices
    int32_t read;
    int32_t write;
};
static_assert(sizeof(ClientSlot) == 216);

struct SensorExchangeSection {
    int32_t slotHighWater;     // one more than the highest slot claimed
    int32_t sensorSubscribers; // clients whose mask has any bit but the range bit
    int32_t rangeSubscribers;  // clients whose mask has the range bit
    uint32_t reserved;
    ClientSlot slots[kSlotCount];
    SensorEvtData pool[kPoolSize];
};
static_assert(sizeof(SensorExchangeSection) == 70928);
static_assert(offsetof(SensorExchangeSection, slots) == 16);
static_assert(offsetof(SensorExchangeSection, pool) == 6928);

// The section as this process maps it; null when it cannot be mapped (no data root).
SensorExchangeSection* Section();

// The slots worth scanning: the high-water count, kept within 0..32.
int32_t SlotsInUse(SensorExchangeSection& section);
void RaiseHighWater(SensorExchangeSection& section, int32_t slot);
void LowerHighWater(SensorExchangeSection& section, int32_t slot);

} // namespace senslink
