// Records walked from the module's measurement epoch: the GPS observations (17), every satellite's
// signals with the receiver clocks (27), the fix with its satellites (29), and the raw corrections.
#include "Host/OLIXSvc/recording/OLIXConv.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "Host/OLIXSvc/recording/SaturatingCast.h"
#include "Host/OLIXSvc/recording/SignalCodes.h"
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Milliseconds of light travel per metre.
constexpr double kMsPerMetre = 3.3356409519815205e-6;
constexpr uint8_t kSystemGps = 0;
constexpr uint8_t kSystemGlonass = 2;
// Index map slots of the reference and the second signal.
constexpr uint8_t kReferenceSignal = 1;
constexpr uint8_t kSecondSignal = 2;
// The module's time is known from this time status on.
constexpr uint8_t kTimeKnown = 3;

// The entry an index map slot names; null when negative or past the block's entries.
const SignalRecord* EntryFor(const ChannelBlock& block, uint8_t slot)
{
    const int8_t index = block.signalMap[slot];
    // The map holds signed indices. A negative index such as -1, or one equal to kSlots or larger,
    // means the slot names no entry, and null is returned.
    return index >= 0 && index < ChannelBlock::kSlots ? &block.signals[index] : nullptr;
}

// A block with a satellite whose reference entry is valid and that the module calls usable.
const SignalRecord* CountedReference(const ChannelBlock& block)
{
    const SignalRecord* reference = EntryFor(block, kReferenceSignal);
    // Records 27 and 29 both select satellites with this one test, so for the same measurement
    // packet they list the same satellites. A satellite is skipped unless its number is nonzero,
    // its reference slot maps to a real entry, and both the entry's and the block's page values
    // are nonzero.
    if (block.satelliteNumber == 0 || !reference || reference->pageSendable == 0 || block.pageSends == 0)
        return nullptr;
    return reference;
}

double Range(const ChannelBlock& block, const SignalRecord& entry, bool raw)
{
    // raw selects offset2 plus baseValue2; otherwise offset1 plus baseValue1 is used.
    return raw ? entry.offset2 + block.baseValue2 : entry.offset1 + block.baseValue1;
}

double Doppler(const ChannelBlock& block, const SignalRecord& entry)
{
    const double wavelength = olixconv::GetWavelength(entry.signalType, block.frequencyChannel);
    // A zero wavelength gives 0 instead of dividing by zero. Otherwise the rate is negated and
    // divided by the wavelength; for example, a rate of -19.03 over 0.1903 gives 100.
    return wavelength != 0.0 ? -block.rateValue / wavelength : 0.0;
}

double SignalStrength(const SignalRecord& entry)
{
    // The level is in tenths and capped at 255: a level of 455 gives 45.5, and 3000 gives 255.
    return std::min(entry.signalLevel * 0.1, 255.0);
}

uint8_t TrackingModeCode(uint32_t signalFlags)
{
    // Only the upper 16 bits pick the code; for example, flags 0x000D1234 give 13, which maps to
    // 2. Any value not listed maps to 0.
    switch (signalFlags >> 16) {
    case 10: case 11: return 1;
    case 13: return 2;
    case 19: return 3;
    case 16: return 4;
    case 17: return 5;
    default: return 0;
    }
}

uint8_t FixTypeCode(const PositionFix& fix)
{
    switch (fix.fixType) {
    case 1: return 1;
    case 2: return 2;
    case 5: return 7;
    case 6: return 9;
    case 7: return 10;
    case 8: return 11;
    case 3:
    case 4:
        // Fix types 3 and 4 are split further. The precise check wins first, giving 15. A usable
        // fix gives 5 or 3 depending on precise, and any other gives 0.
        if (fix.IsPreciseOvaraFix())
            return 15;
        if (fix.IsUsableOvaraFix())
            return fix.precise ? 5 : 3;
        return 0;
    default: return 0;
    }
}

bool RawRange()
{
    // The setting is read on every call, so a change takes effect from the next record converted.
    return CConfigManager::GetInstance()->m_WriteDatRawRange.Value();
}

} // namespace

uint32_t COLIXConv::CountChange(uint32_t block, uint32_t index, const ChannelBlock& b, const SignalRecord& entry)
{
    // The counter is updated before the slot is returned, so a caller reading changed or counter
    // at that slot sees this epoch's result.
    olixconv::UpdateChangeCounter(m_counters, block, index, entry.counter, b.satelliteNumber, b.system,
                                  entry.signalType, b.pageSystemBits);
    // The counter tables are flat: block k's entry j lives at k × kSignals + j.
    return block * ChangeCounterTable::kSignals + index;
}

