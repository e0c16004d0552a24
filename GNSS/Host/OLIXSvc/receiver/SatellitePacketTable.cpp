/*
 * Maps a system code and satellite number to one slot of a flat array, laid out system after
 * system in code order, so GPS slots come first and BeiDou slots last. SlotIndex rejects numbers
 * outside the system's range. Find, Get and GetByNamingSystem all go through it; GetByNamingSystem
 * first translates the naming index to a module code. An unknown code maps to an empty range, so
 * any lookup with it gives null.
 */
#include "Host/OLIXSvc/receiver/SatellitePacketTable.h"

namespace {

// Indexed by module code, not by naming order: SBAS (code 2) covers satellites 120 to 158.
constexpr SatelliteRange kRanges[eModuleSystemCount] = {
    {1, 32},   // GPS
    {1, 24},   // GLONASS
    {120, 39}, // SBAS
    {1, 36},   // Galileo
    {193, 5},  // QZSS
    {1, 30},   // BeiDou
};

// Where each system's satellites start in the one slot array.
constexpr uint32_t FirstSlot(uint32_t moduleSystem)
{
    // Sums the counts of the systems before this one: Galileo (3) starts at 32 + 24 + 39 = 95.
    uint32_t slot = 0;
    for (uint32_t s = 0; s < moduleSystem; ++s)
        slot += kRanges[s].count;
    return slot;
}

// Keeps kSlots in step with the ranges; changing one without the other fails to compile.
static_assert(FirstSlot(eModuleSystemCount) == CSatellitePacketTable::kSlots);

// The slot index of a satellite, or -1.
int32_t SlotIndex(uint32_t moduleSystem, uint32_t satellite)
{
    const SatelliteRange range = SatelliteRangeOf(moduleSystem);
    // The upper bound is exclusive: SBAS 159 is rejected, and SBAS 158 lands in slot 56 + 38 = 94.
    // With the empty range of an unknown code, every number fails the second test.
    if (satellite < range.first || satellite >= uint32_t{range.first} + range.count)
        return -1;
    return static_cast<int32_t>(FirstSlot(moduleSystem) + (satellite - range.first));
}

} // namespace

SatelliteRange SatelliteRangeOf(uint32_t moduleSystem)
{
    return moduleSystem < eModuleSystemCount ? kRanges[moduleSystem] : SatelliteRange{0, 0};
}

uint32_t ModuleSystemOfNamingSystem(uint32_t namingSystem)
{
    // Naming: 0 GPS, 1 SBAS, 2 GLONASS, 3 Galileo, 4 QZSS, 5 BeiDou.
    static constexpr uint32_t kModuleSystem[] = {eModuleGps, eModuleSbas, eModuleGlonass, eModuleGalileo,
        eModuleQzss, eModuleBeiDou};
    // Unknown indexes give eModuleSystemCount, which SatelliteRangeOf turns into an empty range,
    // so Get returns null.
    return namingSystem < eModuleSystemCount ? kModuleSystem[namingSystem] : eModuleSystemCount;
}

CStoredPacket* CSatellitePacketTable::Find(uint32_t moduleSystem, uint32_t satellite)
{
    const int32_t index = SlotIndex(moduleSystem, satellite);
    return index < 0 ? nullptr : &m_slots[index];
}

const CStoredPacket* CSatellitePacketTable::Find(uint32_t moduleSystem, uint32_t satellite) const
{
    const int32_t index = SlotIndex(moduleSystem, satellite);
    return index < 0 ? nullptr : &m_slots[index];
}

COLIXPacketBase* CSatellitePacketTable::Get(uint32_t moduleSystem, uint32_t satellite) const
{
    const CStoredPacket* slot = Find(moduleSystem, satellite);
    return slot ? slot->Get() : nullptr;
}

COLIXPacketBase* CSatellitePacketTable::GetByNamingSystem(uint32_t namingSystem, uint32_t satellite) const
{
    return Get(ModuleSystemOfNamingSystem(namingSystem), satellite);
}

void CSatellitePacketTable::ReleaseAll()
{
    for (CStoredPacket& slot : m_slots)
        slot.Clear();
    m_lastSatellite = 0;
}
