#include "Host/OLIXSvc/module-protocol/SatelliteNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(SatelliteNames, FormatsEachSystemWithinItsRange)
{
    struct Case {
        uint32_t system, number;
        const char* name;
    };
    const Case cases[] = {
        {0, 1, "G01"}, {0, 32, "G32"}, {0, 33, "????"}, {1, 120, "S120"}, {1, 158, "S158"}, {1, 119, "????"},
        {2, 24, "R24"}, {3, 36, "E36"}, {4, 193, "Q193"}, {4, 197, "Q197"}, {5, 30, "C30"}, {6, 1, "????"},
        {0, 0, "????"}, {5, 0, "????"},
    };
    for (const Case& c : cases) {
        char name[8];
        // The 'x' prefill lets the last check show that the formatter zero-fills the buffer past
        // the name.
        std::memset(name, 'x', sizeof name);
        FormatSVName(c.system, c.number, name);
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_EQ(name[7], 0) << "zero-filled behind the name";
    }
    EXPECT_EQ(GetSystemLetter(2), 'R');
    EXPECT_EQ(GetSystemLetter(9), '?');
}

} // namespace
