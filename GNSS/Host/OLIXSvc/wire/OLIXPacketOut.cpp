/*
 * The default constructor delegates with kind OLIX, and the writer receives the byte order and
 * escape byte.
 */
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

OLIXPacketOut::OLIXPacketOut()
    : OLIXPacketOut(eKindOLIX, true, 0x80)
{
}

OLIXPacketOut::OLIXPacketOut(PacketKind kind, bool littleEndian, int32_t escapeByte)
    : m_kind(kind)
    , m_writer(littleEndian, escapeByte)
{
}
