/*
 * Each report's wire layout is written once, as a Walk template over an Io object. A packet's
 * DecodePayload and EncodePayload hand that same Walk to DecodeWith or EncodeWith, so one field
 * order both reads into m_record and writes it back, and reordering a Walk changes both directions
 * alike. Steps under Io::kDecoding run only when reading. The barometer and performance walks
 * choose their layout from m_subId, and each Describe formats the decoded record through
 * FormatText.
 */
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"

#include "Host/OLIXSvc/module-protocol/PayloadForms.h"

#include <algorithm>
#include <cstring>

namespace {

// 20 + 2 n bytes: the satellites go in pairs, one byte of each list.
template <class Io, class R>
void WalkSVSelection(Io& io, R& r)
{
    io(r.status);
    io(r.dimensionMode);
    io(r.dgpsMode);
    // The count is read before the two lists, with kMaxSatellites, the size of both arrays, as its
    // limit, and the pair loop runs over it.
    io.Count(r.count, SVSelectionRecord::kMaxSatellites);
    // Each pair is one number byte then one system byte, although the record keeps them in two
    // arrays: a count of 3 gives 20 + 6 = 26 bytes.
    io.Each(r.count, [&](size_t i) {
        io(r.satelliteNumbers[i]);
        io(r.satelliteSystems[i]);
    });
    io(r.pdop);
    io(r.dilution2);
    io(r.dilution3);
    io(r.dilution4);
}

template <class Io, class R>
void WalkHealth(Io& io, R& r)
{
    // The four health bytes go as one array, then 2 + 4 + 4 + 1 bytes follow, 15 in all.
    io(r.bytes);
    io(r.word);
    io(r.value1);
    io(r.value2);
    io(r.byte4);
}

// 88 bytes per channel.
template <class Io, class C>
void WalkTrackChannel(Io& io, C& c)
{
    io(c.valueA);
    io(c.valueB);
    io(c.wordC);
    io(c.byteD0);
    io(c.byteD1);
    io(c.byteD2);
    io(c.byteD3);
    io(c.bytesE);
    io(c.byteF);
    // The three sub-entries follow byteF in array order at 7 bytes each: 41 bytes before them, 21
    // in them and 26 after make up the 88.
    for (auto& sub : c.subEntries) {
        io(sub.valueG);
        io(sub.wordH);
        io(sub.byteI);
    }
    io(c.bytesJ);
}

template <class Io, class R>
void WalkTrackStatus(Io& io, R& r)
{
    // No channel count travels; the header is followed by all 44 channels, so this walk covers 4 +
    // 44 × 88 = 3876 bytes.
    io(r.header);
    for (auto& channel : r.channels)
        WalkTrackChannel(io, channel);
}

template <class Io, class R>
void WalkAck(Io& io, R& r)
{
    // Three single bytes, then the 32-bit reason: 7 bytes.
    io(r.ackId);
    io(r.ackSubId);
    io(r.status);
    io(r.reason);
}

template <class Io, class R>
void WalkLastCorrection(Io& io, R& r)
{
    io(r.stationId);
    io(r.channel);
    io(r.validity);
    io(r.type);
    io(r.subtype);
    io(r.flag);
}

template <class Io, class R>
void WalkExtCorrection(Io& io, R& r)
{
    io(r.byteCount);
    io(r.duration);
    io(r.correctionCount);
    io(r.carrierCount);
    io(r.codeCount);
    io(r.reference);
    io(r.custom);
    io(r.type);
}

// Sub-ID 0 carries the pressure alone; the record then has no time and no temperature.
template <class Io, class R>
void WalkBarometer(Io& io, R& r, uint32_t subId)
{
    // Only sub-IDs 0 and 1 move any field; any other sub-ID moves none and calls no Fail, which
    // matches an empty payload.
    if (subId == 0) {
        io(r.pressure);
        // Decoding sets the marker so a time kept from an earlier sub-ID 1 packet does not
        // survive; encoding writes the pressure alone.
        if constexpr (Io::kDecoding)
            r.timeOfWeek = BarometerRecord::kNoTime;
    } else if (subId == 1) {
        io(r.timeOfWeek);
        io(r.pressure);
        io(r.temperature);
    }
}

template <class Io, class R>
void WalkAltitude(Io& io, R& r)
{
    io(r.altitude);
    io(r.secondValue);
    io(r.flag);
}

// 19 + L bytes. Text data is kept zero-terminated.
template <class Io, class R>
void WalkError(Io& io, R& r)
{
    // The layout is 4 + 4 + 4 + 4 + 2 + L + 1, so L = 5 gives 24 bytes; the length is walked, with
    // kMaxData as its limit, before the data it sizes.
    WalkI32(io, r.number);
    io(r.kind);
    io(r.task);
    io(r.code);
    WalkCount(io, r.dataLength, ErrorRecord::kMaxData);
    io.Each(r.dataLength, [&](size_t i) { io(r.data[i]); });
    io(r.textFlag);
    // The zero is written only after every read succeeded and only for text; data holds kMaxData +
    // 1 bytes, so a length of 256 still leaves index 256 for it.
    if constexpr (Io::kDecoding) {
        if (io.Ok() && r.textFlag)
            r.data[r.dataLength] = 0;
    }
}

template <class Io, class R>
void WalkRFPower(Io& io, R& r)
{
    io(r.rfByte);
    io(r.secondBandEnable);
}

// Histogram 12 + 4 n bytes; timers 9 + 22 per timer + the lengths of their names.
template <class Io, class R>
void WalkPerformance(Io& io, R& r, uint32_t subId)
{
    // Sub-ID 0 carries a double and a 32-bit count, then 4 bytes per bin, so 10 bins take 52
    // bytes.
    if (subId == 0) {
        io(r.histogram.leadingValue);
        WalkCount(io, r.histogram.binCount, PerformanceHistogram::kMaxBins);
        io.Each(r.histogram.binCount, [&](size_t i) { io(r.histogram.bins[i]); });
    } else if (subId == 1) {
        // Sub-ID 1 carries a double and a one-byte count, then for each timer 20 bytes of figures
        // and a name with a 16-bit length in front: timers named "idle" and "gps" take 9 + 26 + 25
        // = 60 bytes.
        io(r.timers.timeUnit);
        io.Count(r.timers.timerCount, PerformanceTimers::kMaxTimers);
        io.Each(r.timers.timerCount, [&](size_t i) {
            auto& timer = r.timers.timers[i];
            io(timer.samples);
            io(timer.minimum);
            io(timer.maximum);
            io(timer.mean);
            WalkText<uint16_t>(io, timer.name, PerformanceTimer::kMaxName + 1, false);
        });
    } else {
        // Any other sub-ID marks the walk failed, so a packet with it neither decodes nor encodes.
        io.Fail();
    }
}

// Supplies the leading text of every error description; kinds 1 to 3 have their own, and all other
// kinds share the default.
const char* ErrorKindName(uint32_t kind)
{
    switch (kind) {
    case 1: return "FATAL ERROR";
    case 2: return "APP Error Notification";
    case 3: return "BR Error Notification";
    default: return "OLIX Uknown Error";
    }
}

} // namespace

