// The module frame writer on CByteWriter. The frame start, the checksum halves and the closing
// 0x80 0x01 are stored as they stand; everything from the id to the payload enters the sum.
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ModuleFrame.h"

using namespace moduleframe;

void CByteWriter::BeginOLIXPacket(uint8_t id, uint8_t subId)
{
    StartFrame();
    m_frameBytes[0] = id;
    m_frameBytes[1] = subId;
    Store(kDle);
    Store(id); // no id in use is 0x80, so the id never needs doubling
    m_sum += id;
    const uint8_t subIdByte = LowHalf(subId);
    Store(subIdByte);
    m_sum += subIdByte;
    Store(0); // the two length bytes are filled in by EndOLIXPacket
    Store(0);
}

bool CByteWriter::EndOLIXPacket()
{
    const uint32_t payload = m_writeIndex - 5;
    const uint8_t lengthLow = LowHalf(payload);
    const uint8_t lengthHigh = HighHalf(payload);
    StoreAt(3, lengthLow);
    StoreAt(4, lengthHigh);
    const uint32_t checksum = (m_sum + lengthLow + lengthHigh) & 0xFFF;
    Store(LowHalf(checksum));
    Store(HighHalf(checksum));
    Store(kDle);
    Store(kEtx);
    // A payload longer than a reader accepts would go out with a wrong or refused length.
    return !m_failed && payload <= kMaxPayloadAsSent;
}
