// The measurement output: the classic records (0x6F01 with 0x6F10) and the newer set of a header,
// pages of satellites with their signals and the clock states (0x6F20, 0x6F21, 0x6F22).
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/output/ZEMPFieldValues.h"
#include "Host/OLIXSvc/output/ZEMPMeasurementFields.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/recording/ChangeCounters.h"
#include "Host/OLIXSvc/recording/SignalCodes.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <algorithm>

using namespace zempmeas;
using namespace zempfield;

namespace {

// Entries are compared against these system codes: GPS entries use their first record's tracking
// flags for every signal, and GLONASS entries send their frequency channel in place of the channel
// index.
constexpr uint8_t kSystemGPS = 0;
constexpr uint8_t kSystemGLONASS = 2;
// A 0x6F21 page carries at most this many satellites of one system; firstIndex selects where in
// that system's list the page starts.
constexpr uint32_t kSatellitesPerPage = 12;

// The change flag is kept in three slots per entry, at entry * 3 + signal. A slot at or beyond
// ChangeCounterTable::kSignals reads as 0, meaning unchanged.
uint8_t Changed(const ZEMPPortOptions& options, uint32_t entry, uint32_t signal)
{
    return signal < ChangeCounterTable::kSignals ? options.changeCounters.changed[entry * 3 + signal] : 0;
}

// The record's counter and the entry's identity are passed to olixconv::UpdateChangeCounter, which
// updates options.changeCounters. Callers run this before reading Changed or the counter for the
// same slot.
uint32_t CountChange(ZEMPPortOptions& options, uint32_t entryIndex, uint32_t signal, const ChannelBlock& entry,
                     const SignalRecord& record)
{
    return olixconv::UpdateChangeCounter(options.changeCounters, entryIndex, signal, record.counter,
                                         entry.satelliteNumber, entry.system, record.signalType, entry.pageSystemBits);
}

// Flags B of the classic records: 0x08 for a corrected or no range, and the second signal's state.
uint8_t ClassicFlagsB(uint8_t mode, const SignalRecord* second)
{
    // When the second signal exists and lacks flag 0x04, its 0x02 flag selects whether 0x02 or
    // 0x04 is added. Example: mode 1 with second flags 0x02 gives 0x0A, and with 0x06 gives 0x08.
    uint8_t flags = (mode == 1 || mode == 2) ? 0x08 : 0x00;
    if (second && !(second->trackingFlags & 0x04))
        flags += (second->trackingFlags & 0x02) ? 0x02 : 0x04;
    return flags;
}

// The classic records' scratch writer: big-endian, nothing doubled; the frame writer escapes later.
struct Scratch {
    // Records are assembled in a scratch writer first because their count and total length must
    // come before them in the body.
    CByteWriter writer{false, CByteWriter::kNoEscape};
    void CopyTo(CByteWriter& out) const { out.PutBytes(writer.Data(), writer.Length()); }
};

// The state is taken from the bits above bit 15 of the flags. For example, 0x000D0000 gives 2, and
// any value not listed gives 0.
uint8_t TrackingStateCode(uint32_t trackingFlags)
{
    switch (trackingFlags >> 16) {
    case 10: case 11: return 1;
    case 13: return 2;
    case 16: return 4;
    case 17: return 5;
    case 19: return 3;
    default: return 0;
    }
}

} // namespace

OLIXPacketOut* CZEMPReports::BeginMeasurementReport(uint32_t id, const MeasurementRecord* m,
                                                          const ZEMPPortOptions& options)
{
    // Every measurement report except the footer needs a record, a complete epoch (status 5) and a
    // port mode of 1 to 3; otherwise no packet is begun.
    if (!m || m->timeStatus != kCompleteEpoch || !IsMeasurementMode(options.measurementMode))
        return nullptr;
    return BeginReport(id);
}