int CSVSelectionPacket::Describe(char* buffer, size_t capacity) const
{
    const SVSelectionRecord& r = m_record;
    // Of the four dilution values, only pdop is shown.
    return FormatText(buffer, capacity, "SV Selection Packet - status:%d dim_mode:%d dgps_mode:%d cnt: %d pdop:%.2f",
        r.status, r.dimensionMode, r.dgpsMode, r.count, r.pdop);
}

bool CSVSelectionPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkSVSelection(io, m_record); });
}

bool CSVSelectionPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkSVSelection(io, m_record); });
}

bool CHealthPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkHealth(io, m_record); });
}

bool CHealthPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkHealth(io, m_record); });
}

bool CTrackStatusPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkTrackStatus(io, m_record); });
}

bool CTrackStatusPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkTrackStatus(io, m_record); });
}

// A free function over any AckRecord, so CAckPacket's decoder and outside callers share one walk.
bool ParseAckPayload(AckRecord& record, CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkAck(io, record); });
}

int CAckPacket::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "Acknowledgement - ID: %d/%d, Status: %d, Reason: %d", m_record.ackId,
        m_record.ackSubId, m_record.status, static_cast<int>(m_record.reason));
}

bool CAckPacket::DecodePayload(CByteReader& reader)
{
    return ParseAckPayload(m_record, reader);
}

bool CAckPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkAck(io, m_record); });
}

int CLastCorrectionPacket::Describe(char* buffer, size_t capacity) const
{
    const LastCorrectionRecord& r = m_record;
    return FormatText(buffer, capacity, "LastCorr - ID:%d Chan:%d Valid:%.1fs Type:%d/%d Flag:%d", r.stationId,
        r.channel, r.validity, r.type, r.subtype, r.flag);
}

