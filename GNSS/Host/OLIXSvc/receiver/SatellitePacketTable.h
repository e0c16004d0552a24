#pragma once
// The almanac or ephemeris packets of every satellite, one slot each, chosen by the packet's sub-ID
// (the module's system code) and its satellite number. The satellite names number the systems
// another way (1 SBAS, 2 GLONASS); the *ByNamingSystem accessors take that numbering.
#include "Host/OLIXSvc/receiver/StoredPacket.h"

#include <cstdint>

// The module's system codes, as the sub-IDs of its almanac and ephemeris packets carry them.
enum ModuleSystemCode : uint32_t {
    eModuleGps = 0,
    eModuleGlonass = 1,
    eModuleSbas = 2,
    eModuleGalileo = 3,
    eModuleQzss = 4,
    eModuleBeiDou = 5,
    eModuleSystemCount = 6,
};

struct SatelliteRange {
    uint8_t first; // lowest satellite number
    uint8_t count;
};

// The satellites the module reports per system code; an unknown code has an empty range.
SatelliteRange SatelliteRangeOf(uint32_t moduleSystem);
// The module system code of a satellite-naming system index; eModuleSystemCount when unknown.
uint32_t ModuleSystemOfNamingSystem(uint32_t namingSystem);

class CSatellitePacketTable {
public:
    static constexpr uint32_t kSlots = 32 + 24 + 39 + 36 + 5 + 30;

    // The slot of a satellite, null when the system code is unknown or the number outside its range.
    CStoredPacket* Find(uint32_t moduleSystem, uint32_t satellite);
    const CStoredPacket* Find(uint32_t moduleSystem, uint32_t satellite) const;

    COLIXPacketBase* Get(uint32_t moduleSystem, uint32_t satellite) const;
    COLIXPacketBase* GetByNamingSystem(uint32_t namingSystem, uint32_t satellite) const;

    // The satellite number of the last packet offered, stored or not.
    uint8_t LastSatellite() const { return m_lastSatellite; }
    void SetLastSatellite(uint8_t satellite) { m_lastSatellite = satellite; }

    void ReleaseAll();

private:
    CStoredPacket m_slots[kSlots];
    uint8_t m_lastSatellite = 0;
};
