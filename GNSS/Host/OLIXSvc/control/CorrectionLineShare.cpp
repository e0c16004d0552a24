#include "Host/OLIXSvc/control/CorrectionLineShare.h"

#include "Platform/Clock.h"

#include <algorithm>

bool CCorrectionLineShare::Take(uint32_t bytes)
{
    const uint64_t now = plat::SteadyNanoseconds();
    if (m_lastNs != 0)
        m_saved = std::min(kMostSaved, m_saved + static_cast<double>(now - m_lastNs) * 1e-9 * kBytesPerSecond);
    m_lastNs = now;
    if (m_saved <= 0)
        return false;
    m_saved -= bytes;
    return true;
}
