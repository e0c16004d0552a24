#pragma once
// Cuts an RTCM or CMR stream into blocks without looking inside: a block is handed over once it
// holds 128 bytes, or when a chunk arrives 0.1 s or more after the block was opened. A block takes
// the whole chunk that completes it (up to 6144 bytes); no byte is ever dropped or changed.
#include "Host/OLIXSvc/core/ElapsedTimer.h"
#include "Host/OLIXSvc/wire/PacketParser.h"

class CorrectionsParser : public PacketParser {
public:
    static constexpr uint32_t kBlockBytes = 128;
    static constexpr double kBlockSeconds = 0.1;

    CorrectionsParser();

    const OLIXRawPacket* ParseData(const uint8_t* bytes, uint32_t count, uint32_t* consumed) override;
    void Reset() override;

private:
    double Elapsed() const;

    OLIXRawPacket m_output;
    CElapsedTimer m_timer; // the parser's own stopwatch; reads 0.0 without a performance counter
    double m_blockStart = 0.0;
    bool m_blockInProgress = false;
};
