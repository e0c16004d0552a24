#include "Host/OLIXSvc/core/RefusalLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void CRefusalLog::Refuse(const char* format, ...)
{
    char line[sizeof m_last];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (std::strcmp(line, m_last) == 0) {
        ++m_repeats;
        return;
    }
    Flush();
    std::memcpy(m_last, line, sizeof m_last);
    CReporter::LogError("%s", m_last);
}

void CRefusalLog::Flush()
{
    if (m_repeats == 0)
        return;
    CReporter::LogError("%s (%u more times)", m_last, static_cast<unsigned>(m_repeats));
    m_repeats = 0;
}
