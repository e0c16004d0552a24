/*
 * Formats each refused request and matches it against the open bursts by port, id and reason. It
 * logs the line only when it opens a burst. Report later logs the count of each finished burst and
 * frees its slot. Once all sixteen slots hold open bursts, further kinds share the m_others burst.
 */
#include "Host/OLIXSvc/core/RefusalLog.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace {

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether two lines give one reason: they differ at most in their numbers (a length, a port, a
// satellite system), which a client may change from one request to the next.
bool SameReason(const char* a, const char* b)
{
    while (*a && *b) {
        // A run of digits on both sides is skipped whole, so "len 12" matches "len 1234". A digit
        // against a non-digit is compared as a plain character and fails.
        if (IsDigit(*a) && IsDigit(*b)) {
            while (IsDigit(*a))
                ++a;
            while (IsDigit(*b))
                ++b;
        } else if (*a++ != *b++) {
            return false;
        }
    }
    return *a == *b;
}

} // namespace

void CRefusalLog::Refuse(uint32_t port, uint32_t id, const char* format, ...)
{
    char line[ReportRecord::kTextCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(m_lock);
    // The first closed slot is remembered, but the search still runs to the end, because a
    // matching open burst may stand after it.
    Burst* free = nullptr;
    for (Burst& burst : m_bursts) {
        if (burst.open && burst.port == port && burst.id == id && SameReason(burst.line, line)) {
            burst.refusals.Add();
            return;
        }
        if (!burst.open && !free)
            free = &burst;
    }
    if (!free) {
        if (m_others.open)
            m_others.refusals.Add();
        else
            Open(m_others, port, id, "Client requests of further ports and ids refused");
        return;
    }
    Open(*free, port, id, line);
}

void CRefusalLog::Open(Burst& burst, uint32_t port, uint32_t id, const char* line)
{
    burst.open = true;
    burst.port = port;
    burst.id = id;
    std::snprintf(burst.line, sizeof burst.line, "%s", line);
    burst.refusals.Add();
    CReporter::LogError("%s", burst.line);
}

void CRefusalLog::Report(bool endedOnly)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto report = [endedOnly](Burst& burst) {
        if (!burst.open)
            return;
        const uint32_t count = endedOnly ? burst.refusals.TakeEnded() : burst.refusals.Take();
        if (count == 0)
            return; // still going
        // A count of 1 is only the line already logged when the burst opened, so it gets no count
        // line; either way the slot closes.
        if (count > 1)
            CReporter::LogError("%s (%u more times)", burst.line, static_cast<unsigned>(count - 1));
        burst.open = false;
    };
    for (Burst& burst : m_bursts)
        report(burst);
    report(m_others);
}
