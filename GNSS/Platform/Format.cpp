/*
 * Bounded formatting over vsnprintf; FormatText only gathers its variadic arguments and forwards
 * them to FormatTextV.
 */
#include "Platform/Format.h"

#include <cstdio>

namespace plat {

bool FormatTextV(char* buffer, size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0)
        return false;
    int length = std::vsnprintf(buffer, size, format, args);
    if (length < 0) {
        buffer[0] = '\0';
        return false;
    }
    // vsnprintf returns the full length it wanted: size 8 with text "12345678" gives 8, so false,
    // and the buffer keeps "1234567".
    return static_cast<size_t>(length) < size;
}

bool FormatText(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool whole = FormatTextV(buffer, size, format, args);
    va_end(args);
    return whole;
}

} // namespace plat