CDatRecord* COLIXConv::Convert_17_0(const CMeasurementPacket* measurement)
{
    CDatRecord* record = measurement ? Take(17, 0) : nullptr;
    if (!record)
        return nullptr;
    const MeasurementRecord& m = measurement->GetRecord();
    const bool raw = RawRange();
    DatRecord17& r = record->Fields().r17;
    r.measurementTimeMs = m.timeOfWeek;
    // Metres of clock offset become milliseconds of light travel; 299792.458 m gives 1 ms.
    r.clockOffsetMs = static_cast<float>(m.clockOffset * kMsPerMetre);
    for (uint32_t k = 0; k < MeasurementRecord::kChannels; ++k) {
        const ChannelBlock& b = m.channels[k];
        const SignalRecord* reference = EntryFor(b, kReferenceSignal);
        // Only GPS blocks with a satellite number and a reference entry become entries. Other
        // systems and empty channels are skipped without using an entry.
        if (b.system != kSystemGps || b.satelliteNumber == 0 || !reference)
            continue;
        // count starts at 0 because Take returns a cleared record. It advances once per kept GPS
        // channel.
        DatRecord17::Entry& e = r.entries[r.count++];
        e.satellite = b.satelliteNumber;
        e.a = 1;
        e.elevation = WholeDegrees<int16_t>(b.elevation);
        e.azimuth = WholeDegrees<int16_t>(b.azimuth);
        e.cn0 = SignalStrength(*reference);
        e.pseudorange = Range(b, *reference, raw);
        e.phase = reference->signalValue;
        e.doppler = Doppler(b, *reference);
        // The reference signal counts in the slot of its own entry, as record 27 counts it, so the
        // two records never fight over one slot with different keys.
        e.observationFlags = (reference->trackingFlags & 0x08) ? 0xD0 : 0xC0;
        if (reference->trackingFlags & 0x10)
            e.observationFlags |= 0x08;
        // EntryFor has already shown this map index lies in 0 to kSlots - 1, so it names a real
        // entry's counter slot.
        if (m_counters.changed[CountChange(k, b.signalMap[kReferenceSignal], b, *reference)])
            e.observationFlags |= 0x02;
        const SignalRecord* second = EntryFor(b, kSecondSignal);
        if (!second)
            continue;
        if (second->trackingFlags & 0x01)
            e.observationFlags |= DatRecord17::kSecondFrequency | 0x20;
        if (m_counters.changed[CountChange(k, b.signalMap[kSecondSignal], b, *second)])
            e.observationFlags |= 0x04;
        // The value is 0x00 when the second entry has tracking bit 0x04 set, and 0x04 otherwise.
        e.secondFrequencyFlags = (second->trackingFlags & 0x04) ? 0x00 : 0x04;
        // The second-frequency values are written only when the observation flags carry
        // kSecondFrequency; otherwise they stay zero.
        if (e.observationFlags & DatRecord17::kSecondFrequency) {
            e.cn0Second = SignalStrength(*second);
            e.phaseSecond = second->signalValue;
            // This is the first range minus the second; for example, 20000000.0 - 19999995.5 gives
            // 4.5.
            e.rangeDifference = e.pseudorange - Range(b, *second, raw);
        }
    }
    return record;
}

