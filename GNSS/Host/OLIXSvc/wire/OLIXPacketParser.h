#pragma once
// Reads module frames (DLE 0x80, ETX 0x01). A frame is delivered when its length field, its 12-bit
// checksum and its odd DLE count agree; failed frames are dropped with one log line each,
// too-short frames silently. At most 4096 wire bytes of one frame are held.
#include "Host/OLIXSvc/wire/DleFrameParser.h"

class OLIXPacketParser : public DleFrameParser {
public:
    OLIXPacketParser();

private:
    FrameResult EndFrame() override;
    void OnOverflow() override;
};
