/*
 * Table-driven check of plat::ParseProgramNumber. Each NumberCase gives a text, the largest value
 * allowed, whether parsing should succeed and what the output holds afterwards. The output starts
 * at 77 in every run, so a case expecting 77 shows that a refused text leaves it untouched.
 * PrintTo prints each case as its text and maximum in gtest's output.
 */
#include "Platform/ProgramOptions.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct NumberCase {
    const char* text;
    uint32_t max;
    bool parsed;
    uint32_t value; // what `value` holds afterwards; it starts as 77
};

void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << '"' << c.text << "\" up to " << c.max;
}

class ProgramNumber : public ::testing::TestWithParam<NumberCase> {};

// The whole text must be decimal, or hexadecimal after "0x" or "0X", and no greater than max;
// empty text, a bare "0x", trailing letters, signs and leading spaces are refused.
TEST_P(ProgramNumber, IsWholeDecimalOrHexadecimalWithinItsMaximum)
{
    const NumberCase& c = GetParam();
    uint32_t value = 77;
    EXPECT_EQ(plat::ParseProgramNumber(c.text, c.max, value), c.parsed) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProgramNumber,
    ::testing::Values(NumberCase{"0", 0xFF, true, 0}, NumberCase{"255", 0xFF, true, 255},
                      NumberCase{"0xff", 0xFF, true, 255}, NumberCase{"0XFF", 0xFF, true, 255},
                      NumberCase{"010", 0xFF, true, 10}, // decimal, never octal
                      NumberCase{"4294967295", UINT32_MAX, true, UINT32_MAX},
                      NumberCase{"0xFFFFFFFF", UINT32_MAX, true, UINT32_MAX},
                      NumberCase{"256", 0xFF, false, 77}, NumberCase{"0x100", 0xFF, false, 77},
                      NumberCase{"4294967296", UINT32_MAX, false, 77},
                      NumberCase{"18446744073709551616", UINT32_MAX, false, 77}, // past 64 bits
                      NumberCase{"", 0xFF, false, 77}, NumberCase{"0x", 0xFF, false, 77},
                      NumberCase{"12a", 0xFF, false, 77}, NumberCase{"-1", 0xFF, false, 77},
                      NumberCase{" 1", 0xFF, false, 77}, NumberCase{"+1", 0xFF, false, 77}));

} // namespace
