// Answers to the satellite data, satellite mask and satellite status requests, from the module
// packets the receiver state keeps.
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/output/ZEMPStoredRecords.h"
#include "Host/OLIXSvc/output/ZEMPSystemCodes.h"

#include <cstring>
#include <memory>

namespace {

// Status codes of the 0x58 status answer: done after an operation-2 request, unavailable when no
// data could be built.
constexpr uint8_t kStatusDone = 1;
constexpr uint8_t kStatusUnavailable = 3;

// The satellite data a data type names: a satellite's almanac or ephemeris of one system.
struct SatelliteData {
    uint8_t dataType;
    uint32_t moduleSystem;
    bool ephemeris;
};
// Each data type appears only once, so at most one row matches a request. GPS has two almanac
// types (2, 20) and two ephemeris types (6, 21).
constexpr SatelliteData kSatelliteData[] = {
    {2, eModuleGps, false},      {20, eModuleGps, false},     {6, eModuleGps, true},      {21, eModuleGps, true},
    {7, eModuleGlonass, false},  {8, eModuleGlonass, true},   {9, eModuleQzss, false},    {10, eModuleQzss, true},
    {12, eModuleSbas, false},    {13, eModuleSbas, true},     {14, eModuleGalileo, false}, {15, eModuleGalileo, true},
    {18, eModuleBeiDou, false},  {19, eModuleBeiDou, true},
};

// The navigation record a satellite without an ephemeris is reported from: all zeros but its
// number, its system and the field that marks it empty.
void MarkEmpty(NavRecord& nav, uint8_t satellite, uint8_t system)
{
    // The whole record is zeroed first, so the same buffer can serve another satellite without old
    // fields left over. A system outside the six gets no marker.
    std::memset(&nav, 0, sizeof nav);
    nav.satelliteNumber = satellite;
    nav.systemIndex = system;
    switch (system) {
    case zempsys::kGps: case zempsys::kQzss: case zempsys::kBeidou: nav.gps.timeValue = -1.0f; break;
    case zempsys::kGalileo: nav.galileo.orbit.singles[2] = -1.0f; break;
    case zempsys::kGlonass: nav.glonass.values114[0] = static_cast<uint32_t>(-1); break;
    case zempsys::kSbas: nav.sbas.value90 = static_cast<uint32_t>(-1); break;
    default: break;
    }
}

} // namespace

// Operation 2 is answered with a done status only, and operation 1 looks the data up. Any other
// operation, or a request whose fields don't parse, returns false and sends nothing. Each accepted
// operation-1 request sends exactly one packet: the data, or an unavailable status.
bool CZEMPOutputHandler::AnswerSatData(const CZEMPPacket& request, CReceiverState& state)
{
    const auto* r = request.FieldsAs<ZEMPSatDataRequest>();
    if (!r || (r->operation != 1 && r->operation != 2))
        return false;
    if (r->operation == 2) {
        SendPacket(m_reports.GenSatDataStatus_0x58(kStatusDone, r->dataType, r->satellite), kAllPorts);
        return true;
    }
    OLIXPacketOut* answer = nullptr;
    for (const SatelliteData& data : kSatelliteData) {
        if (data.dataType != r->dataType)
            continue;
        // Ephemeris rows read the ephemeris table and almanac rows read the almanac table, each
        // keyed by module system and the requested satellite number.
        const CSatellitePacketTable& table = data.ephemeris ? state.Ephemerides() : state.Almanacs();
        if (const COLIXPacketBase* stored = table.Get(data.moduleSystem, r->satellite)) {
            // A stored packet that does not hold the record type its row expects leaves the answer
            // null, which falls through to the unavailable status.
            if (const auto* nav = data.ephemeris ? RecordOf<NavRecord>(*stored) : nullptr)
                answer = m_reports.GenSatDataEphemeris_0x58(r->dataType, *nav);
            else if (const auto* almanac = data.ephemeris ? nullptr : RecordOf<AlmanacRecord>(*stored))
                answer = m_reports.GenSatDataAlmanac_0x58(r->dataType, *almanac);
        }
    }
    // The health record is read for every type but used only by types 3 and 11. Those need both
    // this record and the GPS (3) or QZSS (11) almanac health record.
    const auto* health = StoredRecord<HealthRecord>(state, eStoredHealth);
    switch (r->dataType) {
    case 3:
    case 11:
        if (const auto* almanacHealth = StoredRecord<AlmanacHealthRecord>(
                state, r->dataType == 3 ? eStoredGpsAlmanacHealth : eStoredQzssAlmanacHealth);
            almanacHealth && health)
            answer = m_reports.GenSatDataHealth_0x58(r->dataType, *almanacHealth, *health);
        break;
    case 4:
        if (const auto* iono = StoredRecord<IonoRecord>(state, eStoredIono))
            answer = m_reports.GenSatDataIono_0x58(*iono);
        break;
    case 5:
        if (const auto* utc = StoredRecord<UTCParameters>(state, eStoredUtc))
            answer = m_reports.GenSatDataUTC_0x58(*utc);
        break;
    default:
        break;
    }
    // Data types with no table row and no case above, or whose records are missing, always end
    // here as an unavailable status.
    SendPacket(answer ? answer : m_reports.GenSatDataStatus_0x58(kStatusUnavailable, r->dataType, r->satellite),
               kAllPorts);
    return true;
}

