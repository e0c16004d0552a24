/*
 * Passes the framing's DLE, ETX and byte limit to DleFrameParser, then checks each collected frame
 * in EndClassicFrame or EndNewerFrame. Every failed frame and every overflow raises
 * m_refusedCount, which TakeRefusedCount hands to the port and clears. m_overflowCount is only
 * ever raised.
 */
#include "Host/OLIXSvc/wire/ZEMPPacketParser.h"

#include "Host/OLIXSvc/wire/PacketKind.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

#include <cstring>

using namespace zempframe;

ZEMPPacketParser::ZEMPPacketParser(bool newerFraming)
    : DleFrameParser(newerFraming ? kNewerDle : kClassicDle, newerFraming ? kNewerEtx : kClassicEtx,
          newerFraming ? kNewerReceivedLimit : kClassicReceivedLimit, newerFraming)
    , m_newerFraming(newerFraming)
{
}

FrameResult ZEMPPacketParser::EndFrame()
{
    const FrameResult result = m_newerFraming ? EndNewerFrame() : EndClassicFrame();
    if (result != eFrameGood)
        ++m_refusedCount;
    return result;
}

void ZEMPPacketParser::OnOverflow()
{
    ++m_overflowCount;
    ++m_refusedCount;
}

uint32_t ZEMPPacketParser::TakeRefusedCount()
{
    const uint32_t count = m_refusedCount;
    m_refusedCount = 0;
    return count;
}

FrameResult ZEMPPacketParser::EndClassicFrame()
{
    static_assert(kClassicReceivedLimit <= OLIXRawPacket::kDataCapacity);
    // The first id byte becomes the id. The rest of the frame, including further id bytes and any
    // sum, becomes data.
    m_output.id = m_firstByte;
    m_output.subId = kNoPacketId;
    m_output.tag = 0;
    // Stored bytes never outnumber received ones, which stay under 1024, so the copy fits the
    // record.
    m_output.length = m_length;
    std::memcpy(m_output.data, m_buffer, m_length);
    return eFrameGood;
}

FrameResult ZEMPPacketParser::EndNewerFrame()
{
    const uint32_t w = m_length;
    // A hostile frame can reach six received bytes with fewer stored ones (doubled DLEs).
    if (m_wireCount < kNewerOverhead || w < kNewerOverhead)
        return eFrameTooShort;
    const uint8_t* b = m_buffer;
    // The newer frame puts the high length half first: b[2] is high, b[3] is low.
    const uint32_t lengthField = FromNewerHalves(b[2], b[3]);
    const uint32_t checksumField = FromNewerHalves(b[w - 2], b[w - 1]);
    // This is the sum of the id, length and data bytes as stored, with the checksum halves
    // removed.
    const uint32_t computed = (m_sum - b[w - 2] - b[w - 1]) & 0xFFF;
    if (lengthField != m_wireCount - kNewerOverhead)
        return eFrameBadLength;
    if (checksumField != computed)
        return eFrameBadChecksum;
    if (m_dleCount % 2 == 0)
        return eFrameBadDleCount;
    // The length field reads at most 4095 and matched the bytes received, so the data fits the record.
    static_assert(kNewerMaxData <= OLIXRawPacket::kDataCapacity);
    // A second id byte of 0xFF marks a one-byte id: 0x12 0xFF gives 0x12, and 0x12 0x34 gives
    // 0x1234.
    m_output.id = b[1] == kNewerShortId ? b[0] : (static_cast<uint32_t>(b[0]) << 8) | b[1];
    m_output.subId = kNoPacketId;
    m_output.tag = 0;
    m_output.length = w - kNewerOverhead;
    std::memcpy(m_output.data, b + 4, w - kNewerOverhead);
    return eFrameGood;
}
