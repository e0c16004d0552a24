// Satellite-wise automatic reports: announcements of new ephemerides, the satellite and signal
// state reports, satellite tracking and the measurement set of the newer framing.
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/recording/ChangeCounters.h"
#include "Host/OLIXSvc/output/ZEMPMeasurementFields.h"
#include "Host/OLIXSvc/output/ZEMPStoredRecords.h"
#include "Host/OLIXSvc/output/ZEMPSystemCodes.h"

namespace {

// One measurement page holds at most 12 satellites of one system, so 13 GPS satellites take two
// pages.
constexpr uint32_t kSatellitesPerPage = 12;

// The satellite number and issue a new ephemeris carries, by its module system code.
bool EphemerisIssue(const NavRecord& nav, uint32_t moduleSystem, uint32_t& number, uint16_t& issue)
{
    // GPS, QZSS and BeiDou share one record layout. Any other module system returns false, and
    // StoreSatFlags then drops the record.
    switch (moduleSystem) {
    case eModuleGps: case eModuleQzss: case eModuleBeiDou:
        number = nav.gps.ephemerisSatellite;
        issue = nav.gps.orbit.perSatelliteWord;
        return true;
    case eModuleGlonass:
        number = nav.glonass.slotNumber;
        issue = nav.glonass.bytes148[4];
        return true;
    case eModuleSbas:
        number = nav.satelliteNumber;
        issue = nav.sbas.byte96;
        return true;
    case eModuleGalileo:
        number = nav.galileo.satelliteNumber;
        issue = nav.galileo.orbit.perSatelliteWord;
        return true;
    default:
        return false;
    }
}

// Whether the fix still uses the satellite with another ephemeris issue than the new one. The
// fix carries an issue byte: the low byte of the recorded issue is compared with it.
bool FixHoldsOlderIssue(const FixRecord& fix, uint32_t moduleSystem, uint32_t number, uint16_t issue)
{
    // usedCount is clamped to the array room, so a larger count reads no further than the arrays.
    // The first used entry with the same system and number decides. Only the low byte of the
    // recorded issue is compared, so an issue of 0x0123 is compared as 0x23.
    const uint32_t count = fix.usedCount < FixRecord::kSatelliteRoom ? fix.usedCount : FixRecord::kSatelliteRoom;
    for (uint32_t i = 0; i < count; ++i) {
        if (ModuleSystemOfNamingSystem(fix.usedSystems[i]) == moduleSystem && fix.usedNumbers[i] == number)
            return fix.usedEphemerisIssues[i] != static_cast<uint8_t>(issue);
    }
    return false;
}

// Signal groups per system in the order the reports go out, with each system's ZEMP selector.
struct SystemGroups {
    uint8_t system;
    // Group values are the bits GroupState tests (1, 2, 8); only the first groupCount of them are
    // read.
    uint8_t groups[3];
    uint8_t groupCount;
};
// Only QZSS has group 8. The summary count and the numbering of the detail blocks both follow this
// order.
constexpr SystemGroups kReportOrder[] = {
    {zempsys::kGps, {1, 2}, 2},      {zempsys::kSbas, {1}, 1},    {zempsys::kGlonass, {1, 2}, 2},
    {zempsys::kQzss, {1, 2, 8}, 3},  {zempsys::kGalileo, {1}, 1}, {zempsys::kBeidou, {1}, 1},
};

bool Admits(uint8_t selector, uint8_t groupBits, uint8_t system, uint8_t group)
{
    // Selector 0 and groupBits 0 each mean no filter. Otherwise the selector must equal the
    // system's ZEMP code and groupBits must share the group's bit, so selector 1 with groupBits 2
    // admits GPS group 2 only.
    return (selector == 0 || selector == zempsys::ZEMPCode(system)) && (groupBits == 0 || (groupBits & group));
}

// An entry the measurement pages send: its first signal's record is there and sendable, and so is
// the entry.
bool IsPageSatellite(const ChannelBlock& entry)
{
    // Both the first signal's record and the entry itself must be marked sendable.
    const SignalRecord* first = zempmeas::RecordFor(entry, zempmeas::kFirstSignal);
    return first && first->pageSendable != 0 && entry.pageSends != 0;
}

} // namespace