void CZEMPOutputHandler::AnswerSVMasks(const CZEMPPacket& request, CReceiverState& state)
{
    const auto* r = request.FieldsAs<ZEMPSVMaskRequest>();
    if (!r || r->systemCount == 0)
        return;
    // Client selectors 1 GPS, 2 Galileo, 3 GLONASS, 4 SBAS, 5 QZSS, 6 BeiDou, as system numbers.
    constexpr uint8_t kSystemOfSelector[] = {0, zempsys::kGps, zempsys::kGalileo, zempsys::kGlonass,
                                             zempsys::kSbas, zempsys::kQzss, zempsys::kBeidou};
    // A system with no stored mask, or whose stored packet holds no mask record, sends nothing.
    auto send = [&](uint8_t system) {
        const COLIXPacketBase* stored = state.StoredSvMask(system);
        if (const auto* masks = stored ? RecordOf<SVMaskRecord>(*stored) : nullptr)
            SendPacket(m_reports.GenSVMasks0x5901(*masks), kAllPorts);
    };
    // A single selector 0 stands for all six systems, sent in the order GPS, GLONASS, SBAS, QZSS,
    // Galileo, BeiDou.
    if (r->systemCount == 1 && r->systems[0].system == 0) {
        for (uint8_t system : {zempsys::kGps, zempsys::kGlonass, zempsys::kSbas, zempsys::kQzss, zempsys::kGalileo,
                               zempsys::kBeidou})
            send(system);
        return;
    }
    for (uint32_t i = 0; i < r->systemCount; ++i) {
        const uint8_t selector = r->systems[i].system;
        // The table has seven one-byte entries, so only selectors 1 to 6 map to a system. A 0 or a
        // larger value inside a longer list is skipped.
        if (selector >= 1 && selector < sizeof kSystemOfSelector)
            send(kSystemOfSelector[selector]);
    }
}

// The first byte is the satellite and the second the system. An unknown system, or a satellite
// outside its system's range, returns false. Satellite 0 reports every number of the range with
// one 0x5B packet each, so a range starting at 1 with 32 numbers sends 32 packets.
bool CZEMPOutputHandler::AnswerSatStatus(const CZEMPPacket& request, CReceiverState& state)
{
    const auto* r = request.FieldsAs<ZEMPByteValues>();
    if (!r)
        return false;
    const uint8_t satellite = r->values[0];
    const uint8_t system = r->values[1];
    const uint32_t moduleSystem = ModuleSystemOfNamingSystem(system);
    if (moduleSystem >= eModuleSystemCount)
        return false;
    const SatelliteRange range = SatelliteRangeOf(moduleSystem);
    // The sum is widened before adding, so first plus count cannot wrap in eight bits.
    const uint32_t last = uint32_t{range.first} + range.count - 1;
    if (satellite != 0 && (satellite < range.first || satellite > last))
        return false;
    // One record serves every missing satellite. MarkEmpty rewrites it for each number, and each
    // report is generated before the next rewrite.
    auto empty = std::make_unique<NavRecord>();
    for (uint32_t n = satellite != 0 ? satellite : range.first; n <= (satellite != 0 ? satellite : last); ++n) {
        const COLIXPacketBase* stored = state.Ephemerides().Get(moduleSystem, n);
        const NavRecord* nav = stored ? RecordOf<NavRecord>(*stored) : nullptr;
        if (!nav) {
            MarkEmpty(*empty, static_cast<uint8_t>(n), system);
            nav = empty.get();
        }
        SendPacket(m_reports.GenSatStatus_0x5B(*nav), kAllPorts);
    }
    return true;
}
