/*
 * Builds an empty position-fix packet of data category; parsing copies only the raw record's id
 * and length.
 */
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"

CPositionFixPacket::CPositionFixPacket() : CPacket(0, 0, eCategoryData, eKindPositionFix, kRootPayloadLength) {}

bool CPositionFixPacket::Parse(const OLIXRawPacket& raw)
{
    m_id = raw.id;
    m_payloadLength = raw.length;
    return true;
}
