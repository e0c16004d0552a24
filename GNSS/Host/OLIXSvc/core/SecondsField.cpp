#include "Host/OLIXSvc/core/SecondsField.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Beyond this, or below zero, or for a value that is not finite, printf writes the field.
constexpr double kFastLimit = 1e9;

// The seconds in whole milliseconds, rounded as printf rounds the exact value of the double: to
// the nearest, a tie to the even neighbour. The product by 1000 is rounded once, so its floor may be
// one too high just below a whole millisecond; the fused multiply-add measures the exact distance
// from the midpoint above that floor, whose sign decides in either case.
uint64_t RoundedMilliseconds(double seconds)
{
    const double below = std::floor(seconds * 1000.0);
    const double fromMidpoint = std::fma(seconds, 1000.0, -(below + 0.5));
    const auto whole = static_cast<uint64_t>(below);
    const bool up = fromMidpoint > 0.0 || (fromMidpoint == 0.0 && (whole & 1) != 0);
    return whole + (up ? 1 : 0);
}

} // namespace

size_t FormatSecondsField(char* out, size_t room, double seconds)
{
    if (room == 0)
        return 0;
    constexpr size_t kLongest = 16; // "1000000000.000 " (rounded up from below the limit) and the NUL
    if (!(seconds >= 0.0 && seconds < kFastLimit) || std::signbit(seconds) || room < kLongest) {
        const int written = std::snprintf(out, room, "%08.3f ", seconds);
        if (written < 0) {
            out[0] = '\0';
            return 0;
        }
        return static_cast<size_t>(written) < room ? static_cast<size_t>(written) : room - 1;
    }
    const uint64_t ms = RoundedMilliseconds(seconds);
    uint64_t whole = ms / 1000;
    char digits[12];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    size_t at = 0;
    for (size_t pad = count; pad < 4; ++pad)
        out[at++] = '0';
    while (count > 0)
        out[at++] = digits[--count];
    const auto fraction = static_cast<unsigned>(ms % 1000);
    out[at++] = '.';
    out[at++] = static_cast<char>('0' + fraction / 100);
    out[at++] = static_cast<char>('0' + fraction / 10 % 10);
    out[at++] = static_cast<char>('0' + fraction % 10);
    out[at++] = ' ';
    out[at] = '\0';
    return at;
}
