/*
 * Decodes a client request frame. The id comes from the newer framing's table, or from the classic
 * first byte and data bytes. The frame is copied, and the layout found for the id picks the reader
 * that fills the fields variant.
 */
#include "Host/OLIXSvc/comms/ZEMPPacket.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/comms/ZEMPPacketIds.h"
#include "Host/OLIXSvc/comms/ZEMPRequestReaders.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsSingleByteRequest(uint32_t id)
{
    constexpr uint8_t kIds[] = {0x1A, 0x1E, 0x1F, 0x22, 0x25, 0x27, 0x2C, 0x35, 0x38, 0x39, 0x3B, 0x3C, 0x3F, 0x62,
        0x70, 0x75, 0x77, 0xBC};
    return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

// The number of id bytes after the first, which a classic frame repeats at the start of its data.
uint32_t ExtraIdBytes(uint32_t id)
{
    // E.g. 0x8EB100 gives 2, 0x8E89 gives 1.
    return id > 0xFFFF ? 2 : id > 0xFF ? 1 : 0;
}

} // namespace

uint32_t ClassicZEMPRequestId(uint32_t b, const uint8_t* data, uint32_t length)
{
    if (IsSingleByteRequest(b))
        return b;
    // Every other id needs a data byte to complete it.
    if (length < 1)
        return kNoPacketId;
    const uint32_t d0 = data[0];
    switch (b) {
    case 0x6A:
        return d0 == 0x01 ? 0x6A01 : kNoPacketId;
    case 0x6B:
    case 0x7C:
        // E.g. 0x7C with data byte 2 gives 0x7C02.
        return d0 <= 3 ? (b << 8 | d0) : kNoPacketId;
    case 0x6E:
        return d0 == 0x01 || d0 == 0x05 ? (b << 8 | d0) : kNoPacketId;
    case 0x7A:
        return d0 == 0x07 || d0 == 0xC0 || d0 == 0xC6 ? (b << 8 | d0) : kNoPacketId;
    case 0x8E:
        if (d0 == 0x89 || d0 == 0x9A)
            return b << 8 | d0;
        // Only 0x8EB1 followed by a zero byte forms 0x8EB100.
        return d0 == 0xB1 && length >= 2 && data[1] == 0 ? 0x8EB100 : kNoPacketId;
    default:
        return kNoPacketId;
    }
}

CZEMPPacket::CZEMPPacket()
    : CPacket(kNoPacketId, kNoPacketId, eCategoryRequest, eKindZEMP, kRootPayloadLength)
{
}

bool CZEMPPacket::Parse(const OLIXRawPacket& raw)
{
    return ParseFraming(raw, CConfigManager::GetInstance()->m_CommZEMPExtended.Value());
}

bool CZEMPPacket::ParseFraming(const OLIXRawPacket& raw, bool newerFraming)
{
    // The clamp keeps the copy and the reader within the data, while m_payloadLength keeps the
    // length as received.
    const uint32_t length = std::min(raw.length, OLIXRawPacket::kDataCapacity);
    m_id = newerFraming ? FromZEMPv2PacketId(raw.id) : ClassicZEMPRequestId(raw.id, raw.data, length);
    m_subId = kNoPacketId;
    m_payloadLength = raw.length;
    m_category = eCategoryRequest;
    // Reset so that fields of an earlier frame never remain.
    m_fields = std::monostate{};
    std::memcpy(&m_record, &raw, offsetof(OLIXRawPacket, data) + length);

    const ZEMPRequestLayout* layout = FindZEMPRequestLayout(m_id);
    // Unknown ids, and classic-only layouts in the newer framing, are accepted with empty fields.
    if (!layout || (layout->classicOnly && newerFraming))
        return true;

    CByteReader payload(raw.data, length, false);
    if (layout->subId && length > 0) {
        m_subId = raw.data[0];
        if (!newerFraming) {
            // The further id bytes were what chose this id; here they are only passed over.
            const uint32_t repeated = ExtraIdBytes(m_id);
            for (uint32_t i = 0; i < repeated; ++i) {
                uint8_t byte = 0;
                // For 0x8EB100 the bytes expected are 0xB1, then 0x00.
                const uint8_t expected = static_cast<uint8_t>(m_id >> (8 * (repeated - 1 - i)));
                if (!payload.GetU8(byte).ok || byte != expected)
                    return false;
            }
        }
    }
    // A layout without a reader accepts any payload.
    return !layout->read || layout->read(payload, m_fields, m_category);
}
