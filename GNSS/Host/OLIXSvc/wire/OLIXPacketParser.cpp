/*
 * Checks a module frame once DleFrameParser has collected it, then copies its payload into
 * m_output. The stored bytes are the id, the sub-ID byte, two length halves, the payload and two
 * checksum halves. EndFrame tests the length against the bytes received, then the 12-bit sum, then
 * the DLE count. It logs the first failure and stops there.
 */
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"

#include "Host/OLIXSvc/wire/ModuleFrame.h"
#include "Host/OLIXSvc/core/Reporter.h"

#include <cstring>

using namespace moduleframe;

OLIXPacketParser::OLIXPacketParser()
    : DleFrameParser(kDle, kEtx, kReaderLimit, true)
{
}

void OLIXPacketParser::OnOverflow()
{
    CReporter::LogInfo("OLIXPacketParser::AddByte() - Overflow");
}

FrameResult OLIXPacketParser::EndFrame()
{
    const uint32_t w = m_length;
    // Stuffed pairs count twice on the wire but are stored once, so a hostile frame can reach six
    // wire bytes with fewer stored ones; such a frame is too short as well.
    if (m_wireCount < kOverhead || w < kOverhead)
        return eFrameTooShort;
    const uint8_t* b = m_buffer;
    const int id = b[0];
    // The sub-ID travels shifted left one bit, so a byte of 0x0A gives sub-ID 5.
    const int subId = (b[1] & 0x7E) >> 1;
    const uint32_t lengthField = FromHalves(b[2], b[3]);
    const uint32_t checksumField = FromHalves(b[w - 2], b[w - 1]);
    // m_sum includes the two checksum halves, so they are taken out to leave the sum of id through
    // payload.
    const uint32_t computed = (m_sum - b[w - 2] - b[w - 1]) & 0xFFF;
    // The field counts payload bytes as received: a 10-byte payload with one 0x80 sent doubled
    // needs a field of 11.
    if (lengthField != m_wireCount - kOverhead) {
        CReporter::LogInfo("OLIXPacketParser::ParseData() - Fail length (%d/%d %d!=%d)", id, subId,
            static_cast<int>(lengthField), static_cast<int>(m_wireCount - kOverhead));
        return eFrameBadLength;
    }
    if (checksumField != computed) {
        CReporter::LogInfo("OLIXPacketParser::ParseData() - Fail Checksum (%d/%d %X!=%X)", id, subId, checksumField,
            computed);
        return eFrameBadChecksum;
    }
    if (m_dleCount % 2 == 0) {
        CReporter::LogInfo("OLIXPacketParser::ParseData() - Fail DLECheck (%d/%d %d)", id, subId,
            static_cast<int>(m_dleCount));
        return eFrameBadDleCount;
    }
    m_output.id = static_cast<uint32_t>(id);
    m_output.subId = static_cast<uint32_t>(subId);
    // The stored length excludes stuffing, so the delivered payload has no doubled bytes.
    m_output.length = w - kOverhead;
    m_output.tag = 0;
    // The payload starts after the id, the sub-ID and the two length bytes.
    std::memcpy(m_output.data, b + 4, w - kOverhead);
    return eFrameGood;
}