void COLIXConv::FillSatellite27(uint32_t k, const ChannelBlock& b, const SignalRecord& reference, bool raw,
                                DatRecord27::Satellite& s)
{
    s.number = b.satelliteNumber;
    s.system = olixconv::MapSignalSystem(b.system);
    // A GLONASS block records its frequency channel. Every other system records the block index,
    // so a GPS satellite in block 5 gets channel 5.
    s.channel = b.system == kSystemGlonass ? b.frequencyChannel : static_cast<int8_t>(k);
    s.elevation = WholeDegrees<uint16_t>(b.elevation);
    s.azimuth = WholeDegrees<uint16_t>(b.azimuth);
    if (reference.byte28 != 0)
        s.flags |= 0x02;
    if (!raw)
        s.flags |= 0x04;
    if (!(reference.trackingFlags & 0x80))
        s.flags |= 0x10;

    // The entry count is capped at kSlots, so a count of 200 still walks only the block's real
    // entries.
    const uint32_t entries = std::min<uint32_t>(b.signalRecordCount, ChannelBlock::kSlots);
    for (uint32_t j = 0; j < entries; ++j) {
        const SignalRecord& entry = b.signals[j];
        // g points at the next free output slot, not at entry j. A rejected entry zeroes that slot
        // and does not advance signalCount, so the next accepted entry overwrites it. If entry 0
        // is rejected and entry 1 accepted, signals[0] holds entry 1.
        DatRecord27::Signal& g = s.signals[s.signalCount];
        if (!olixconv::MapSignalType(entry.signalType, entry.trackingFlags, b.secondMap, g.type, g.band)) {
            CReporter::LogError("Failed to convert brackel data to .dat format!");
            g = {};
            continue;
        }
        const uint8_t code = entry.signalType;
        // An entry is kept when its signal type is 3, 11, 16 or 21, or when its own page value is
        // nonzero.
        if (!(code == 3 || code == 11 || code == 16 || code == 21 || entry.pageSendable != 0)) {
            g = {};
            continue;
        }
        ++s.signalCount;
        g.strength = entry.signalLevel;
        g.range = Range(b, entry, raw);
        g.phase = entry.signalValue;
        // The counter slot is keyed by the entry index j, the same key record 17 uses through the
        // map index.
        const uint32_t slot = CountChange(k, j, b, entry);
        g.changeCounter = m_counters.counter[slot];
        // A GPS satellite's signals all carry the first entry's two tracking bits.
        const uint32_t flags = b.system == kSystemGps ? b.signals[0].trackingFlags : entry.trackingFlags;
        // Bits 0x01 and 0x02 mark a nonzero phase and a nonzero range, 0x08 marks a change this
        // epoch, and 0x20 and 0x40 copy tracking bits 0x08 and 0x10.
        g.flags = (g.phase != 0.0 ? 0x01 : 0) | (g.range != 0.0 ? 0x02 : 0) | (m_counters.changed[slot] ? 0x08 : 0) |
            ((flags & 0x08) ? 0x20 : 0) | ((flags & 0x10) ? 0x40 : 0);
        // Doppler and the extension byte go only with entry 0 of the block. If entry 0 is
        // rejected, no signal of this satellite gets them.
        if (j != 0)
            continue;
        g.doppler = static_cast<float>(Doppler(b, entry));
        if (g.doppler != 0.0f)
            g.flags |= 0x04;
        g.flags |= DatRecord27::kExtension;
        // The tracking mode code sits at bit 2 and up, with 0x20 added when the entry is sendable.
        // Mode 13 maps to 2, giving 0x08, or 0x28 with the page bit.
        g.extension[0] = static_cast<uint8_t>(TrackingModeCode(entry.trackingFlags) << 2 | (entry.pageSendable ? 0x20 : 0));
    }
}

CDatRecord* COLIXConv::Convert_27(const CMeasurementPacket* measurement, const CPositionFixPacket* currentFix)
{
    // These checks come before Take, so an early exit never spends a pool record.
    if (!measurement || !currentFix || measurement->GetRecord().timeStatus < kTimeKnown)
        return nullptr;
    CDatRecord* record = Take(27, 0);
    if (!record)
        return nullptr;
    const MeasurementRecord& m = measurement->GetRecord();
    const PositionFix& fix = currentFix->Fix();
    DatRecord27& r = record->Fields().r27;
    r.gpsWeek = m.gpsWeek;
    r.timeOfWeekMs = m.measurementTime;
    r.clockOffsetMs = static_cast<float>(m.clockOffset * kMsPerMetre);
    // The clock block is written only when the first two clock entries both have state 2. Every
    // clock entry with state 2 is then listed with its system code and its offset in milliseconds.
    if (m.clockEntries[0].state == 2 && m.clockEntries[1].state == 2) {
        r.flags |= DatRecord27::kSecondClock | DatRecord27::kClockBlock;
        r.secondClockOffsetMs = static_cast<float>(m.clockEntries[1].term * kMsPerMetre);
        r.clockSystem = olixconv::MapSystemCode(static_cast<int8_t>(m.referenceClockSystem));
        for (int32_t i = 0; i < MeasurementRecord::kClockEntries; ++i) {
            if (m.clockEntries[i].state == 2)
                r.clocks[r.clockCount++] = {olixconv::MapSystemCode(i), m.clockEntries[i].term * kMsPerMetre};
        }
    }
    // The fix byte and its flag appear only for a nonzero value.
    if (fix.carriedValueE != 0) {
        r.flags |= DatRecord27::kFixByte;
        r.fixByte = static_cast<uint8_t>(fix.carriedValueE);
    }
    const bool raw = RawRange();
    for (uint32_t k = 0; k < MeasurementRecord::kChannels; ++k) {
        const ChannelBlock& b = m.channels[k];
        // satelliteCount advances only for a counted satellite, and FillSatellite27 fills the slot
        // it just claimed.
        if (const SignalRecord* reference = CountedReference(b))
            FillSatellite27(k, b, *reference, raw, r.satellites[r.satelliteCount++]);
    }
    // A record with no satellite is not returned. Its reference is given back with Release, and
    // the caller gets null.
    if (r.satelliteCount == 0) {
        record->Release();
        return nullptr;
    }
    return record;
}

