// The seconds field of a log line against printf's "%08.3f ", which it must match to the byte.
#include "Host/OLIXSvc/core/SecondsField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Printf(double seconds, size_t room = 64)
{
    char text[512];
    std::snprintf(text, room, "%08.3f ", seconds);
    return text;
}

std::string Field(double seconds, size_t room = 64)
{
    char text[512];
    const size_t length = FormatSecondsField(text, room, seconds);
    EXPECT_EQ(length, std::string(text).size()) << seconds;
    return text;
}

TEST(SecondsField, MatchesPrintfAtTheEdgesOfRounding)
{
    const double kCases[] = {
        0.0, 12.345, 0.0005, 0.0015, 0.0025, 1.0005, 2.0005, 0.9995, 9999.9995, 9999.9994999,
        0.0625, 0.1875, 1.0625, 2.5625, // exact ties: printf rounds them to the even millisecond
        0.001, 0.002, 0.003, 0.009, 0.999, 1.0, 59.999, 123456.789, 999999999.9995, 999999999.9994,
        std::nextafter(0.0625, 0.0), std::nextafter(0.0625, 1.0), std::nextafter(1.0005, 0.0),
        std::nextafter(1.0005, 2.0), 1e-300, std::numeric_limits<double>::denorm_min(),
        // outside the integer path: printf writes these itself
        -0.0, -1.5, 1e9, 1e15, 1e300, std::numeric_limits<double>::infinity(), std::nan(""),
    };
    for (double seconds : kCases)
        EXPECT_EQ(Field(seconds), Printf(seconds)) << std::hexfloat << seconds;
}

// Clock readings are counts of nanoseconds or of 100 ns ticks over a frequency; half-millisecond
// counts land on or next to a midpoint.
TEST(SecondsField, MatchesPrintfForClockReadings)
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<uint64_t> ms(0, 400'000'000'000ull);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t whole = ms(random);
        for (uint64_t ns : {whole * 1'000'000, whole * 1'000'000 + 500'000, whole * 1'000'000 + 499'999,
                            whole * 1'000'000 + 500'001, whole * 1'000'000 + random() % 1'000'000}) {
            const double fromNs = static_cast<double>(ns) / 1e9;
            const double fromTicks = static_cast<double>(ns / 100) / 1e7;
            ASSERT_EQ(Field(fromNs), Printf(fromNs)) << ns;
            ASSERT_EQ(Field(fromTicks), Printf(fromTicks)) << ns;
        }
    }
}

TEST(SecondsField, ShortRoomCutsAsPrintfDoes)
{
    for (size_t room : {1, 2, 5, 9, 10, 15, 16, 17}) {
        for (double seconds : {12.345, 999999999.9995, 1e300}) {
            EXPECT_EQ(Field(seconds, room), Printf(seconds, room)) << room << " " << seconds;
        }
    }
}

} // namespace
