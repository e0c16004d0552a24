/*
 * Formats log text for an optional sink, and sleeps in short steps that give up early once the
 * caller's stop is requested.
 */
#include "Host/OLIXSvc/boot/BootSinks.h"

#include "Platform/Format.h"
#include "Platform/Thread.h"

#include <algorithm>
#include <cstdarg>

void BootLogV(const BootLogSink& sink, const char* format, va_list args)
{
    if (!sink)
        return;
    char text[2048];
    (void)plat::FormatTextV(text, sizeof text, format, args); // a cut line is still worth logging
    sink(text);
}

void BootLog(const BootLogSink& sink, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    BootLogV(sink, format, args);
    va_end(args);
}

bool BootStop::Sleep(uint32_t ms) const
{
    constexpr uint32_t kStep = 10;
    // Stop is checked between steps of at most 10 ms: 25 ms sleeps 10, 10 and 5, so a stop is seen
    // within about 10 ms.
    while (ms > 0 && !Requested()) {
        const uint32_t step = std::min(ms, kStep);
        plat::Sleep(step);
        ms -= step;
    }
    // Checked again after the loop, so a stop raised during the last step, or before a zero-length
    // sleep, still gives false.
    return !Requested();
}
