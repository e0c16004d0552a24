/*
 * Counts refusals with the time of the last one and hands the count out only after the quiet
 * interval has passed since that last refusal.
 */
#include "Host/OLIXSvc/core/RefusalBurst.h"

#include "Platform/Clock.h"
#include "Platform/Intervals.h"

void CRefusalBurst::Add(uint32_t count)
{
    m_count += count;
    m_lastNs = plat::SteadyNanoseconds();
}

uint32_t CRefusalBurst::TakeEnded()
{
    if (m_count == 0)
        return 0;
    const uint64_t quietNs = uint64_t{plat::IntervalMs("RequestBurstQuiet", 1000)} * 1'000'000;
    // For example, with the interval at 1000 ms and the last refusal 400 ms ago, the result is 0
    // and the count is kept.
    return plat::SteadyNanoseconds() - m_lastNs < quietNs ? 0 : Take();
}

uint32_t CRefusalBurst::Take()
{
    const uint32_t count = m_count;
    m_count = 0;
    return count;
}