// Marks the satellite as pending, indexed from the first number of its system's range. A number
// outside the range is dropped. A second ephemeris arriving before the send overwrites the issue
// with the newer one. changed records that marks are waiting.
void CZEMPOutputHandler::StoreSatFlags(const NavRecord& nav, uint32_t moduleSystem)
{
    uint32_t number = 0;
    uint16_t issue = 0;
    if (!EphemerisIssue(nav, moduleSystem, number, issue))
        return;
    const SatelliteRange range = SatelliteRangeOf(moduleSystem);
    if (number < range.first || number >= uint32_t{range.first} + range.count)
        return;
    m_auto.pending.marked[moduleSystem][number - range.first] = true;
    m_auto.pending.issue[moduleSystem][number - range.first] = issue;
    m_auto.pending.changed = true;
}

// changed is cleared first and set again only for satellites held back. A satellite is held back
// when the full fix still uses it with a different issue, and it stays marked for a later pass.
// Without a full fix nothing is held back.
void CZEMPOutputHandler::SendSatDataUpdates(CReceiverState& state, bool fullFix)
{
    ZEMPPendingEphemerides& pending = m_auto.pending;
    pending.changed = false;
    const FixRecord* fix = fullFix ? StoredRecord<FixRecord>(state, eStoredFullFix) : nullptr;
    // Module systems are walked in this order, so the announcements for GPS always go out before
    // those of the others.
    constexpr uint32_t kOrder[] = {eModuleGps, eModuleGlonass, eModuleQzss, eModuleSbas, eModuleGalileo, eModuleBeiDou};
    for (uint32_t system : kOrder) {
        const SatelliteRange range = SatelliteRangeOf(system);
        for (uint32_t k = 0; k < range.count; ++k) {
            if (!pending.marked[system][k])
                continue;
            const uint32_t number = range.first + k;
            if (fix && FixHoldsOlderIssue(*fix, system, number, pending.issue[system][k])) {
                pending.changed = true; // looked at again on the next fix packet
                continue;
            }
            // The mark is cleared before the lookup, so a satellite whose ephemeris is no longer
            // stored is dropped, not retried. A found one gets a 0x5B status, then a 0x58
            // ephemeris with data type 0.
            pending.marked[system][k] = false;
            const COLIXPacketBase* stored = state.Ephemerides().Get(system, number);
            const NavRecord* nav = stored ? RecordOf<NavRecord>(*stored) : nullptr;
            if (!nav)
                continue;
            SendPacket(m_reports.GenSatStatus_0x5B(*nav), kAllPorts);
            SendPacket(m_reports.GenSatDataEphemeris_0x58(0, *nav), kAllPorts);
        }
    }
}

// Counts the matching entries per system, using the same satellite rule as the report generators;
// entries with an unknown system are skipped. For 5 GPS and 3 GLONASS entries with no filter,
// blocks are GPS 1, GPS 2, GLONASS 1 and GLONASS 2, so blocks is 4 and reported is 8, because only
// group-1 blocks add counts.
void CZEMPOutputHandler::SendSatReports(uint8_t selector, uint8_t groupBits, uint8_t satellite,
                                        const MeasurementRecord* m)
{
    uint8_t counts[zempsys::kSystems] = {};
    uint8_t total = 0;
    if (m) {
        for (const ChannelBlock& entry : m->channels) {
            const bool matches = satellite != 0 ? entry.satelliteNumber == satellite : entry.satelliteNumber != 0;
            if (matches && entry.system < zempsys::kSystems) {
                ++counts[entry.system];
                ++total;
            }
        }
    }
    uint8_t reported = 0;
    uint8_t blocks = 0;
    for (const SystemGroups& s : kReportOrder) {
        if (counts[s.system] == 0)
            continue;
        for (uint8_t g = 0; g < s.groupCount; ++g) {
            if (!Admits(selector, groupBits, s.system, s.groups[g]))
                continue;
            ++blocks;
            if (s.groups[g] == 1)
                reported += counts[s.system];
        }
    }
    // The summary always goes out, with reported and blocks both 0 when there is no record. The
    // detail blocks follow only with a record.
    SendPacket(m_reports.GenSatReport_0x8FB100(satellite, reported, blocks, total, selector, m), kAllPorts);
    if (!m)
        return;
    uint8_t block = 0;
    // The detail blocks repeat the same walk and filter as the count above, so their running
    // numbers 0, 1, ... match the block count the summary announced.
    for (const SystemGroups& s : kReportOrder) {
        if (counts[s.system] == 0)
            continue;
        for (uint8_t g = 0; g < s.groupCount; ++g)
            if (Admits(selector, groupBits, s.system, s.groups[g]))
                SendPacket(m_reports.GenSatReportDetail_0x8FB101(satellite, counts[s.system], block++, s.system,
                                                                 s.groups[g], *m),
                           kAllPorts);
    }
}

