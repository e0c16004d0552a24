/*
 * Payload codecs and log lines for the platform packet and the debug-string packet. Each payload
 * is one walk over its record's fields, run by DecodeWith to decode and by EncodeWith to encode,
 * so both directions share one field order. The platform line unpacks the firmware version word
 * and the build time of day, and it lists the capability bits in table order. Debug strings carry
 * a length and that many text bytes: decoding clamps the length and zero-terminates the text,
 * while encoding refuses an over-long length.
 */
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"

#include "Host/OLIXSvc/module-protocol/ModuleText.h"
#include "Host/OLIXSvc/module-protocol/PayloadIo.h"

#include <algorithm>
#include <string>

namespace {

// Capability bits in the order the describe text lists them.
struct Capability {
    int bit;
    const char* text;
};
// Table order, not bit order, sets the text: QZSS (bit 4) comes before BeiDou (bit 3). A leading
// space starts a new group and a comma continues one, so bits 0, 8 and 9 give "GPS L1CA,L2E".
constexpr Capability kCapabilities[] = {
    {0, "GPS"}, {1, ",GLONASS"}, {2, ",GALILEO"}, {4, ",QZSS"}, {3, ",BeiDou"}, {5, ",SBAS"}, {8, " L1CA"},
    {9, ",L2E"}, {10, ",L2C"}, {11, ",L5"}, {12, ",G1"}, {13, ",G2"}, {14, ",L1SAIF"}, {22, " Tarn5"},
    {23, " Tarn6"}, {24, ",12Chan"}, {25, ",24Chan"}, {21, " MinComms"}, {26, ",Baro"}, {27, ",Sensors"},
    {28, ",RTK"},
};

// These steps are the wire order in both directions, so reordering them changes the payload
// layout.
template <class Io, class R>
void WalkPlatform(Io& io, R& r)
{
    io(r.platformNumber);
    io(r.engineVersion);
    io(r.firmwareVersion);
    io(r.buildYear);
    io(r.buildMonth);
    io(r.buildDay);
    io(r.buildTimeOfDay);
    io(r.furtherNumber);
    io(r.capabilities);
    io(r.bytes23);
    io(r.value27);
}

template <class Io, class R>
void WalkDebugString(Io& io, R& r)
{
    io(r.value0);
    io(r.taskNumber);
    io(r.textLength);
    if constexpr (Io::kDecoding) {
        // Decoding clamps the length rather than failing; text bytes beyond kMaxText stay unread.
        r.textLength = std::min(r.textLength, DebugStringRecord::kMaxText);
    } else if (r.textLength > DebugStringRecord::kMaxText) {
        return io.Fail();
    }
    io.Each(r.textLength, [&](size_t i) { io(r.text[i]); });
}

} // namespace

int CPlatformPacket::Describe(char* buffer, size_t capacity) const
{
    const PlatformRecord& r = m_record;
    std::string capabilities;
    for (const Capability& c : kCapabilities)
        if (r.capabilities & (1u << c.bit))
            capabilities += c.text;
    // The time of day is in seconds, e.g. 45296 prints as 12:34:56.
    const uint32_t time = r.buildTimeOfDay;
    // The top byte is the major version, the next byte the minor and the low 16 bits the build,
    // e.g. 0x0203000A prints as v2.03.10.
    return FormatText(buffer, capacity, "Plat:%d BrVer:%d OlixVer:v%d.%02d.%d %04d/%02d/%02d %02d:%02d:%02d %d, Caps:%s",
        r.platformNumber, r.engineVersion, static_cast<int>(r.firmwareVersion >> 24),
        static_cast<int>((r.firmwareVersion >> 16) & 0xFF), static_cast<int>(r.firmwareVersion & 0xFFFF), r.buildYear,
        r.buildMonth, r.buildDay, static_cast<int>(time / 3600), static_cast<int>(time % 3600 / 60),
        static_cast<int>(time % 60), static_cast<int>(r.furtherNumber), capabilities.c_str());
}

bool CPlatformPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkPlatform(io, m_record); });
}

bool CPlatformPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkPlatform(io, m_record); });
}

int CDebugStringPacket::Describe(char* buffer, size_t capacity) const
{
    std::string text = ModuleTextToUtf8(m_record.text, m_record.textLength);
    // Line breaks become spaces so the text stays on one log line.
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    // Output is capped at kMaxText characters even when the caller's buffer is larger.
    return FormatText(buffer, std::min<size_t>(capacity, DebugStringRecord::kMaxText), "[Task %2d]  %s",
        static_cast<int>(m_record.taskNumber), text.c_str());
}

bool CDebugStringPacket::DecodePayload(CByteReader& reader)
{
    // The shared function also terminates the text; the sub-ID is not used.
    return ParseDebugStringPayload(m_record, reader, m_subId);
}

bool CDebugStringPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkDebugString(io, m_record); });
}

bool ParseDebugStringPayload(DebugStringRecord& record, CByteReader& reader, uint32_t)
{
    const bool read = DecodeWith(reader, [&](auto& io) { WalkDebugString(io, record); });
    // The terminator goes in at the clamped length even after a failed decode.
    record.text[std::min(record.textLength, DebugStringRecord::kMaxText)] = 0;
    return read;
}
