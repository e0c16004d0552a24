// The client side: a process claims a slot, subscribes, and takes its events from the slot's ring.
// The process keeps the named objects of each slot it claimed and refuses calls for any other slot.
#include "Sensor/Senslink/ExchangeSection.h"
#include "Sensor/Senslink/SlotObjects.h"
#include "Sensor/Senslink/SlotRing.h"
#include "Sensor/Senslink/Subscription.h"

#include "Platform/Event.h"
#include "Platform/Interlocked.h"
#include "Platform/Wait.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace senslink {
namespace {

// Keeps this process's claimed slots under m_lock. Each call copies a slot's objects out under
// m_lock and waits for the slot mutex only after leaving m_lock, so a slow slot does not block
// calls for the others.
class ClientSlots {
public:
    int32_t Init()
    {
        SensorExchangeSection* section = Section();
        if (!section)
            return -1;
        const int32_t slot = Claim(*section);
        if (slot < 0)
            return -1;
        SlotObjects objects;
        if (!objects.Open(slot)) {
            // The claim is given back so that the slot counts as free again.
            DecrementToZero(section->slots[slot].inUse);
            return -1;
        }
        {
            // The reset happens under the slot mutex, which the server also takes before it
            // queues. The server therefore never sees a half-reset ring, and it never sees the
            // previous occupant's mask.
            SlotLock lock(objects.mutex);
            ClientSlot& client = section->slots[slot];
            std::atomic_ref<uint32_t>(client.mask).store(0);
            client.read = client.write = 0;
            plat::ResetEvent(objects.event);
        }
        // This is raised only after the reset, so the server's scan reaches this slot only once it
        // is ready.
        RaiseHighWater(*section, slot);
        std::lock_guard<std::mutex> guard(m_lock);
        m_slots[slot] = std::move(objects);
        // The latest slot claimed becomes the one whose event Wait uses.
        m_current = slot;
        return slot;
    }

    int32_t Deinit(int32_t slot)
    {
        SlotObjects objects;
        SensorExchangeSection* section = Section();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!section || !Claimed(slot))
                return -1;
            // The table now holds empty objects with a null mutex, so Claimed fails for this slot
            // in every later call.
            objects = std::exchange(m_slots[slot], SlotObjects{});
            if (m_current == slot)
                m_current = -1;
        }
        // lock is declared after objects, so it releases the mutex before objects is destroyed. It
        // also keeps a reference to objects.mutex, so it must not outlive it.
        SlotLock lock(objects.mutex);
        return FreeSlot(*section, slot);
    }

    int32_t SetMask(int32_t slot, uint32_t mask)
    {
        SensorExchangeSection* section = Section();
        SlotObjects objects;
        if (!section || !Objects(slot, objects))
            return 0;
        SlotLock lock(objects.mutex);
        if (!lock.Held())
            return 0;
        ApplyMask(*section, slot, mask);
        // The result is 1 only when the mask was applied and the mutex was released again.
        return lock.Release() ? 1 : 0;
    }

    int32_t Wait(uint32_t timeoutMs)
    {
        plat::Handle event;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_current >= 0)
                event = m_slots[m_current].event;
        }
        // The result is 0 when there is no current slot, on a timeout, or on any other wait
        // result. The event is manual-reset, so it stays signalled until Next finds the ring
        // empty.
        return event && plat::WaitForSingleObject(event, timeoutMs) == plat::WAIT_OBJECT_0 ? 1 : 0;
    }

    SensorEvtData* Next(int32_t slot)
    {
        SensorExchangeSection* section = Section();
        SlotObjects objects;
        if (!section || !Objects(slot, objects))
            return nullptr;
        SlotLock lock(objects.mutex);
        if (!lock.Held())
            return nullptr;
        SlotRing ring(*section, slot);
        const int32_t entry = ring.Pop();
        // The reset is done while the mutex is still held. The server pushes and sets the event
        // under the same mutex, so no signal can be lost between the empty test and the reset.
        if (ring.Empty())
            plat::ResetEvent(objects.event);
        // Pop returns either -1 or an index inside the pool. The caller hands the entry back
        // through ClientReleaseEventData.
        return entry < 0 ? nullptr : &section->pool[entry];
    }

private:
    // Claims the first free slot; -1 when all are taken. A count above 1 is another claim racing ours.
    static int32_t Claim(SensorExchangeSection& section)
    {
        for (int32_t slot = 0; slot < kSlotCount; ++slot) {
            int32_t& inUse = section.slots[slot].inUse;
            // A result of 1 means the slot was free, so it is now ours.
            const int32_t count = plat::InterlockedIncrement(&inUse);
            if (count <= 1) {
                if (count < 1) // a spoiled count: the slot is ours now
                    std::atomic_ref<int32_t>(inUse).store(1);
                return slot;
            }
            // The slot was taken, so our increment is undone. For example, a count of 1 goes to 2
            // with our increment and back to 1 here.
            plat::InterlockedDecrement(&inUse);
        }
        return -1;
    }

    // A slot is ours while its mutex handle is set.
    bool Claimed(int32_t slot) const { return slot >= 0 && slot < kSlotCount && m_slots[slot].mutex; }

    bool Objects(int32_t slot, SlotObjects& out)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!Claimed(slot))
            return false;
        out = m_slots[slot];
        return true;
    }

    std::mutex m_lock;
    SlotObjects m_slots[kSlotCount]; // the slots this process claimed
    int32_t m_current = -1;          // the slot whose event ClientWaitEventData waits for
};

// This is a function-local static, built on the first call; C++ makes that first construction
// happen once even across threads.
ClientSlots& Clients()
{
    static ClientSlots clients;
    return clients;
}

// The pool entry `event` points to in this process's mapping; null for any other pointer.
SensorEvtData* PoolEntry(SensorEvtData* event)
{
    SensorExchangeSection* section = Section();
    if (!section || !event)
        return nullptr;
    const auto first = reinterpret_cast<uintptr_t>(&section->pool[0]);
    const auto address = reinterpret_cast<uintptr_t>(event);
    // For example, first+40 gives index 1, while first+41 has a remainder of 1 and is refused.
    if (address < first || address >= first + sizeof section->pool || (address - first) % sizeof(SensorEvtData))
        return nullptr;
    return &section->pool[(address - first) / sizeof(SensorEvtData)];
}

} // namespace
} // namespace senslink

extern "C" {

int32_t ClientInit()
{
    return senslink::Clients().Init();
}

int32_t ClientDeinit(int32_t slot)
{
    return senslink::Clients().Deinit(slot);
}

int32_t ClientSetSensorMask(int32_t slot, uint32_t mask)
{
    return senslink::Clients().SetMask(slot, mask);
}

int32_t ClientWaitEventData(uint32_t timeoutMs)
{
    return senslink::Clients().Wait(timeoutMs);
}

SensorEvtData* ClientGetNextEventData(int32_t slot)
{
    return senslink::Clients().Next(slot);
}

int32_t ClientReleaseEventData(SensorEvtData* event)
{
    // Only a pointer at the start of a pool entry reaches ReleaseEntry; any other pointer gives
    // -1.
    SensorEvtData* entry = senslink::PoolEntry(event);
    return entry ? senslink::ReleaseEntry(*entry) : -1;
}

} // extern "C"
