/*
 * Admit only counts a line that matches the last written one within the window. Any other line
 * takes the pending count and starts a new window.
 */
#include "Host/OLIXSvc/core/RepeatedErrors.h"

CRepeatedErrors::Verdict CRepeatedErrors::Admit(uint32_t level, std::string_view message, double seconds)
{
    if (level == m_level && message == m_last && seconds - m_windowStart < kWindowSeconds) {
        ++m_repeats;
        return Verdict{false, 0, 0, {}};
    }
    Verdict verdict = TakeRepeats();
    verdict.write = true;
    m_last.assign(message);
    m_level = level;
    m_windowStart = seconds;
    return verdict;
}

CRepeatedErrors::Verdict CRepeatedErrors::TakeRepeats()
{
    // The message is copied only when repeats are pending.
    Verdict verdict{false, m_repeats, m_level, m_repeats ? m_last : std::string()};
    m_repeats = 0;
    m_last.clear();
    m_level = 0;
    return verdict;
}
