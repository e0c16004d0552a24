/*
 * Wraps the platform formatter to return a length: -1 when it reports failure, otherwise the
 * strlen of the terminated buffer.
 */
#include "Host/OLIXSvc/wire/TextFormat.h"

#include "Platform/Format.h"

#include <cstring>

int FormatTextV(char* buffer, size_t capacity, const char* format, va_list args)
{
    if (!plat::FormatTextV(buffer, capacity, format, args))
        return -1;
    return static_cast<int>(std::strlen(buffer));
}

int FormatText(char* buffer, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = FormatTextV(buffer, capacity, format, args);
    va_end(args);
    return written;
}