void CZEMPOutputHandler::SendSatTracking(uint8_t satellite, uint8_t system, const MeasurementRecord* m)
{
    if (!m)
        return;
    for (uint32_t i = 0; i < MeasurementRecord::kChannels; ++i) {
        const ChannelBlock& entry = m->channels[i];
        // Satellite 0 sends every occupied entry whatever its system. A non-zero satellite needs
        // both its number and its system to match. Each match sends one 0x5C packet for its slot.
        const bool matches = satellite == 0 ? entry.satelliteNumber != 0
                                            : entry.satelliteNumber == satellite && entry.system == system;
        if (matches)
            SendPacket(m_reports.GenSatTracking_0x5C(i, m), kAllPorts);
    }
}

void CZEMPOutputHandler::SendGNSSMeasurements(const MeasurementRecord* m, const PositionFix* fix,
                                              const ConfigRecord* config, uint32_t port)
{
    // Nothing is sent when any input is missing or the port is out of range.
    if (!m || !fix || !config || port >= PortCount())
        return;
    ZEMPPortOptions& options = *m_ports[port];
    uint32_t counts[zempsys::kSystems] = {};
    for (const ChannelBlock& entry : m->channels)
        if (entry.system < zempsys::kSystems && IsPageSatellite(entry))
            ++counts[entry.system];
    uint32_t total = 0;
    uint32_t pages = 0;
    for (uint32_t count : counts) {
        total += count;
        // Pages are counted per system and rounded up, so 13 GPS and 5 GLONASS satellites give 2 +
        // 1 = 3 pages and a total of 18.
        pages += (count + kSatellitesPerPage - 1) / kSatellitesPerPage;
    }
    SendToPort(m_reports.GenGNSSMeasHeader_0x6F20(m, static_cast<uint16_t>(fix->carriedValueE), options,
                                        static_cast<uint8_t>(total), static_cast<uint8_t>(pages)),
               port);
    // Only the state byte of each clock entry is passed on. The footer goes out, before any block,
    // only when at least one state counts as active for the reference clock system.
    uint8_t states[MeasurementRecord::kClockEntries];
    for (uint32_t k = 0; k < MeasurementRecord::kClockEntries; ++k)
        states[k] = m->clockEntries[k].state;
    if (olixconv::CountActiveStates(states, static_cast<int8_t>(m->referenceClockSystem)) > 0)
        SendToPort(m_reports.GenGNSSMeasFooter_0x6F22(m), port);
    constexpr uint8_t kPageOrder[] = {zempsys::kGps, zempsys::kGlonass, zempsys::kQzss,
                                      zempsys::kGalileo, zempsys::kBeidou, zempsys::kSbas};
    uint8_t page = 0;
    // Page numbers run on across systems in this order, and each block starts at index 0, 12, 24
    // and so on within its system.
    for (uint8_t system : kPageOrder)
        for (uint32_t first = 0; first < counts[system]; first += kSatellitesPerPage)
            SendToPort(m_reports.GenGNSSMeasBlock_0x6F21(m, options, page++, first, counts[system], system), port);
}
