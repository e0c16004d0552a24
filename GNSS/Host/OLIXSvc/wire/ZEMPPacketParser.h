#pragma once
// Reads client ZEMP frames in one of the two framings. Classic frames (DLE 0x10, ETX 0x03) carry
// no checks and are delivered whole: the first id byte is the record's id, further id bytes and
// an optional sum arrive as data. Newer frames (DLE 0x80, ETX 0x01) are delivered when their
// length, 12-bit checksum and odd DLE count agree; damaged ones are dropped and counted, for the
// port to log: a client's stream of bad frames must not write a line each.
#include "Host/OLIXSvc/wire/DleFrameParser.h"

class ZEMPPacketParser : public DleFrameParser {
public:
    explicit ZEMPPacketParser(bool newerFraming);

    // Frames dropped because they reached the byte limit (1024 classic, 8192 newer).
    uint32_t OverflowCount() const { return m_overflowCount; }
    uint32_t TakeRefusedCount() override;

private:
    FrameResult EndFrame() override;
    void OnOverflow() override;

    FrameResult EndClassicFrame();
    FrameResult EndNewerFrame();

    uint32_t m_overflowCount = 0;
    uint32_t m_refusedCount = 0; // damaged or oversized frames not yet taken
    const bool m_newerFraming;
};
