// The server side: the service posts every sensor event here. Each event is copied into a free pool
// entry and its index queued to every client that subscribed to its sensor.
#include "Sensor/Senslink/ExchangeSection.h"
#include "Sensor/Senslink/SlotObjects.h"
#include "Sensor/Senslink/SlotRing.h"
#include "Sensor/Senslink/Subscription.h"

#include "Platform/CriticalSection.h"
#include "Platform/Event.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace senslink {
namespace {

// The longest the server waits for a client's slot mutex before it drops that client's event.
constexpr uint32_t kClientLockMs = 100;

class EventServer {
public:
    void Init()
    {
        std::lock_guard<plat::CriticalSection> guard(m_lock);
        m_section = Section();
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
            m_slots[slot].Open(slot);
    }

    void Deinit()
    {
        std::lock_guard<plat::CriticalSection> guard(m_lock);
        for (SlotObjects& objects : m_slots)
            objects.Close();
        m_section = nullptr;
    }

    void Add(int32_t sensorIndex, int64_t timeMs, const float* values, int32_t valueCount, int32_t accuracy)
    {
        std::lock_guard<plat::CriticalSection> guard(m_lock);
        if (!m_section)
            return;
        SensorExchangeSection& section = *m_section;
        if (!AllocPoolEntry(section)) {
            std::fputs("Sensor Event Pool is full\r\n", stderr);
            return;
        }
        SensorEvtData& entry = section.pool[m_cursor];
        entry.sensorIndex = sensorIndex;
        entry.timestamp = static_cast<int64_t>(static_cast<uint64_t>(timeMs) * 1000000u);
        if (values)
            std::memcpy(entry.values, values, sizeof entry.values);
        else
            std::memset(entry.values, 0, sizeof entry.values);
        entry.valueCount = valueCount;
        entry.accuracy = accuracy;
        std::atomic_ref<int32_t>(entry.refCount).store(0);
        for (int32_t slot = 0; slot < SlotsInUse(section); ++slot) {
            if (Wants(section, slot, sensorIndex))
                QueueEventToClient(section, slot, sensorIndex);
        }
    }

private:
    // Leaves the cursor on a free entry; false when every entry is held.
    bool AllocPoolEntry(SensorExchangeSection& section)
    {
        const int32_t start = m_cursor;
        while (std::atomic_ref<int32_t>(section.pool[m_cursor].refCount).load() > 0) {
            m_cursor = m_cursor + 1 == kPoolSize ? 0 : m_cursor + 1;
            if (m_cursor == start)
                return false;
        }
        return true;
    }

    void QueueEventToClient(SensorExchangeSection& section, int32_t slot, int32_t sensorIndex)
    {
        SlotObjects& objects = m_slots[slot];
        // A client stopped inside the library (or any program holding its mutex) must cost only its
        // own events, never the other clients' or the service's stop: the wait is bounded, and while
        // the client stays stuck its events are dropped without waiting again.
        SlotLock lock(objects.mutex, m_stuck[slot] ? 0 : kClientLockMs);
        if (!lock.Held()) {
            if (objects.mutex && !m_stuck[slot])
                std::fprintf(stderr, "Sensor client %d does not answer, its events are dropped\r\n", slot);
            m_stuck[slot] = objects.mutex != nullptr;
            return;
        }
        m_stuck[slot] = false;
        // The client may have left between the scan and the lock; queueing to a free slot would hold
        // the entry for good.
        if (!Wants(section, slot, sensorIndex))
            return;
        SlotRing ring(section, slot);
        if (!ring.Push(m_cursor)) {
            // A client that does not read loses its oldest event; one whose event nobody holds any
            // more has gone without freeing its slot.
            ring.DropOldest();
            ring.Push(m_cursor);
            if (!objects.ReopenEvent(slot))
                FreeSlot(section, slot);
        }
        plat::SetEvent(objects.event);
    }

    plat::CriticalSection m_lock;
    SensorExchangeSection* m_section = nullptr;
    SlotObjects m_slots[kSlotCount];
    bool m_stuck[kSlotCount] = {}; // the slot's mutex was not had in time: its events are being dropped
    int32_t m_cursor = 0; // the entry last handed out
};

EventServer& Server()
{
    static EventServer server;
    return server;
}

} // namespace
} // namespace senslink

extern "C" {

void ServerInit()
{
    senslink::Server().Init();
}

int32_t ServerDeinit()
{
    senslink::Server().Deinit();
    return 1;
}

void ServerAddData(int32_t sensorIndex, int64_t timeMs, const float* values, int32_t valueCount, int32_t accuracy)
{
    senslink::Server().Add(sensorIndex, timeMs, values, valueCount, accuracy);
}

} // extern "C"
