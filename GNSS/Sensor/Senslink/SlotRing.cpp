/*
 * Moves pool indices through one slot's circular ring in the shared section. Push adds one to the
 * entry's refCount for each index it queues. Every operation first repairs out-of-range read and
 * write positions, and Pop skips indices that fall outside the pool. DecrementToZero lowers a
 * shared count without taking it below zero.
 */
#include "Sensor/Senslink/SlotRing.h"

#include "Platform/Interlocked.h"

#include <atomic>

namespace senslink {
namespace {

int32_t Next(int32_t position)
{
    return position + 1 == kRingSize ? 0 : position + 1;
}

bool InRange(int32_t value, int32_t end)
{
    return value >= 0 && value < end;
}

} // namespace

void SlotRing::Repair()
{
    // If either position is out of range, the ring is reset to empty.
    if (!InRange(m_slot.read, kRingSize) || !InRange(m_slot.write, kRingSize))
        m_slot.read = m_slot.write = 0;
}

bool SlotRing::Empty()
{
    Repair();
    return m_slot.read == m_slot.write;
}

bool SlotRing::Push(int32_t entry)
{
    Repair();
    const int32_t next = Next(m_slot.write);
    // For example, with read 0 and write 49, next wraps to 0, so the ring is full at 49 entries.
    if (next == m_slot.read)
        return false;
    m_slot.ring[m_slot.write] = entry;
    m_slot.write = next;
    plat::InterlockedIncrement(&m_section.pool[entry].refCount);
    return true;
}

int32_t SlotRing::Pop()
{
    while (!Empty()) {
        const int32_t entry = m_slot.ring[m_slot.read];
        m_slot.read = Next(m_slot.read);
        // An index outside the pool is consumed and skipped.
        if (InRange(entry, kPoolSize))
            return entry;
    }
    return -1;
}

bool SlotRing::DropOldest()
{
    const int32_t entry = Pop();
    if (entry < 0)
        return false;
    // This drops the hold that Push took on the entry.
    ReleaseEntry(m_section.pool[entry]);
    return true;
}

void SlotRing::Clear()
{
    while (DropOldest()) {
    }
}

int32_t DecrementToZero(int32_t& word)
{
    std::atomic_ref<int32_t> count(word);
    int32_t seen = count.load();
    while (seen > 0 && !count.compare_exchange_weak(seen, seen - 1)) {
    }
    // For example, 1 becomes 0 and 0 is returned; a count of 0 or below is left unchanged and
    // returned as it is.
    return seen > 0 ? seen - 1 : seen;
}

} // namespace senslink
