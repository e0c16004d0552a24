/*
 * Reads the counter at construction and again for each query; elapsed seconds are the tick
 * difference divided by the ticks per second.
 */
#include "Host/OLIXSvc/core/ElapsedTimer.h"

#include "Platform/Clock.h"

CElapsedTimer::CElapsedTimer()
{
    uint64_t frequency = 0;
    // A zero frequency counts as no counter.
    if (plat::QueryPerformanceFrequency(frequency) && frequency != 0) {
        m_Valid = 1;
        m_Frequency = frequency;
        plat::QueryPerformanceCounter(m_StartCount);
    }
}

double CElapsedTimer::GetElapsedSeconds() const
{
    if (!m_Valid)
        return 0.0;
    uint64_t now = 0;
    plat::QueryPerformanceCounter(now);
    return static_cast<double>(now - m_StartCount) / static_cast<double>(m_Frequency);
}
