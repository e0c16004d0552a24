/*
 * Wraps one correction block as a data packet: Parse copies the raw record, cut to the record's
 * data capacity, and the payload length follows the copied length.
 */
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"

#include <algorithm>
#include <cstring>

CCorrectionsPacket::CCorrectionsPacket()
    : CPacket(1, 0, eCategoryData, eKindCorrections, kRootPayloadLength)
{
}

bool CCorrectionsPacket::Parse(const OLIXRawPacket& raw)
{
    const uint32_t length = std::min(raw.length, OLIXRawPacket::kDataCapacity);
    m_record.id = raw.id;
    m_record.subId = raw.subId;
    m_record.length = length;
    m_record.tag = raw.tag;
    std::memcpy(m_record.data, raw.data, length);
    m_payloadLength = length;
    return true;
}
