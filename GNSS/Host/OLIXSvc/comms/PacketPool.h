#pragma once
// A fixed pool of received-packet objects of one class, built once on the heap. Any thread takes
// the first free object (one compare-exchange per object, no lock); a holder gives it back through
// its reference count. A reset returns every free object to its constructed state; a held one is
// left to its holder.
#include "Host/OLIXSvc/wire/Packet.h"
#include "Host/OLIXSvc/core/RefusalLog.h"
#include "Host/OLIXSvc/core/Reporter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>

template <class T, uint32_t N>
class CPacketPool {
public:
    static constexpr uint32_t kCount = N;

    // `name` completes the pool's log lines: "Error retrieving <name> packet" and
    // "Failed to parse <name> packet: 0x%04X Length: %d", which goes to `refusals`.
    CPacketPool(const char* name, CRefusalLog& refusals)
        : m_objects(std::make_unique<T[]>(N)), m_name(name), m_refusals(refusals)
    {
    }

    // The first free object with its count taken, or null (logged).
    T* Get()
    {
        std::shared_lock<std::shared_mutex> taking(m_rebuildLock);
        for (uint32_t i = 0; i < N; ++i)
            if (m_objects[i].TryTake())
                return &m_objects[i];
        CReporter::LogError("Error retrieving %s packet", m_name);
        return nullptr;
    }

    // An object that parsed `raw` from `port`, or null (refused; the object is free again).
    T* Parse(const OLIXRawPacket& raw, uint32_t port)
    {
        T* packet = Get();
        if (!packet)
            return nullptr;
        if (!packet->Parse(raw)) {
            packet->Release();
            m_refusals.Refuse(port, raw.id, "Failed to parse %s packet: 0x%04X Length: %d", m_name, raw.id,
                static_cast<int>(raw.length));
            return nullptr;
        }
        return packet;
    }

    void Reset()
    {
        std::unique_lock<std::shared_mutex> rebuilding(m_rebuildLock);
        for (uint32_t i = 0; i < N; ++i) {
            if (!m_objects[i].TryTake())
                continue;
            std::destroy_at(&m_objects[i]);
            std::construct_at(&m_objects[i]); // free again
        }
    }

    T& At(uint32_t index) { return m_objects[index]; }

private:
    // A rebuild rewrites the whole object, its count too: takes wait for it (they share the lock).
    std::shared_mutex m_rebuildLock;
    std::unique_ptr<T[]> m_objects;
    const char* m_name;
    CRefusalLog& m_refusals;
};
