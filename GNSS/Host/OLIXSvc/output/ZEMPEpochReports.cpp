// The reports of each selected fix: the fix summary reports to every port when the summary
// changed (and every 15th epoch regardless), then each port's position, velocity and statistics
// reports at its own rate; and the health reports they share with the health packets.
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/output/ZEMPFieldValues.h"
#include "Host/OLIXSvc/output/ZEMPStoredRecords.h"
#include "Host/OLIXSvc/output/ZEMPSystemCodes.h"

namespace {

// Fix summary reports are forced when the epoch counter reaches this value.
constexpr uint32_t kForcedEpoch = 15;
constexpr uint8_t kTimingStopsLoop = 0x04;
constexpr uint8_t kDoublePrecision = 0x10;

// The selection mode code of the satellite selection's first byte; bytes past the table read as 0.
uint8_t SelectionModeCode(uint8_t status)
{
    // Example: status 6 gives code 12; status 13 or more gives 0.
    constexpr uint8_t kCodes[] = {0, 0, 1, 1, 2, 3, 12, 8, 9, 10, 11, 16, 170};
    return status < sizeof kCodes ? kCodes[status] : 0;
}

// Sets a satellite's bit in its system's mask; numbers outside the system's range set nothing.
void MarkSatellite(uint64_t (&masks)[zempsys::kSystems], uint8_t system, uint8_t number)
{
    // Bits count from the system's first number: GPS 1 to 32 uses bits 0 to 31 and SBAS 120 to 158
    // uses bits 0 to 38, so every range fits in 64 bits. The array reference requires the mask
    // array's length to equal zempsys::kSystems at compile time.
    uint32_t first = 1;
    uint32_t last = 0;
    switch (system) {
    case zempsys::kGps: last = 32; break;
    case zempsys::kGlonass: last = 24; break;
    case zempsys::kGalileo: last = 36; break;
    case zempsys::kBeidou: last = 30; break;
    case zempsys::kSbas: first = 120; last = 158; break;
    case zempsys::kQzss: first = 193; last = 197; break;
    default: return;
    }
    if (number >= first && number <= last)
        masks[system] |= uint64_t{1} << (number - first);
}

} // namespace

void CZEMPOutputHandler::OutputEpoch(CReceiverState* statePointer)
{
    m_automatic = true;
    if (!statePointer)
        return;
    // Fix summary reports run before the validity check, so they go out even while the fix is
    // missing or invalid.
    OutputFixReports(*statePointer);
    const PositionFix* fix = CurrentFixOf(*statePointer);
    if (!fix || fix->valid == 0)
        return;
    for (uint32_t port = 0; port < PortCount(); ++port)
        OutputPortFix(*fix, port);
}

void CZEMPOutputHandler::OutputPortFix(const PositionFix& fix, uint32_t port)
{
    const ZEMPPortOptions& options = *m_ports[port];
    // The timing byte's bit 2 keeps this port's fix reports back; the other ports get theirs.
    if (options.timingByte & kTimingStopsLoop)
        return;
    // Seconds of week become whole ms, clamped into range.
    const uint32_t ms = zempfield::Clamped<uint32_t>(fix.timeOfWeek * 1000.0);
    // A period of 0 (a rate or multiplier of 0) sends no fix reports rather than dividing by it.
    if (options.positionPeriod == 0 || (ms - options.positionOffset) % options.positionPeriod != 0)
        return;
    // Order on a position epoch: statistics A and B, position ECEF then LLA, velocity ECEF then
    // ENU, each only when its option flag or bit is set.
    if (options.statisticsA)
        SendToPort(m_reports.GenPositionStatsA_0x8B02(&fix, options), port);
    if (options.statisticsB)
        SendToPort(m_reports.GenPositionStatsB_0x8B03(&fix, options), port);
    // Bit 4 of the position byte switches both position forms to double precision; the velocity
    // reports have no double form.
    const bool doubles = options.positionByte & kDoublePrecision;
    if (options.positionByte & 0x01)
        SendToPort(doubles ? m_reports.GenPosECEFDouble_0x83(&fix) : m_reports.GenPosECEF_0x42(&fix), port);
    if (options.positionByte & 0x02)
        SendToPort(doubles ? m_reports.GenPosLLADouble_0x84(&fix, options) : m_reports.GenPosLLA_0x4A(&fix, options),
                   port);
    if (options.velocityByte & 0x01)
        SendToPort(m_reports.GenVelECEF_0x43(&fix), port);
    if (options.velocityByte & 0x02)
        SendToPort(m_reports.GenVelENU_0x56(&fix), port);
}

