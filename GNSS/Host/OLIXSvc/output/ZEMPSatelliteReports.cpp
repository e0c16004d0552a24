// The satellite reports: where the measured satellites are, and the states of their signals by
// system and signal group.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/output/ZEMPMeasurementFields.h"
#include "Host/OLIXSvc/output/ZEMPSystemCodes.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

using namespace zempmeas;

namespace {

// Signal-code slots the signal groups read beyond the first signal.
constexpr uint8_t kL2C = 7;
// Slot that signal group 8 reads its record from.
constexpr uint8_t kL1SAIF = 24;
// Bit of trackingFlags that groups 1 and 8 read as locked when the signal is not page-sendable.
constexpr uint32_t kLockedFlag = 0x01;

// Satellite 0 selects every occupied entry, that is any entry with a non-zero number. Any other
// value selects the entries with that number, whatever their system, so the same number can match
// in several systems.
bool MatchesSatellite(const ChannelBlock& entry, uint8_t satellite)
{
    return satellite != 0 ? entry.satelliteNumber == satellite : entry.satelliteNumber != 0;
}

// Status of one satellite's signals in a group, and whether its density goes with it.
struct SignalState {
    uint8_t status = 0;
    uint16_t density = 0;
};

// The group is a bit set tested in the order 1, 8, 2, so a value with several bits takes the first
// one that matches. A group with none of these bits, or an entry without the needed record, gives
// status 0 and density 0.
SignalState GroupState(const ChannelBlock& entry, uint8_t group)
{
    SignalState state;
    if (group & 0x01) {
        if (const SignalRecord* r = RecordFor(entry, kFirstSignal)) {
            // Sendable gives 1, locked gives 2, neither gives 0. SBAS entries are shifted by 4, so
            // an SBAS signal reads 5, 6 or 4, and status 4 keeps its density because it is not 0.
            state.status = r->pageSendable ? 1 : (r->trackingFlags & kLockedFlag) ? 2 : 0;
            if (entry.system == zempsys::kSbas)
                state.status += 4;
            state.density = r->signalLevel;
        }
    } else if (group & 0x08) {
        if (const SignalRecord* r = RecordFor(entry, kL1SAIF)) {
            // Same choice as group 1 but offset by 4: 5 for sendable, 6 for locked, 4 for neither.
            state.status = r->pageSendable ? 5 : (r->trackingFlags & kLockedFlag) ? 6 : 4;
            state.density = r->signalLevel;
        }
    } else if (group & 0x02) {
        // The L2C slot is preferred, and the second signal is the fallback when the entry has no
        // L2C record.
        const SignalRecord* r = RecordFor(entry, kL2C);
        if (!r)
            r = RecordFor(entry, kSecondSignal);
        if (r) {
            // Status is a bit sum, not a choice: sendable adds 1, trackingFlags bit 0x02 adds 2
            // and bit 0x04 adds 4. A sendable signal with both bits set reads 7.
            state.status = (r->pageSendable ? 1 : 0) + (r->trackingFlags & 0x02 ? 2 : 0) +
                           (r->trackingFlags & 0x04 ? 4 : 0);
            state.density = r->signalLevel;
        }
    }
    // A status of 0 never carries a signal level, whichever group produced it.
    if (state.status == 0)
        state.density = 0;
    return state;
}

} // namespace

// Writes a header of the reported count, the time of week in seconds (timeOfWeek 123456 ms gives
// 123.456), the block count and two zero bytes, then 14 bytes for each listed entry. Without a
// record the time is 0 and no entries follow.
OLIXPacketOut* CZEMPReports::GenSatReport_0x8FB100(uint8_t satellite, uint8_t reported, uint8_t blocks,
                                                         uint8_t, uint8_t selector, const MeasurementRecord* m)
{
    OLIXPacketOut* packet = BeginReport(0x8FB100);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU8(reported);
    w.PutFloat(m ? static_cast<float>(m->timeOfWeek * 0.001) : 0.0f);
    w.PutU8(blocks);
    w.PutU16(0);
    // Entries are listed only when at least one block is announced. Selector 0 lists all systems;
    // any other selector lists only the entries whose ZEMP code equals it. The index written is
    // the channel slot, not a running count.
    if (blocks != 0 && m) {
        for (uint8_t i = 0; i < MeasurementRecord::kChannels; ++i) {
            const ChannelBlock& entry = m->channels[i];
            if (!MatchesSatellite(entry, satellite))
                continue;
            const uint8_t code = zempsys::ZEMPCode(entry.system);
            if (selector != 0 && code != selector)
                continue;
            w.PutU8(i);
            w.PutU8(entry.satelliteNumber);
            w.PutU8(code);
            w.PutU8(entry.pageSends);
            w.PutFloat(entry.elevation);
            w.PutFloat(entry.azimuth);
            w.PutU16(0);
        }
    }
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenSatReportDetail_0x8FB101(uint8_t satellite, uint8_t systemCount, uint8_t block,
                                                               uint8_t system, uint8_t group,
                                                               const MeasurementRecord& m)
{
    OLIXPacketOut* packet = BeginReport(0x8FB101);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU8(block);
    w.PutU8(systemCount);
    w.PutFloat(static_cast<float>(m.timeOfWeek * 0.001));
    if (system < zempsys::kSystems)
        w.PutU8(zempsys::ZEMPCode(system));
    w.PutU8(group);
    w.PutU8(0);
    // Only entries of exactly this system are listed. Each is written as slot index, number,
    // 16-bit density, status and a zero byte, with the state worked out for the requested group.
    for (uint8_t i = 0; i < MeasurementRecord::kChannels; ++i) {
        const ChannelBlock& entry = m.channels[i];
        if (!MatchesSatellite(entry, satellite) || entry.system != system)
            continue;
        const SignalState state = GroupState(entry, group);
        w.PutU8(i);
        w.PutU8(entry.satelliteNumber);
        w.PutU16(state.density);
        w.PutU8(state.status);
        w.PutU8(0);
    }
    return FinishReport(packet, true);
}
