#pragma once
// The ring of pool indices of one client slot, and the pool entries it holds. Callers hold the slot's
// named mutex. A ring whose indices were spoiled (by a crash inside an update, or by a stray writer) is
// emptied rather than followed.
#include "Sensor/Senslink/ExchangeSection.h"

namespace senslink {

class SlotRing {
public:
    SlotRing(SensorExchangeSection& section, int32_t slot) : m_section(section), m_slot(section.slots[slot]) {}

    bool Empty();
    // Appends `entry` and counts the ring's hold on it; false when the ring is full.
    bool Push(int32_t entry);
    // The oldest entry, taken off the ring but still held; -1 when the ring is empty.
    int32_t Pop();
    // Drops the oldest entry and its hold; false when the ring was empty.
    bool DropOldest();
    void Clear();

private:
    void Repair();

    SensorExchangeSection& m_section;
    ClientSlot& m_slot;
};

// An interlocked decrement that never takes a count below 0; the count afterwards.
int32_t DecrementToZero(int32_t& count);

// The entry's count after giving up one hold.
inline int32_t ReleaseEntry(SensorEvtData& entry)
{
    return DecrementToZero(entry.refCount);
}

} // namespace senslink
