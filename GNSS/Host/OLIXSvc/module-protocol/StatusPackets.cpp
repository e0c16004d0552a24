#include "Host/OLIXSvc/module-protocol/StatusPackets.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"

int CAckPacket::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "Acknowledgement - ID: %d/%d, Status: %d, Reason: %d", m_record.ackId,
        m_record.ackSubId, m_record.status, static_cast<int>(m_record.reason));
}

bool CAckPacket::DecodePayload(CByteReader& reader)
{
    return reader.GetU8(m_record.ackId).ok && reader.GetU8(m_record.ackSubId).ok && reader.GetU8(m_record.status).ok
        && reader.GetU32(m_record.reason).ok;
}

bool CAckPacket::EncodePayload(CByteWriter& writer) const
{
    writer.PutU8(m_record.ackId);
    writer.PutU8(m_record.ackSubId);
    writer.PutU8(m_record.status);
    writer.PutU32(m_record.reason);
    return !writer.Failed();
}

int CPerformancePacket::GetLogName(char* buffer, size_t capacity) const
{
    const char* suffix = m_subId == 0 ? " - Histogram" : m_subId == 1 ? " - Timer" : "";
    return FormatText(buffer, capacity, "Performance%s", suffix);
}
