#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/module-protocol/SatelliteNames.h"

int CConfigPacket::GetLogName(char* buffer, size_t capacity) const
{
    const char* name = m_subId == 1 ? "Cfg" : m_subId == 2 ? "MiniCfg" : "Unknown";
    return FormatText(buffer, capacity, "%s", name);
}

int CConfigPacket::Describe(char* buffer, size_t capacity) const
{
    const char* text = m_subId == 1 ? "Full Config Packet" : m_subId == 2 ? "Mini Config Packet" : "Unknown";
    return FormatText(buffer, capacity, "%s", text);
}

int CSVMaskPacket::GetLogName(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "SVMasks%c", GetSystemLetter(m_record.system));
}

int CSVMaskPacket::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "SV Mask: Type %d", m_record.system);
}

bool CSVMaskPacket::DecodePayload(CByteReader& reader)
{
    if (!reader.GetU8(m_record.system).ok || !reader.GetU8(m_record.count).ok)
        return false;
    if (m_record.count > SVMaskRecord::kMaxMasks)
        return false;
    return reader.GetBytes(m_record.masks, m_record.count).ok;
}

bool CSVMaskPacket::EncodePayload(CByteWriter& writer) const
{
    if (m_record.count > SVMaskRecord::kMaxMasks)
        return false;
    writer.PutU8(m_record.system);
    writer.PutU8(m_record.count);
    writer.PutBytes(m_record.masks, m_record.count);
    return !writer.Failed();
}
