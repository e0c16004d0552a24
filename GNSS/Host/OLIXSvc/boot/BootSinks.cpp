#include "Host/OLIXSvc/boot/BootSinks.h"

#include "Platform/Format.h"
#include "Platform/Thread.h"

#include <algorithm>
#include <cstdarg>

void BootLog(const BootLogSink& sink, const char* format, ...)
{
    if (!sink)
        return;
    char text[2048];
    va_list args;
    va_start(args, format);
    (void)plat::FormatTextV(text, sizeof text, format, args); // a cut line is still worth logging
    va_end(args);
    sink(text);
}

bool BootStop::Sleep(uint32_t ms) const
{
    constexpr uint32_t kStep = 10;
    while (ms > 0 && !Requested()) {
        const uint32_t step = std::min(ms, kStep);
        plat::Sleep(step);
        ms -= step;
    }
    return !Requested();
}