void CZEMPOutputHandler::OutputFixReports(CReceiverState& state)
{
    const auto* selection = StoredRecord<SVSelectionRecord>(state, eStoredSvSelection);
    // Nothing is reported until both a configuration and a satellite selection are stored.
    if (!state.Stored(eStoredConfig) || !selection)
        return;
    // The summary is updated on every call, forced or not, so the comparison stays current. The
    // counter starts at 0, so the 16th call is the first forced one; it resets the counter to 0
    // and increments it to 1, and later forced calls come every 15 calls.
    const bool changed = UpdateFixSummary(state);
    const bool forced = m_auto.epochCounter == kForcedEpoch;
    if (forced)
        m_auto.epochCounter = 0;
    ++m_auto.epochCounter;
    if (!changed && !forced)
        return;

    const PositionFix* fix = CurrentFixOf(state);
    // Only a fix whose valid field is exactly 1 is used; otherwise the 0x6D report gets the stored
    // no-fix record and the selection instead.
    const PositionFix* validFix = fix && fix->valid == 1 ? fix : nullptr;
    const NoFixRecord* noFix = validFix ? nullptr : StoredRecord<NoFixRecord>(state, eStoredNoFix);
    SendPacket(m_reports.GenSatSelection_0x6D(validFix, noFix, validFix ? nullptr : selection), kAllPorts);
    const auto* lastCorr = StoredRecord<LastCorrectionRecord>(state, eStoredLastCorrection);
    SendPacket(m_reports.GenFixSummary_0x8F9A(lastCorr, fix), kAllPorts);
    if (const auto* ext = StoredRecord<ExtCorrectionRecord>(state, eStoredExtCorrection); ext && ext->type != 0)
        SendPacket(m_reports.GenFixAux_0x8FB201(*ext), kAllPorts);
    SendPacket(GenDGPSModeOfState(state), kAllPorts);
    SendHealth(state);
    const auto* m = StoredRecord<MeasurementRecord>(state, eStoredMeasurement);
    // The measured time is 0 without a measurement or with time status 1 or below; satellite
    // reports go out whenever this value changes, including a change to 0.
    const uint32_t measured = m && m->timeStatus > 1 ? m->timeOfWeek : 0;
    if (measured != m_auto.lastSatReports) {
        SendSatReports(0, 0, 0, m);
        m_auto.lastSatReports = measured;
    }
}

bool CZEMPOutputHandler::UpdateFixSummary(CReceiverState& state)
{
    bool changed = false;
    const auto* selection = StoredRecord<SVSelectionRecord>(state, eStoredSvSelection);
    const auto* health = StoredRecord<HealthRecord>(state, eStoredHealth);
    const PositionFix* fix = CurrentFixOf(state);
    // The fix summary is built only when selection, health and fix are all present; the correction
    // summary is checked on its own below.
    if (selection && health && fix) {
        ZEMPFixSummary summary;
        // A fix with a nonzero valid field supplies the used satellites, otherwise the selection's
        // list does; either way at most kSatelliteRoom entries are read.
        const bool fromFix = fix->valid != 0;
        const uint8_t count = fromFix ? fix->usedCount : selection->count;
        for (uint8_t i = 0; i < count && i < PositionFix::kSatelliteRoom; ++i) {
            if (fromFix)
                MarkSatellite(summary.satellites, fix->usedSystems[i], fix->usedNumbers[i]);
            else
                MarkSatellite(summary.satellites, selection->satelliteSystems[i], selection->satelliteNumbers[i]);
        }
        summary.source = fix->source;
        summary.fixType = fix->fixType;
        summary.statusFlag = fix->baroAided;
        summary.station = static_cast<uint16_t>(fix->correctionStation);
        summary.modeCode = SelectionModeCode(selection->status);
        summary.health0 = health->bytes[0];
        summary.health2 = health->bytes[2];
        summary.versionFlag = state.Settings().versionRequestFlags[1];
        // The first summary built is compared against an all-default one, and any field difference
        // counts as a change.
        if (!(summary == m_auto.summary)) {
            m_auto.summary = summary;
            changed = true;
        }
    }
    if (const auto* last = StoredRecord<LastCorrectionRecord>(state, eStoredLastCorrection)) {
        // Only the channel and flag bit 0 are compared, so changes in other correction fields send
        // nothing.
        const ZEMPCorrectionSummary correction{last->channel, static_cast<uint8_t>(last->flag & 1)};
        if (!(correction == m_auto.correction)) {
            m_auto.correction = correction;
            changed = true;
        }
    }
    return changed;
}

void CZEMPOutputHandler::SendHealth(CReceiverState& state)
{
    const PositionFix* fix = CurrentFixOf(state);
    const auto* selection = StoredRecord<SVSelectionRecord>(state, eStoredSvSelection);
    const auto* health = StoredRecord<HealthRecord>(state, eStoredHealth);
    uint8_t statusA = 0;
    // statusA holds the selection mode code only without a fix, or with an OLIX-source fix that is
    // not baro-aided; otherwise it is 0. With no selection stored, status 4 gives code 2.
    if (!(fix && (fix->source != eFixSourceOlix || fix->baroAided != 0)))
        statusA = SelectionModeCode(selection ? selection->status : 4);
    uint8_t statusB = 0;
    // Health byte 0 equal to 2 sets bit 0x10 of B, and byte 0 equal to 1 sets bit 0x20 of C below.
    if (health && health->bytes[0] == 2)
        statusB |= 0x10;
    if (Host().GetConfigMissingFlag())
        statusB |= 0x01;
    uint8_t statusC = 0;
    if (health && health->bytes[2] == 0)
        statusC |= 0x08;
    // The flag of the silent version request (set form, byte 1 = 1), not of every version request.
    if (state.Settings().versionRequestFlags[1] != 0)
        statusC |= 0x10;
    if (health && health->bytes[0] == 1)
        statusC |= 0x20;
    // Both reports go to every port, health first.
    SendPacket(m_reports.GenHealth_0x46(statusA, statusB), kAllPorts);
    SendPacket(m_reports.GenReceiverStatus_0x4B(state.Version().productCode, statusC), kAllPorts);
}

void CZEMPOutputHandler::SendConfigStatus(CReceiverState& state)
{
    if (const auto* health = StoredRecord<HealthRecord>(state, eStoredHealth))
        SendPacket(m_reports.GenConfigStatus_0x4C10(*health), kAllPorts);
}
