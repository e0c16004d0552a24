#include "SampleCsv.h"

#include <gtest/gtest.h>

namespace olixcalib {
namespace {

TEST(SampleCsv, ReadsRowsAndSkipsHeaderCommentsAndBlankLines) {
    std::vector<std::vector<double>> rows;
    std::string error;
    // "3e2" must read as 300, and "x, y, z\r" is dropped as the header.
    ASSERT_TRUE(ParseCsv("x, y, z\r\n# note\n\n1, -2.5, 3e2\n4,5,6,0.25\n", 3, 4, rows, error));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<double>{1, -2.5, 300}));
    EXPECT_EQ(rows[1].size(), 4u);
}

TEST(SampleCsv, NamesTheFirstLineThatDoesNotFit) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"1,2,3\n1,2\n", "line 2"},         // too few fields
        {"1,2,3\n1,2,3,4,5\n", "line 2"},   // too many
        {"1,2,3\n1,,3\n", "line 2"},        // an empty field
        {"1,2,3\n1,2,3x\n", "line 2"},      // trailing garbage
        {"x,y,z\n1,2,nan\n", "line 2"},     // not a finite number
        {"1,2,3\nx,y,z\n", "line 2"},       // a header only comes first
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> rows;
        std::string error;
        EXPECT_FALSE(ParseCsv(c.text, 3, 4, rows, error)) << c.text;
        EXPECT_NE(error.find(c.line), std::string::npos) << error;
    }
}

} // namespace
} // namespace olixcalib
