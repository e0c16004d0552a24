/*
 * Checks that FormatText always writes a terminated string, returns false when the output was cut,
 * and refuses a zero size or a null buffer.
 */
#include "Platform/Format.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Format, AlwaysTerminatesAndReportsCutting)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(plat::FormatText(buffer, sizeof buffer, "%s%d", "ab", 1234));
    EXPECT_STREQ(buffer, "ab1234");
    EXPECT_TRUE(plat::FormatText(buffer, sizeof buffer, "%07d", 1)); // exactly full
    EXPECT_STREQ(buffer, "0000001");
    // Eight digits need nine bytes with the terminator, so the eight-byte buffer keeps seven
    // digits and reports the cut.
    EXPECT_FALSE(plat::FormatText(buffer, sizeof buffer, "%08d", 1));
    EXPECT_STREQ(buffer, "0000000");
    EXPECT_FALSE(plat::FormatText(buffer, 0, "%s", "a"));
    EXPECT_FALSE(plat::FormatText(nullptr, 4, "%s", "a"));
}

} // namespace