OLIXPacketOut* CZEMPReports::GenMeasRecord_0x6F01(const MeasurementRecord* m, ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginMeasurementReport(0x6F01, m, options);
    if (!packet)
        return nullptr;
    const uint8_t mode = options.measurementMode;
    Scratch records;
    uint8_t count = 0;
    // Only channels whose L1 C/A record exists and has flag 0x02 become records; the L2E record is
    // optional.
    for (uint32_t i = 0; i < MeasurementRecord::kChannels; ++i) {
        const ChannelBlock& entry = m->channels[i];
        const SignalRecord* r1 = RecordFor(entry, kL1CA);
        if (!r1 || !(r1->trackingFlags & 0x02))
            continue;
        const SignalRecord* r2 = RecordFor(entry, kL2E);
        const int8_t r2Slot = SlotFor(entry, kL2E);
        // Change counters are updated before the flag bits below read them: L2E under its map
        // slot, and L1 C/A under slot 0.
        if (r2)
            CountChange(options, i, static_cast<uint32_t>(r2Slot), entry, *r2);
        CountChange(options, i, 0, entry, *r1);

        // Example: L1 C/A flags 0x1E with no L2E record and no change give 0xC0 + 0x10 + 0x08 =
        // 0xD8. A tracked L2E with a change would add 0x21 + 0x04 more.
        uint8_t flagsA = 0xC0;
        if (r2 && (r2->trackingFlags & 0x01))
            flagsA += 0x21;
        if (r2 && Changed(options, i, static_cast<uint32_t>(r2Slot)))
            flagsA += 0x04;
        if (Changed(options, i, 0))
            flagsA += 0x02;
        if ((r1->trackingFlags & 0x0C) == 0x0C)
            flagsA += 0x10;
        if ((r1->trackingFlags & 0x14) == 0x14)
            flagsA += 0x08;
        CByteWriter& w = records.writer;
        w.PutU8(entry.satelliteNumber);
        w.PutU8(flagsA);
        w.PutU8(ClassicFlagsB(mode, r2));
        w.PutU8(static_cast<uint8_t>(Clamped<int8_t>(entry.elevation * kDegreesPerRadian)));
        w.PutValue16(AzimuthDegrees(entry.azimuth));
        // The signal level is scaled by 0.1 and then by 4 into one byte; e.g. 450 gives 180.
        w.PutU8(Clamped<uint8_t>(r1->signalLevel * 0.1 * 4));
        w.PutDouble(RangeByMode(mode, entry, *r1));
        w.PutDouble(r1->signalValue);
        w.PutFloat(static_cast<float>(-entry.rateValue * kPerL1Wavelength));
        ++count;
    }
    Scratch body;
    CByteWriter& b = body.writer;
    b.PutU8(2);
    // The body length runs from the start byte through the end byte: 20 header bytes, 27 per
    // record, a 2-byte sum and the end byte. For example, 3 records give 104.
    b.PutU16(static_cast<uint16_t>(27 * count + 23));
    b.PutDouble(m->timeOfWeek);
    b.PutDouble(-(m->clockOffset * kMsPerMetre));
    b.PutU8(count);
    records.CopyTo(b);
    // The record sum starts at the second id byte (1) and counts each byte once, unescaped.
    b.PutU16(static_cast<uint16_t>(1 + b.Sum()));
    // The end byte is written after the sum, so it is not part of it.
    b.PutU8(3);
    body.CopyTo(packet->Writer());
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenMeasAux_0x6F10(const MeasurementRecord* m, const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginMeasurementReport(0x6F10, m, options);
    if (!packet)
        return nullptr;
    const uint8_t mode = options.measurementMode;
    Scratch records;
    uint8_t count = 0;
    for (uint32_t i = 0; i < MeasurementRecord::kChannels; ++i) {
        const ChannelBlock& entry = m->channels[i];
        const SignalRecord* r2 = RecordFor(entry, kL2E);
        // Only entries with an L2E record flagged 0x01 are listed. This report reads change flags
        // without updating the counters.
        if (!r2 || !(r2->trackingFlags & 0x01))
            continue;
        CByteWriter& w = records.writer;
        w.PutU8(entry.satelliteNumber);
        // 0x25 and 0x21 differ only in the change bit 0x04, the same L2E bits that 0x6F01 adds to
        // flagsA.
        w.PutU8(Changed(options, i, static_cast<uint32_t>(SlotFor(entry, kL2E))) ? 0x25 : 0x21);
        w.PutU8(ClassicFlagsB(mode, r2));
        w.PutFloat(static_cast<float>(r2->signalLevel * 0.1));
        w.PutDouble(r2->signalValue);
        // Unlike 0x6F01, the range is a float written after signalValue, and no length, sum or end
        // byte wraps the records.
        w.PutFloat(static_cast<float>(RangeByMode(mode, entry, *r2)));
        ++count;
    }
    CByteWriter& w = packet->Writer();
    w.PutDouble(m->measurementTime);
    w.PutDouble(-(m->clockOffset * kMsPerMetre));
    w.PutU8(count);
    records.CopyTo(w);
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenGNSSMeasHeader_0x6F20(const MeasurementRecord* m, uint16_t fixWord,
                                                            const ZEMPPortOptions& options, uint8_t satelliteCount,
                                                            uint8_t pageCount)
{
    OLIXPacketOut* packet = BeginMeasurementReport(0x6F20, m, options);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    // The clock states are copied into a flat array because olixconv::CountActiveStates takes them
    // together with the reference system.
    uint8_t states[MeasurementRecord::kClockEntries];
    for (uint32_t k = 0; k < MeasurementRecord::kClockEntries; ++k)
        states[k] = m->clockEntries[k].state;
    uint8_t flags = 0;
    // 0x20 marks at least one active clock state, and 0x10 marks a nonzero fix word. Only with
    // 0x10 is the word's low byte appended, making the report one byte longer.
    if (olixconv::CountActiveStates(states, static_cast<int8_t>(m->referenceClockSystem)) > 0)
        flags |= 0x20;
    if (fixWord != 0)
        flags |= 0x10;
    w.PutU16(m->gpsWeek);
    w.PutU32(m->measurementTime);
    // Unlike 0x6F01 and 0x6F10, the clock offset is sent here without negation.
    w.PutFloat(static_cast<float>(m->clockOffset * kMsPerMetre));
    w.PutU8(satelliteCount);
    w.PutU8(pageCount);
    w.PutU8(flags);
    if (flags & 0x10)
        w.PutU8(static_cast<uint8_t>(fixWord));
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenGNSSMeasBlock_0x6F21(const MeasurementRecord* m, ZEMPPortOptions& options,
                                                           uint8_t page, uint32_t firstIndex, uint32_t systemCount,
                                                           uint8_t system)
{
    OLIXPacketOut* packet = BeginMeasurementReport(0x6F21, m, options);
    if (!packet)
        return nullptr;
    const uint8_t mode = options.measurementMode;
    // n is the number of this system's satellites the page carries: those left after firstIndex,
    // capped at 12, or 0 when firstIndex is at or past the end. Example: systemCount 30 with
    // firstIndex 24 gives 6, and with firstIndex 36 gives 0.
    const uint32_t n = systemCount > firstIndex ? std::min(systemCount - firstIndex, kSatellitesPerPage) : 0;
    Scratch blocks;
    CByteWriter& w = blocks.writer;
    uint32_t number = 0; // of the page's system's satellites that the page sends
    // Scanning stops once firstIndex + n matching satellites have been counted.
    for (uint32_t i = 0; i < MeasurementRecord::kChannels && number < firstIndex + n; ++i) {
        const ChannelBlock& entry = m->channels[i];
        const SignalRecord* first = RecordFor(entry, kFirstSignal);
        // A satellite counts only if it has a first-signal record, nonzero pageSendable and
        // pageSends, and the page's system. The first firstIndex such satellites are counted but
        // skipped.
        if (!first || first->pageSendable == 0 || entry.pageSends == 0 || entry.system != system)
            continue;
        if (number++ < firstIndex)
            continue;

        // Carried pairs a record index with the band and type that MapSignalType assigns to it. It
        // has room for kSlots entries, as many as the capped record count below.
        struct Carried {
            uint32_t j;
            uint8_t band, type;
        } carried[ChannelBlock::kSlots];
        uint32_t k = 0;
        // signalRecordCount is capped at kSlots so that neither carried nor entry.signals is
        // indexed past its end.
        const uint32_t records = std::min<uint32_t>(entry.signalRecordCount, ChannelBlock::kSlots);
        for (uint32_t j = 0; j < records; ++j) {
            const SignalRecord& record = entry.signals[j];
            const uint8_t code = record.signalType;
            Carried c{j, 0, 0};
            // A record is carried only if MapSignalType maps it and its type is 3, 11, 16 or 21 or
            // its pageSendable is nonzero.
            if (!olixconv::MapSignalType(code, record.trackingFlags, entry.secondMap, c.type, c.band))
                continue;
            if (!(code == 3 || code == 11 || code == 16 || code == 21 || record.pageSendable != 0))
                continue;
            carried[k++] = c;
        }

        // The block's leading byte is 27 per carried signal plus 11; e.g. 2 signals give 65.
        w.PutU8(static_cast<uint8_t>(27 * k + 11));
        w.PutU8(entry.satelliteNumber);
        // The system sits in the low six bits and pageSystemBits above them; e.g. system 2 with
        // pageSystemBits 1 gives 66.
        w.PutU8(static_cast<uint8_t>((entry.system & 0x3F) + entry.pageSystemBits * 64));
        w.PutU8(entry.system == kSystemGLONASS ? static_cast<uint8_t>(entry.frequencyChannel) : static_cast<uint8_t>(i));
        w.PutU8(static_cast<uint8_t>(k));
        // Elevation is rounded to the nearest whole degree by adding 0.5 and flooring, before
        // Clamped<uint16_t>.
        w.PutU16(Clamped<uint16_t>(std::floor(entry.elevation * kDegreesPerRadian + 0.5)));
        w.PutValue16(AzimuthDegrees(entry.azimuth));
        // blockFlags gets 0x02 when the first record's byte28 is nonzero, 0x04 in mode 1, and 0x10
        // when the first record lacks tracking flag 0x80.
        uint8_t blockFlags = 0;
        if (first->byte28 != 0)
            blockFlags |= 0x02;
        if (mode == 1)
            blockFlags |= 0x04;
        if (!(first->trackingFlags & 0x80))
            blockFlags |= 0x10;
        w.PutU8(blockFlags);

        for (uint32_t c = 0; c < k; ++c) {
            const uint32_t j = carried[c].j;
            const SignalRecord& record = entry.signals[j];
            // Each carried signal's counter is updated under slot j before Changed and the counter
            // byte below read that slot.
            CountChange(options, i, j, entry, record);
            const double range = RangeByMode(mode, entry, record);
            // In mode 2 every carried signal logs this line, and RangeByMode returns 0, so signal
            // flag 0x02 stays clear.
            if (mode == 2)
                CReporter::LogInfo("CZEMPOutputHandler::GenGNSSMeasBlock_0x6F21() - Invalid m_6F_Flag!");
            float doppler = 0.0f;
            // Doppler is only computed for record 0 and only with a nonzero wavelength; otherwise
            // it stays 0 and flag 0x04 is clear.
            if (j == 0) {
                const double wavelength = olixconv::GetWavelength(record.signalType, entry.frequencyChannel);
                if (wavelength != 0.0)
                    doppler = static_cast<float>(-entry.rateValue / wavelength);
            }
            const uint32_t F = (j == 0 || entry.system == kSystemGPS) ? entry.signals[0].trackingFlags
                                                                      : record.trackingFlags;
            // Example: record 0 with nonzero signalValue, range and doppler, unchanged, and F =
            // 0x18 gives 0x01|0x02|0x04|0x20|0x40|0x80 = 0xE7.
            uint8_t signalFlags = 0;
            if (record.signalValue != 0.0)
                signalFlags |= 0x01;
            if (range != 0.0)
                signalFlags |= 0x02;
            if (doppler != 0.0f)
                signalFlags |= 0x04;
            if (Changed(options, i, j))
                signalFlags |= 0x08;
            if (F & 0x08)
                signalFlags |= 0x20;
            if (F & 0x10)
                signalFlags |= 0x40;
            if (j == 0)
                signalFlags |= 0x80;
            w.PutU8(carried[c].band);
            w.PutU8(carried[c].type);
            w.PutU16(record.signalLevel);
            w.PutDouble(range);
            w.PutDouble(record.signalValue);
            w.PutFloat(doppler);
            w.PutU8(options.changeCounters.counter[i * 3 + j]);
            w.PutU8(signalFlags);
            // Only record 0 gets this extra byte: the tracking state code times 4, plus 0x20 when
            // pageSendable is set; e.g. state 2 with pageSendable set gives 0x28.
            if (j == 0)
                w.PutU8(static_cast<uint8_t>(TrackingStateCode(record.trackingFlags) * 4 +
                                             (record.pageSendable != 0 ? 0x20 : 0)));
        }
    }
    CByteWriter& out = packet->Writer();
    // The length word counts the satellite blocks plus 6 for the page byte, the 4-byte time and
    // the count byte that follow it.
    out.PutU16(static_cast<uint16_t>(blocks.writer.Length() + 6));
    out.PutU8(page);
    out.PutU32(m->measurementTime);
    out.PutU8(static_cast<uint8_t>(n));
    blocks.CopyTo(out);
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenGNSSMeasFooter_0x6F22(const MeasurementRecord* m)
{
    // The footer needs only a complete epoch, not a measurement mode.
    if (!m || m->timeStatus != kCompleteEpoch)
        return nullptr;
    OLIXPacketOut* packet = BeginReport(0x6F22);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    const auto reference = static_cast<int8_t>(m->referenceClockSystem);
    uint8_t states[MeasurementRecord::kClockEntries];
    for (uint32_t k = 0; k < MeasurementRecord::kClockEntries; ++k)
        states[k] = m->clockEntries[k].state;
    // Layout: the reference clock's code, the active count, and then for each non-reference clock
    // in state 2 or 5 its code, state and term. Example: reference 0 with states 2 at index 1 and
    // 5 at index 3 sends entries coded 2 and 5.
    w.PutU8(ClockStateCode(reference));
    w.PutU8(static_cast<uint8_t>(olixconv::CountActiveStates(states, reference)));
    for (int k = 0; k < static_cast<int>(MeasurementRecord::kClockEntries); ++k) {
        if (k == reference || (states[k] != 2 && states[k] != 5))
            continue;
        w.PutU8(ClockStateCode(k));
        w.PutU8(states[k]);
        w.PutDouble(m->clockEntries[k].term * kMsPerMetre);
    }
    return FinishReport(packet, true);
}
