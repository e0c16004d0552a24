/*
 * Fills pooled module packets with the service's default configuration: the full configuration,
 * the DGPS configuration and one satellite mask per system. Each builder takes a cleared object
 * from the pool through TakeCleared, sets only the fields that must not be zero, and returns null
 * when the pool has none free. The two values that depend on Config.txt come from the
 * ModuleConfigSettings copy the builder holds. The satellite counts and enabled bits of every
 * system live in one table, which MakeDefaultSVMask and SVMaskSatelliteCount both read by system
 * index.
 */
#include "Host/OLIXSvc/receiver/ModuleConfigRules.h"

#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/core/ConfigManager.h"

#include <initializer_list>

namespace {

struct DefaultMask {
    uint8_t count;
    uint64_t enabled; // bit i enables the system's i-th satellite
};

// Sets the low `count` bits, e.g. All(5) is 0b11111 = 31; count must stay below 64, which every
// table row keeps (the largest is 39).
constexpr uint64_t All(unsigned count)
{
    return (uint64_t{1} << count) - 1;
}

// Sets bit i for each listed index, and a repeated index changes nothing; in the SBAS row bit i
// stands for satellite 120 + i, so index 4 is satellite 124.
constexpr uint64_t Only(std::initializer_list<unsigned> indices)
{
    uint64_t bits = 0;
    for (unsigned i : indices)
        bits |= uint64_t{1} << i;
    return bits;
}

// By system index. SBAS: satellites 120, 124 to 129, 133, 135, 137, 138, 140 and 141.
constexpr DefaultMask kDefaultMasks[] = {
    {32, All(32)},                                             // GPS
    {39, Only({0, 4, 5, 6, 7, 8, 9, 13, 15, 17, 18, 20, 21})}, // SBAS
    {24, All(24)},                                             // GLONASS
    {36, Only({10, 11, 18, 19})},                              // Galileo
    {5, All(5)},                                               // QZSS
    {30, All(30)},                                             // BeiDou
};
// Six rows, so system indices 0 to 5 are the valid ones everywhere below.
constexpr uint32_t kSystems = sizeof kDefaultMasks / sizeof kDefaultMasks[0];

// Assigns the same value to every listed byte position through a fold expression, e.g.
// SetBytes<64, 72>(c, 2) sets both byte 64 and byte 72 to 2.
template <unsigned... N>
void SetBytes(ConfigRecord& c, uint8_t value)
{
    ((c.Byte<N>() = value), ...);
}

// A pooled object of the id's class with its record cleared: the pool hands objects back as their
// last holder left them.
template <class Packet>
Packet* TakeCleared(COLIXPacketPool& pool, uint32_t id, uint32_t subId)
{
    // The cast relies on the pool keeping objects of the matching packet class under each id.
    auto* packet = static_cast<Packet*>(pool.GetFreePacket(id, subId));
    if (packet)
        packet->GetRecord() = {};
    return packet;
}

} // namespace

// Reads both settings from the configuration manager singleton, in the order of the struct's
// fields.
ModuleConfigSettings ModuleConfigSettings::FromConfigManager()
{
    const CConfigManager& config = *CConfigManager::GetInstance();
    return {config.m_BeidouSBASEnable.Value(), config.m_GLONASSRTCM23Datum.Value()};
}

uint8_t SVMaskSatelliteCount(uint32_t system)
{
    // An index past the table gives 0 instead of reading beyond it, e.g. 1 gives 39 and 6 gives 0.
    return system < kSystems ? kDefaultMasks[system].count : 0;
}

CConfigPacket* CModuleConfigDefaults::MakeDefaultConfig()
{
    // The clearing matters: every field not set below must end up 0, and the pool returns objects
    // as their last holder left them.
    auto* packet = TakeCleared<CConfigPacket>(m_pool, 19, 1);
    if (!packet)
        return nullptr;
    ConfigRecord& c = packet->GetRecord();
    c.doubleSetting = 100.0;
    c.elevationMask = 0.08726646f; // 5 degrees
    c.signalMask = 24.0f;
    c.pdopMask = 99.0f;
    c.floatSetting4 = 5.0f;
    c.floatSettings5to8[0] = 5.0e-6f;
    c.floatSettings5to8[1] = 0.98f;
    c.floatSettings5to8[2] = 8.0f;
    c.floatSettings5to8[3] = 5.15f;
    c.shortSettings[0] = 256;
    c.shortSettings[1] = 500;
    c.shortSettings[2] = 0;
    c.shortSettings[3] = 500;
    c.positionMode = 3;
    c.dgpsMode = 0;
    c.operatingParameter = 1;
    SetBytes<63, 65, 68, 70, 74, 84, 88>(c, 1);
    SetBytes<64, 72, 73, 77>(c, 2);
    c.Byte<66>() = 10;
    c.Byte<76>() = 44;
    c.Byte<78>() = 3;
    c.Byte<82>() = 4;
    SetBytes<92, 94, 317, 318>(c, 1);
    c.Byte<93>() = 16;
    // The setting table is 0 but for these cells.
    SetBytes<103, 106, 163, 166, 207, 251>(c, 1);
    SetBytes<107, 211>(c, 7);
    c.Byte<194>() = 15;
    for (int16_t& limit : c.correctionAgeLimits)
        limit = 60;
    c.Byte<319>() = 2;
    c.floatSettings9to12[0] = 2.0f;
    c.floatSettings9to12[1] = 0.56f;
    c.floatSettings9to12[2] = 0.56f;
    c.floatSettings9to12[3] = 0.56f;
    // The only configuration field driven by BEIDOU_SBAS_ENABLE; true writes 1.
    c.byte345 = m_settings.beidouSbasEnable ? 1 : 0;
    return packet;
}

CDGPSConfigPacket* CModuleConfigDefaults::MakeDefaultDGPSConfig()
{
    auto* packet = TakeCleared<CDGPSConfigPacket>(m_pool, 22, 0);
    if (!packet)
        return nullptr;
    DGPSConfigRecord& d = packet->GetRecord();
    d.stationId = -1;
    d.source = 0;
    // Only a datum of exactly 1 sets the byte; 2 or any other value leaves it 0.
    d.byte7 = m_settings.glonassRtcm23Datum == 1 ? 1 : 0;
    for (uint8_t& satellite : d.sbasSatellites)
        satellite = 3;
    return packet;
}

CSVMaskPacket* CModuleConfigDefaults::MakeDefaultSVMask(uint32_t system)
{
    // Checked before taking from the pool, so a bad index takes no object.
    if (system >= kSystems)
        return nullptr;
    auto* packet = TakeCleared<CSVMaskPacket>(m_pool, 26, 0);
    if (!packet)
        return nullptr;
    const DefaultMask& defaults = kDefaultMasks[system];
    SVMaskRecord& m = packet->GetRecord();
    m.system = static_cast<uint8_t>(system);
    m.count = defaults.count;
    // Unpacks bit i into mask entry i as 0 or 1; e.g. Galileo (index 3) gets 1 only at entries 10,
    // 11, 18 and 19 of its 36.
    for (unsigned i = 0; i < defaults.count; ++i)
        m.masks[i] = (defaults.enabled >> i) & 1;
    return packet;
}
