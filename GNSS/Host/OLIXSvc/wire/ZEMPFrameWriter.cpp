// The ZEMP frame writer on CByteWriter. The first frame byte keeps the framing mode (0 classic,
// 1 newer). Start, id and end bytes are stored as they stand, never doubled.
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

using namespace zempframe;

uint32_t CByteWriter::BeginPacket(bool newerFraming, uint32_t id)
{
    StartFrame();
    m_frameBytes[0] = newerFraming ? 1 : 0;
    if (newerFraming) {
        m_escape = kNewerDle;
        Store(kNewerDle);
        // Ids longer than 16 bits do not exist in the newer framing: the frame is refused.
        if (id > 0xFFFF)
            m_failed = true;
        const uint8_t high = static_cast<uint8_t>(id <= 0xFF ? id : id >> 8);
        const uint8_t low = id <= 0xFF ? kNewerShortId : static_cast<uint8_t>(id);
        Store(high);
        Store(low);
        m_sum = high + low;
        Store(0); // the two length bytes are filled in by EndPacket
        Store(0);
    } else {
        m_escape = kClassicDle;
        Store(kClassicDle);
        const int idBytes = id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
        for (int i = idBytes - 1; i >= 0; --i) {
            const auto byte = static_cast<uint8_t>(id >> (8 * i));
            Store(byte);
            if (i != idBytes - 1)
                m_sum += byte; // the first id byte is not part of the optional sum
        }
    }
    return m_sum & 0xFFFF;
}

void CByteWriter::AddPacketChecksum()
{
    if (m_frameBytes[0] == 0)
        PutU16(static_cast<uint16_t>(m_sum));
}

bool CByteWriter::EndPacket()
{
    if (m_frameBytes[0] == 0) {
        // Everything after the opening DLE and the first id byte counts towards the reader's limit.
        if (m_writeIndex - 2 >= kClassicReceivedLimit)
            m_failed = true; // a receiver would drop the frame
        Store(kClassicDle);
        Store(kClassicEtx);
        return !m_failed;
    }
    const uint32_t length = m_writeIndex - 5;
    if (length <= kNewerMaxData) {
        StoreAt(3, NewerHigh(length));
        StoreAt(4, NewerLow(length));
        m_sum += NewerHigh(length) + NewerLow(length);
    } else {
        m_failed = true; // a receiver would refuse the frame
    }
    const uint32_t checksum = m_sum & 0xFFF;
    Store(NewerHigh(checksum));
    Store(NewerLow(checksum));
    Store(kNewerDle);
    Store(kNewerEtx);
    return !m_failed;
}
