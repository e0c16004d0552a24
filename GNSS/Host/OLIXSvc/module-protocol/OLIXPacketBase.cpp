/*
 * Implements the plain base, whose stubs refuse every parse, encode and payload request, and the
 * helpers the templated packet classes call: ParseInto for Parse and EncodeFrame for Encode. The
 * sub-ID held on the object picks the codec layout in both directions. That is why ParseInto
 * stores the received sub-ID before decoding, and why EncodePayloadAs swaps in another sub-ID only
 * for the length of one encoding.
 */
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ModuleFrame.h"
#include "Host/OLIXSvc/wire/TextFormat.h"

#include <algorithm>
#include <cstring>

COLIXPacketBase::COLIXPacketBase()
    : CPacket(kNoPacketId, kNoPacketId, eCategoryData, eKindOLIX, 0)
{
}

COLIXPacketBase::COLIXPacketBase(uint32_t id, uint32_t subId, uint32_t payloadLength, uint32_t category)
    : CPacket(id, subId, category, eKindOLIX, payloadLength)
{
}

bool COLIXPacketBase::Parse(const OLIXRawPacket&) { return false; }
bool COLIXPacketBase::Encode(OLIXRawPacket&) const { return false; }
bool COLIXPacketBase::GetPayload(void**) { return false; }
uint32_t COLIXPacketBase::GetTag() const { return 0; }
bool COLIXPacketBase::DecodePayload(CByteReader&) { return false; }
bool COLIXPacketBase::EncodePayload(CByteWriter&) const { return false; }

int COLIXPacketBase::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "%s", "COLIXPacketBase");
}

int COLIXPacketBase::GetLogName(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "%s", "PacketBase");
}

bool COLIXPacketBase::EncodePayloadAs(CByteWriter& writer, uint32_t subId)
{
    // The codecs lay the payload out by the packet's sub-ID; it is lent for the one encoding.
    const uint32_t ownSubId = m_subId;
    // The packet's own sub-ID is restored whether or not encoding succeeded.
    m_subId = subId;
    const bool encoded = EncodePayload(writer);
    m_subId = ownSubId;
    return encoded;
}

bool COLIXPacketBase::ParseInto(const OLIXRawPacket& raw, uint32_t& tag, void (*clearRecord)(COLIXPacketBase&))
{
    tag = raw.tag;
    // The sub-ID is set before DecodePayload because the codec chooses its layout by it.
    m_subId = raw.subId;
    m_payloadLength = raw.length;
    // Clamping the length keeps the reader inside raw.data even when raw.length claims more.
    CByteReader reader(raw.data, std::min(raw.length, OLIXRawPacket::kDataCapacity), true);
    // Clearing first means fields a short or failed decode skips read as zero, not as the previous
    // packet's values.
    clearRecord(*this);
    const bool decoded = DecodePayload(reader);
    // Leftover bytes fail the parse, e.g. a 40-byte payload for a codec that reads 36.
    return decoded && reader.Position() == reader.Length();
}

bool COLIXPacketBase::EncodeFrame(OLIXRawPacket& out) const
{
    CByteWriter writer(true, moduleframe::kDle);
    writer.BeginOLIXPacket(static_cast<uint8_t>(m_id), static_cast<uint8_t>(m_subId));
    const bool encoded = EncodePayload(writer);
    const bool framed = writer.EndOLIXPacket();
    // `out` is written only after every check, so a failure leaves it as it was; a frame that
    // fills the writer's whole capacity is refused.
    if (!encoded || !framed || writer.Length() >= CByteWriter::kCapacity)
        return false;
    out.id = m_id;
    out.subId = m_subId;
    out.length = writer.Length();
    // Encoded frames always carry tag 0.
    out.tag = 0;
    std::memcpy(out.data, writer.Data(), writer.Length());
    return true;
}
