/*
 * Builds one array of objects for each class in the module packet table, plus a last array of
 * plain base objects, and a 256-entry map from id to array in which every id not in the table
 * points to the plain array. GetFreePacket claims the first object whose TryTake succeeds, under
 * the shared rebuild lock. ParsePacket parses into that object and frees it on failure. Reset
 * claims each free object under the exclusive lock and rebuilds it, which leaves it free again.
 */
#include "Host/OLIXSvc/comms/OLIXPacketPool.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"

#include <algorithm>
#include <mutex>

namespace {

// The one sub-id that ids 30 and 34 stand for; kAnySubId for every other id.
uint32_t RequiredSubId(uint32_t id)
{
    switch (id) {
    case 30:
        return 3;
    case 34:
        return 1;
    default:
        return 0xFFFFFFFFu;
    }
}

// Destroys and rebuilds the object in place, so its count is reset with the rest of it.
void RebuildPlain(COLIXPacketBase& packet)
{
    std::destroy_at(&packet);
    std::construct_at(&packet);
}

} // namespace

COLIXPacketPool::COLIXPacketPool()
{
    const auto classes = ModulePacketClasses();
    m_arrays.reserve(classes.size() + 1);
    for (const ModulePacketClass& entry : classes) {
        Array array{entry.id, entry.rebuild, {}};
        for (uint32_t i = 0; i < entry.poolCount; ++i)
            array.objects.push_back(entry.create());
        m_arrays.push_back(std::move(array));
    }
    Array plain{kAnySubId, &RebuildPlain, {}};
    for (uint32_t i = 0; i < kPlainPacketPoolCount; ++i)
        plain.objects.push_back(std::make_unique<COLIXPacketBase>());
    m_arrays.push_back(std::move(plain));

    // Every id starts at the last, plain array; the loop skips that array. With three classes
    // there are four arrays: all ids map to 3, then each class id maps to 0, 1 or 2.
    std::fill(std::begin(m_arrayOfId), std::end(m_arrayOfId), static_cast<uint8_t>(m_arrays.size() - 1));
    for (size_t a = 0; a + 1 < m_arrays.size(); ++a)
        m_arrayOfId[m_arrays[a].id] = static_cast<uint8_t>(a);
    // Objects are built in their constructed state; the first reset only makes that explicit.
    Reset();
}

COLIXPacketPool::~COLIXPacketPool() = default;

COLIXPacketPool::Array& COLIXPacketPool::ArrayOf(uint32_t id)
{
    // Ids of 256 or more go to the plain array.
    return m_arrays[id < 256 ? m_arrayOfId[id] : m_arrays.size() - 1];
}

const COLIXPacketPool::Array& COLIXPacketPool::ArrayOf(uint32_t id) const
{
    return m_arrays[id < 256 ? m_arrayOfId[id] : m_arrays.size() - 1];
}

COLIXPacketBase* COLIXPacketPool::GetFreePacket(uint32_t id, uint32_t subId)
{
    const uint32_t required = RequiredSubId(id);
    // For example, id 30 with sub-id 3 is searched, id 30 with sub-id 2 is logged and gets null,
    // and id 12 takes any sub-id.
    if (required == kAnySubId || required == subId) {
        std::shared_lock<std::shared_mutex> taking(m_rebuildLock);
        for (auto& object : ArrayOf(id).objects) {
            // The first object in array order whose TryTake succeeds is taken.
            if (object->TryTake()) {
                object->SetSubId(subId);
                return object.get();
            }
        }
    }
    CReporter::LogError("Error retrieving free OLIX packet (ID %d)", static_cast<int>(id));
    return nullptr;
}

COLIXPacketBase* COLIXPacketPool::ParsePacket(const OLIXRawPacket& raw)
{
    COLIXPacketBase* packet = GetFreePacket(raw.id, raw.subId);
    if (!packet)
        return nullptr;
    if (!packet->Parse(raw)) {
        // Released on a failed parse, so the object is free again.
        packet->Release();
        CReporter::LogError("Failed to parse OLIX packet: %d/%d Length: %d", static_cast<int>(raw.id),
            static_cast<int>(raw.subId), static_cast<int>(raw.length));
        return nullptr;
    }
    return packet;
}

void COLIXPacketPool::Reset()
{
    std::unique_lock<std::shared_mutex> rebuilding(m_rebuildLock);
    for (Array& array : m_arrays)
        for (auto& object : array.objects)
            if (object->TryTake())
                array.rebuild(*object); // free again
}

uint32_t COLIXPacketPool::ObjectCount(uint32_t id) const
{
    return static_cast<uint32_t>(ArrayOf(id).objects.size());
}

COLIXPacketBase& COLIXPacketPool::Object(uint32_t id, uint32_t index)
{
    return *ArrayOf(id).objects.at(index);
}
