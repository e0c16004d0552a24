/*
 * Reads and writes a module frame as a file record. ParseHeader keeps the 5 header bytes at the
 * front of m_frameBuffer and takes the id, sub-ID and payload length from them. ParseBody appends
 * the body after them, hands the whole buffer to the frame parser and copies the frame it delivers
 * into m_frame. ParseHeader must therefore run before ParseBody, since the body size and the
 * buffer's first bytes come from it. Serialize copies m_frame's bytes out.
 */
#include "Host/OLIXSvc/module-protocol/OLIXFrameRecord.h"

#include "Host/OLIXSvc/wire/ModuleFrame.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"

#include <cstring>
#include <memory>

using namespace moduleframe;

void COLIXFrameRecord::Clear()
{
    m_frame.id = 0;
    // All ones marks a record with no frame yet, because 0 is a real sub-ID.
    m_frame.subId = 0xFFFFFFFFu;
    m_frame.length = 0;
    m_frame.tag = 0;
    m_headerStart = 0;
    m_headerId = 0;
    m_headerSubId = 0;
    m_headerLength = 0;
}

bool COLIXFrameRecord::Serialize(uint8_t* buffer, uint32_t room, uint32_t& count)
{
    // The capacity test keeps the copy inside m_frame.data even when `room` is larger.
    if (m_frame.length > room || m_frame.length > OLIXRawPacket::kDataCapacity)
        return false;
    std::memcpy(buffer, m_frame.data, m_frame.length);
    count = m_frame.length;
    return true;
}

bool COLIXFrameRecord::ParseHeader(const uint8_t* bytes, uint32_t count)
{
    if (count != kHeaderSize)
        return false;
    std::memcpy(m_frameBuffer, bytes, kHeaderSize);
    m_headerStart = bytes[0];
    m_headerId = bytes[1];
    // The sub-ID is byte 2 shifted down one bit, e.g. 0x07 gives sub-ID 3.
    m_headerSubId = static_cast<uint16_t>(bytes[2] >> 1);
    m_headerLength = static_cast<uint16_t>(FromHalves(bytes[3], bytes[4]));
    // The largest accepted length is 4087: the body is then 4091 bytes and 5 + 4091 = 4096; a
    // length of 4088 is refused.
    return m_headerStart == kDle && m_headerId != 0 && m_headerLength != 0 &&
           kHeaderSize + GetBodySize() <= kFrameCapacity;
}

bool COLIXFrameRecord::ParseBody(const uint8_t* bytes, uint32_t count)
{
    // The count is checked against the header just parsed, so the copy stays inside m_frameBuffer.
    if (count != GetBodySize() || kHeaderSize + count > kFrameCapacity)
        return false;
    std::memcpy(m_frameBuffer + kHeaderSize, bytes, count);
    auto reader = std::make_unique<OLIXPacketParser>();
    uint32_t consumed = 0;
    // The parser sees the header and the body together as one frame; a frame it rejects leaves
    // m_frame unchanged.
    const OLIXRawPacket* frame = reader->ParseData(m_frameBuffer, kHeaderSize + count, &consumed);
    if (!frame)
        return false;
    m_frame.id = frame->id;
    m_frame.subId = frame->subId;
    m_frame.length = frame->length;
    m_frame.tag = frame->tag;
    std::memcpy(m_frame.data, frame->data, frame->length);
    return true;
}
