#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/module-protocol/SatelliteNames.h"

namespace {
int SatelliteLogName(char* buffer, size_t capacity, const char* prefix, uint8_t systemIndex, uint8_t number)
{
    char name[8];
    FormatSVName(systemIndex, number, name);
    return FormatText(buffer, capacity, "%s%s", prefix, name);
}
} // namespace

int CAlmanacPacket::GetLogName(char* buffer, size_t capacity) const
{
    return SatelliteLogName(buffer, capacity, "Alm", m_record.systemIndex, m_record.satelliteNumber);
}

int CNavPacket::GetLogName(char* buffer, size_t capacity) const
{
    return SatelliteLogName(buffer, capacity, "Nav", m_record.systemIndex, m_record.satelliteNumber);
}

int CAlmanacHealthPacket::GetLogName(char* buffer, size_t capacity) const
{
    switch (m_subId) {
    case 0: return FormatText(buffer, capacity, "Alh%c", 'G');
    case 4: return FormatText(buffer, capacity, "Alh%c", 'Q');
    default: return FormatText(buffer, capacity, "%s", "Alh");
    }
}

int CAlmanacHealthPacket::Describe(char* buffer, size_t capacity) const
{
    const char* text = m_subId == 0 ? "Almanac Health Packet (GPS)"
                     : m_subId == 4 ? "Almanac Health Packet (QZSS)"
                                    : "Unknown";
    return FormatText(buffer, capacity, "%s", text);
}

int CRawNavPacket::GetLogName(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "RawNav%d", m_record.byte41);
}

bool CRawNavPacket::DecodePayload(CByteReader& reader)
{
    bool ok = true;
    for (uint32_t& word : m_record.words)
        ok = ok && reader.GetU32(word).ok;
    uint8_t byte43 = 0;
    ok = ok && reader.GetU8(m_record.byte40).ok && reader.GetU8(m_record.byte41).ok && reader.GetU8(m_record.byte42).ok
      && reader.GetU8(byte43).ok && reader.GetU8(m_record.byte44).ok;
    m_record.byte43 = static_cast<int8_t>(byte43);
    return ok;
}

bool CRawNavPacket::EncodePayload(CByteWriter& writer) const
{
    for (uint32_t word : m_record.words)
        writer.PutU32(word);
    writer.PutU8(m_record.byte40);
    writer.PutU8(m_record.byte41);
    writer.PutU8(m_record.byte42);
    writer.PutU8(static_cast<uint8_t>(m_record.byte43));
    writer.PutU8(m_record.byte44);
    return !writer.Failed();
}
