#pragma once
// A block of correction bytes (RTCM or CMR) from a client port, forwarded to the module.
#include "Host/OLIXSvc/wire/Packet.h"

class CCorrectionsPacket : public CPacket {
public:
    CCorrectionsPacket();

    // Copies the whole record; the payload length becomes the block's length.
    bool Parse(const OLIXRawPacket& raw) override;

    const OLIXRawPacket& GetRecord() const { return m_record; }
    // Three words that the ".dat" corrections record carries after the data; 0 from the parser.
    uint32_t GetFormat() const { return m_format; }
    uint32_t GetValue() const { return m_value; }
    uint32_t GetValue16() const { return m_value16; }

private:
    OLIXRawPacket m_record;
    uint32_t m_format = 0;
    uint32_t m_value = 0;
    uint32_t m_value16 = 0;
};
