#pragma once
// The pool of module packet objects: one array per module packet class, chosen by the frame's id,
// and plain base objects for ids without a class (their parse always fails, so such frames are
// logged and dropped). Ids 30 and 34 stand for one sub-id each (3 and 1); any other sub-id of
// those ids has no object.
#include "Host/OLIXSvc/wire/OLIXRawPacket.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

class COLIXPacketBase;

class COLIXPacketPool {
public:
    COLIXPacketPool();
    ~COLIXPacketPool();
    COLIXPacketPool(const COLIXPacketPool&) = delete;
    COLIXPacketPool& operator=(const COLIXPacketPool&) = delete;

    // The first free object of the id's array with its count taken and the sub-id stored in it;
    // null (logged) when none is free or the sub-id is not the one the id stands for.
    COLIXPacketBase* GetFreePacket(uint32_t id, uint32_t subId);
    // An object that parsed the frame, or null (logged; the object is free again).
    COLIXPacketBase* ParsePacket(const OLIXRawPacket& raw);
    // Every free object back to its constructed state; a held one is left to its holder.
    void Reset();

    // The objects of one id's array (the plain base objects for ids without a class).
    uint32_t ObjectCount(uint32_t id) const;
    COLIXPacketBase& Object(uint32_t id, uint32_t index);
    // Calls `visit` for every object of every array (tests check that all are free).
    template <class Visit>
    void ForEach(Visit visit)
    {
        for (Array& array : m_arrays)
            for (auto& object : array.objects)
                visit(*object);
    }

private:
    struct Array {
        uint32_t id;
        void (*rebuild)(COLIXPacketBase&);
        std::vector<std::unique_ptr<COLIXPacketBase>> objects;
    };
    static constexpr uint32_t kAnySubId = 0xFFFFFFFFu;

    Array& ArrayOf(uint32_t id);
    const Array& ArrayOf(uint32_t id) const;

    // A rebuild rewrites the whole object, its count too: takes wait for it (they share the lock).
    std::shared_mutex m_rebuildLock;
    std::vector<Array> m_arrays; // the last one holds the plain base objects
    uint8_t m_arrayOfId[256];    // module ids are one byte
};
