/*
 * Rates correction traffic as a bucket refilled at half the line's byte rate, holding at most one
 * second's worth.
 */
#include "Host/OLIXSvc/control/CorrectionLineShare.h"

#include "Platform/Clock.h"

#include <algorithm>

double CCorrectionLineShare::LineBytesPerSecond(const PortEntry& line)
{
    // Frame bits are start, data, parity and stop; 115200 baud, 8 data bits, no parity, one stop
    // gives 10 bits, 11520 bytes/s.
    const uint32_t bits = 1 + DataBitsOf(line.dataBitsIndex) + (ParityCodeOf(line.parityIndex) != 0 ? 1 : 0)
        + (StopBitsCodeOf(line.stopBitsIndex) != 0 ? 2 : 1);
    return static_cast<double>(BaudRateOf(line.baudIndex)) / bits;
}

CCorrectionLineShare::CCorrectionLineShare(double lineBytesPerSecond)
    : m_bytesPerSecond(lineBytesPerSecond / 2), m_mostSaved(m_bytesPerSecond), m_saved(m_mostSaved)
{
}

bool CCorrectionLineShare::Take(uint32_t bytes)
{
    const uint64_t now = plat::SteadyNanoseconds();
    if (m_lastNs != 0)
        m_saved = std::min(m_mostSaved, m_saved + static_cast<double>(now - m_lastNs) * 1e-9 * m_bytesPerSecond);
    m_lastNs = now;
    // Any positive balance admits a whole packet, so the balance may go negative and refuse later
    // packets until refilled.
    if (m_saved <= 0)
        return false;
    m_saved -= bytes;
    return true;
}