bool CLastCorrectionPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkLastCorrection(io, m_record); });
}

bool CLastCorrectionPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkLastCorrection(io, m_record); });
}

int CExtCorrectionPacket::Describe(char* buffer, size_t capacity) const
{
    const ExtCorrectionRecord& r = m_record;
    return FormatText(buffer, capacity, "ExtCorr - Type:%d Bytes:%d Durr:%ds Corrs:%d Carr:%d Code:%d Ref:%d Cust:%d",
        r.type, static_cast<int>(r.byteCount), static_cast<int>(r.duration), static_cast<int>(r.correctionCount),
        static_cast<int>(r.carrierCount), static_cast<int>(r.codeCount), r.reference, r.custom);
}

bool CExtCorrectionPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkExtCorrection(io, m_record); });
}

bool CExtCorrectionPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkExtCorrection(io, m_record); });
}

int CBarometerPacket::Describe(char* buffer, size_t capacity) const
{
    const BarometerRecord& r = m_record;
    // The text follows m_subId the way the walk does; temperature is stored in hundredths and
    // scaled for display, so 2150 prints as 21.50, and any other sub-ID gives an empty text.
    if (m_subId == 0)
        return FormatText(buffer, capacity, "Barometer - Pressure: %.2f ", r.pressure);
    if (m_subId == 1)
        return FormatText(buffer, capacity, "Barometer - msec: %d Pressure: %.2f Temp: %.2f",
            static_cast<int>(r.timeOfWeek), r.pressure, r.temperature * 0.01);
    return FormatText(buffer, capacity, "%s", "");
}

bool CBarometerPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkBarometer(io, m_record, m_subId); });
}

bool CBarometerPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkBarometer(io, m_record, m_subId); });
}

int C2DAltitudePacket::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "2D altitude: %f", m_record.altitude);
}

bool C2DAltitudePacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkAltitude(io, m_record); });
}

bool C2DAltitudePacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkAltitude(io, m_record); });
}

int CErrorPacket::Describe(char* buffer, size_t capacity) const
{
    const ErrorRecord& r = m_record;
    // The buffer starts zeroed and is one byte longer than the data, so the copy stays terminated;
    // data with textFlag 0 prints as an empty text.
    char text[ErrorRecord::kMaxData + 1] = {};
    if (r.textFlag) {
        const size_t length = std::min<size_t>(r.dataLength, ErrorRecord::kMaxData);
        // The copy stops at the first zero within dataLength, capped at kMaxData: "ab", a zero,
        // then "cd" with length 5 prints "ab".
        std::memcpy(text, r.data, strnlen(reinterpret_cast<const char*>(r.data), length));
    }
    return FormatText(buffer, capacity, "%s (%ld): Task %d Code 0x%08X  %s", ErrorKindName(r.kind),
        static_cast<long>(r.number), static_cast<int>(r.task), r.code, text);
}

bool CErrorPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkError(io, m_record); });
}

bool CErrorPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkError(io, m_record); });
}

int CRFPowerPacket::Describe(char* buffer, size_t capacity) const
{
    // Only the second-band byte is shown, and any value but 0 reads as enabled.
    return FormatText(buffer, capacity, "L2 %s", m_record.secondBandEnable ? "enabled" : "disabled");
}

bool CRFPowerPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkRFPower(io, m_record); });
}

bool CRFPowerPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkRFPower(io, m_record); });
}

int CPerformancePacket::GetLogName(char* buffer, size_t capacity) const
{
    // Sub-ID 0 logs as "Performance - Histogram", 1 as "Performance - Timer", and any other as
    // plain "Performance".
    const char* suffix = m_subId == 0 ? " - Histogram" : m_subId == 1 ? " - Timer" : "";
    return FormatText(buffer, capacity, "Performance%s", suffix);
}

int CPerformancePacket::Describe(char* buffer, size_t capacity) const
{
    if (m_subId == 0)
        return FormatText(buffer, capacity, "Num points: %d", static_cast<int>(m_record.histogram.binCount));
    if (m_subId == 1)
        return FormatText(buffer, capacity, "Num funcs: %d", m_record.timers.timerCount);
    return FormatText(buffer, capacity, "%s", "");
}

bool CPerformancePacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkPerformance(io, m_record, m_subId); });
}

bool CPerformancePacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkPerformance(io, m_record, m_subId); });
}
