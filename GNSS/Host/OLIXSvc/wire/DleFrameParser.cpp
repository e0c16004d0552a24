/*
 * Runs the DLE state machine one byte at a time: data goes into m_buffer with a stuffed DLE stored
 * once, while m_sum and m_wireCount follow the bytes as received. A frame reaching the byte limit
 * is restarted and reported through OnOverflow; DLE ETX hands the frame to EndFrame, and ParseData
 * stops right after that byte so the rest of the chunk stays unconsumed. Reset also zeroes the
 * buffer, while Restart only returns to idle.
 */
#include "Host/OLIXSvc/wire/DleFrameParser.h"

#include <cstring>

DleFrameParser::DleFrameParser(uint8_t dle, uint8_t etx, uint32_t byteLimit, bool storeOpeningByte)
    : m_dle(dle)
    , m_etx(etx)
    , m_byteLimit(byteLimit)
    , m_storeOpeningByte(storeOpeningByte)
{
    Reset();
}

void DleFrameParser::Reset()
{
    std::memset(m_buffer, 0, sizeof m_buffer);
    Restart();
}

void DleFrameParser::Restart()
{
    m_state = eIdle;
    m_firstByte = 0;
    m_length = 0;
    m_sum = 0;
    m_wireCount = 0;
}

void DleFrameParser::CountWireByte(uint8_t byte)
{
    m_sum += byte;
    // With a limit of 5, the fifth wire byte abandons the frame and the parser waits idle for the
    // next DLE.
    if (++m_wireCount >= m_byteLimit) {
        Restart();
        OnOverflow();
    }
}

void DleFrameParser::AddByte(uint8_t byte)
{
    m_buffer[m_length++] = byte;
    CountWireByte(byte);
}

const OLIXRawPacket* DleFrameParser::ParseData(const uint8_t* bytes, uint32_t count, uint32_t* consumed)
{
    m_result = eFrameNone;
    uint32_t taken = 0;
    // Any frame end, good or bad, stops the loop; the caller gets null for a bad frame and reads
    // the reason from LastResult.
    while (taken < count && m_result == eFrameNone) {
        const uint8_t byte = bytes[taken++];
        switch (m_state) {
        case eIdle:
            if (byte == m_dle)
                m_state = eDleOutside;
            break;
        case eDleOutside:
            // DLE ETX outside a frame is a stray end; DLE DLE outside keeps waiting for an opening
            // byte.
            if (byte == m_etx) {
                m_state = eIdle;
            } else if (byte != m_dle) {
                m_length = 0;
                m_sum = 0;
                m_wireCount = 0;
                m_dleCount = 0;
                m_firstByte = byte;
                m_state = eInFrame;
                // Otherwise the opening byte lives only in m_firstByte and is neither counted nor
                // summed.
                if (m_storeOpeningByte)
                    AddByte(byte);
            }
            break;
        case eInFrame:
            if (byte == m_dle) {
                ++m_dleCount;
                m_state = eDleInFrame;
            } else {
                AddByte(byte);
            }
            break;
        case eDleInFrame:
            if (byte == m_dle) {
                // A stuffed pair: stored once, counted and summed twice.
                ++m_dleCount;
                m_state = eInFrame;
                AddByte(byte);
                if (m_state == eInFrame) // not abandoned on the pair's first byte
                    CountWireByte(byte);
            } else if (byte == m_etx) {
                // EndFrame sees m_dleCount with the closing DLE included; Restart leaves m_output
                // holding a good frame.
                m_result = EndFrame();
                Restart();
            } else {
                m_state = eInFrame; // a lone DLE is dropped; the DLE count remembers it
                AddByte(byte);
            }
            break;
        }
    }
    if (consumed)
        *consumed += taken;
    return m_result == eFrameGood ? &m_output : nullptr;
}
