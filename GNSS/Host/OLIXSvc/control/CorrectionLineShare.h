#pragma once
// The share of the module line that forwarded corrections may take: half of what the line carries at
// the module port's configured speed and framing, so that the service's own commands never wait
// behind a client's corrections, however fast the client sends them. A block goes while the share is
// not overdrawn and is counted against it; the share refills with the steady clock and saves up one
// second's worth at most, so that a base station's epoch, sent once a second in one burst, passes
// whole while a flood passes no faster than the share (plus that one second). A block larger than the
// savings still goes once nothing is owed, so no block is too large ever to pass.
#include "Host/OLIXSvc/comms/PortEntry.h"

#include <cstdint>

class CCorrectionLineShare {
public:
    // The bytes a second that a line with these settings carries: each character takes a start bit,
    // its data bits, a parity bit unless there is none, and its stop bits.
    static double LineBytesPerSecond(const PortEntry& line);

    explicit CCorrectionLineShare(double lineBytesPerSecond);

    // Whether `bytes` of corrections may go to the module now; they are counted when they may.
    bool Take(uint32_t bytes);

private:
    double m_bytesPerSecond;
    double m_mostSaved;
    uint64_t m_lastNs = 0; // 0: never asked
    double m_saved;        // bytes; below zero while a large block is paid off
};
