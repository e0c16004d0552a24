/*
 * Formats into a caller's fixed buffer, returning the characters written, or -1 when the buffer is
 * missing, formatting fails or the text would not fit.
 */
#include "Host/OLIXSvc/comms/TextFormat.h"

#include <cstdio>

int FormatTextV(char* buffer, size_t capacity, const char* format, va_list args)
{
    if (!buffer || capacity == 0)
        return -1;
    const int needed = std::vsnprintf(buffer, capacity, format, args);
    if (needed < 0) {
        buffer[0] = '\0';
        return -1;
    }
    // E.g. capacity 8 with 10 characters needed gives -1.
    return static_cast<size_t>(needed) < capacity ? needed : -1;
}

int FormatText(char* buffer, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = FormatTextV(buffer, capacity, format, args);
    va_end(args);
    return written;
}