CDatRecord* COLIXConv::Convert_29_0(const CPositionFixPacket* fixPacket, const CMeasurementPacket* measurement)
{
    CDatRecord* record = fixPacket && measurement ? Take(29, 0) : nullptr;
    if (!record)
        return nullptr;
    const PositionFix& fix = fixPacket->Fix();
    DatRecord29& r = record->Fields().r29;
    r.headerByte = 15;
    r.gpsWeek = static_cast<uint16_t>(fix.gpsWeek);
    r.timeOfWeekMs = SaturatingCast<uint32_t>(fix.timeOfWeek * 1000.0);
    r.solutionState = fix.secondStatus == 0 ? 1 : 0;
    r.usedCount = fix.usedCount;
    r.flags = 1;
    // solutionFlag 0 maps to 4, 1 maps to 5, and anything else to 0.
    r.dimension = fix.solutionFlag == 0 ? 4 : fix.solutionFlag == 1 ? 5 : 0;
    r.fixType = FixTypeCode(fix);
    const bool precise = DatRecord29::HasPreciseBlock(r.fixType);
    // The quality code is stored only when the fix type has the precise block and the quality lies
    // between 1 and 5. Otherwise fixCodeB stays zero.
    if (precise && fix.quality >= 1 && fix.quality <= 5)
        r.fixCodeB = static_cast<uint8_t>(fix.quality);
    r.tag = 93;
    // Radians become degrees; for example, 0.5 rad gives about 28.65°.
    r.latitudeDeg = fix.latitude * kDegreesPerRadian;
    r.longitudeDeg = fix.longitude * kDegreesPerRadian;
    r.height = fix.ellipsoidHeight;
    r.northVelocity = fix.velocity[1];
    r.eastVelocity = fix.velocity[0];
    r.upVelocity = fix.velocity[2];
    r.clockOffsetMs = static_cast<float>(fix.clockBias * kMsPerMetre);
    // This factor is kMsPerMetre divided by 1000.
    r.clockDrift = static_cast<float>(fix.clockDrift * 3.3356409519815204e-9);
    for (int i = 0; i < 4; ++i)
        r.dilution[i] = std::bit_cast<uint32_t>(fix.dilutions[i]);
    const FixAccuracy& a = fix.accuracy;
    const double values[5] = {a.sigmaNorth, a.sigmaEast, a.sigmaUp, a.residualRss, a.varianceFactor};
    for (int i = 0; i < 5; ++i)
        r.fixValues[i] = static_cast<float>(values[i]);
    if (precise) {
        r.preciseTag = 7;
        r.preciseValue = std::bit_cast<uint32_t>(fix.correctionAge);
    }

    const uint32_t used = std::min<uint32_t>(fix.usedCount, PositionFix::kSatelliteRoom);
    const MeasurementRecord& m = measurement->GetRecord();
    for (uint32_t k = 0; k < MeasurementRecord::kChannels; ++k) {
        const ChannelBlock& b = m.channels[k];
        // Satellites are picked by the same test as record 27, independently of whether the fix
        // used them.
        const SignalRecord* reference = CountedReference(b);
        if (!reference)
            continue;
        DatRecord29::Satellite& s = r.satellites[r.satelliteCount++];
        s.number = b.satelliteNumber;
        s.system = olixconv::MapSignalSystem(b.system);
        if (!(reference->trackingFlags & 0x80))
            s.flags |= 0x01;
        for (uint32_t i = 0; i < used; ++i) {
            // A satellite counts as used only when both the number and the system match. The same
            // number in two systems therefore gets 0x02 only in the one listed.
            if (fix.usedNumbers[i] == b.satelliteNumber && fix.usedSystems[i] == b.system)
                s.flags |= 0x02;
        }
        // satelliteBytes is indexed by the channel index k, not by the position in the satellites
        // list.
        if (precise && fix.satelliteBytes[k] == 1)
            s.flags |= 0x18;
    }
    return record;
}

CDatRecord* COLIXConv::Convert_98_0(const CCorrectionsPacket* corrections)
{
    CDatRecord* record = corrections ? Take(98, 0) : nullptr;
    if (!record)
        return nullptr;
    const OLIXRawPacket& block = corrections->GetRecord();
    // A block longer than 512 bytes returns the typed record with every field still zero.
    if (block.length > 512)
        return record;
    DatRecord98& r = record->Fields().r98;
    // Formats 3 and 4 both give 0. Any format not listed is recorded as 255.
    switch (corrections->GetFormat()) {
    case 1: r.format = 4; break;
    case 3:
    case 4: r.format = 0; break;
    case 5: r.format = 3; break;
    default: r.format = 255; break;
    }
    r.value1 = static_cast<uint16_t>(corrections->GetValue16());
    r.value2 = corrections->GetValue();
    // A short record holds at most this many data bytes; the rest of a longer block is left out so
    // that the record's one-byte length stays true.
    r.dataLength = static_cast<uint8_t>(std::min<uint32_t>(block.length, sizeof r.data));
    std::memcpy(r.data, block.data, r.dataLength);
    return record;
}
