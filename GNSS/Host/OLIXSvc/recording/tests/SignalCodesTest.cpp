// Wavelengths, band and signal type, and system codes of the module's signal codes, as tables.
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/recording/SignalCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace olixconv;

// Divided by a carrier frequency in hertz it gives the expected wavelength in metres.
constexpr double kC = 299792458.0;

// EXPECT_EQ compares doubles exactly, so each literal must be the very double GetWavelength
// returns; codes sharing a literal share one carrier, and channel 0 is passed throughout.
TEST(SignalCodes, WavelengthOfEveryCarrierIsTheDoubleOfCOverF)
{
    struct Case {
        uint8_t code;
        double metres;
    };
    const Case cases[] = {
        {3, 0.19029367279836487},  {4, 0.19029367279836487},  {5, 0.19029367279836487},
        {16, 0.19029367279836487}, {6, 0.24421021342456825},  {7, 0.24421021342456825},
        {9, 0.25482804879085386},  {17, 0.25482804879085386}, {18, 0.2483493695843067},
        {22, 0.2483493695843067},  {19, 0.251547000952345},   {21, 0.19203948631027648},
        {23, 0.2363324646044209},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetWavelength(c.code, 0), c.metres) << "code " << int(c.code);
}

TEST(SignalCodes, GlonassWavelengthFollowsTheFrequencyChannel)
{
    // Channels -7 to 6; the step per channel is 562500 Hz on the 1602000000 Hz base and 437500 Hz
    // on the 1246000000 Hz base, and both codes of each pair must agree.
    for (int k = -7; k <= 6; ++k) {
        const auto channel = static_cast<int8_t>(k);
        EXPECT_EQ(GetWavelength(11, channel), kC / (1602000000.0 + 562500.0 * k)) << "G1 channel " << k;
        EXPECT_EQ(GetWavelength(12, channel), kC / (1602000000.0 + 562500.0 * k)) << "G1 P channel " << k;
        EXPECT_EQ(GetWavelength(13, channel), kC / (1246000000.0 + 437500.0 * k)) << "G2 channel " << k;
        EXPECT_EQ(GetWavelength(14, channel), kC / (1246000000.0 + 437500.0 * k)) << "G2 P channel " << k;
    }
    // Spot check of the lowest channel: 562500 * 7 = 3937500, so the frequency is 1598062500 Hz.
    EXPECT_EQ(GetWavelength(11, -7), kC / (1602000000.0 - 3937500.0));
}

TEST(SignalCodes, CodeWithoutCarrierGivesZeroAndItsErrorLine)
{
    LogCapture log;
    // Each code here has no carrier: it must give 0.0 and write its own error line exactly once,
    // naming the code in decimal.
    for (int code : {0, 1, 2, 8, 10, 15, 20, 24, 25, 26, 255}) {
        EXPECT_EQ(GetWavelength(static_cast<uint8_t>(code), 0), 0.0) << code;
        EXPECT_EQ(log.Count("COLIXConv::GetWavelength() - Unsupported system (" + std::to_string(code) + ")!"), 1u)
            << code;
    }
    // A supported code adds no error line, so the total stays at the 11 codes listed above.
    GetWavelength(3, 0);
    EXPECT_EQ(log.CountContaining("Unsupported system"), 11u);
}

TEST(SignalCodes, MapSignalTypeTable)
{
    struct Case {
        uint8_t code;
        uint32_t flags;
        uint8_t attribute;
        bool ok;
        uint8_t band; // 0xEE: not stored
        uint8_t type; // 0xEE: not stored
    };
    constexpr uint8_t kNone = 0xEE;
    // Only code 6 has non-zero flags, where 0x02 and 0xFD give types 1 and 2.
    const Case cases[] = {
        {3, 0, 0, true, 0, 0},      {11, 0, 0xFF, true, 0, 0},  {6, 0x02, 0, true, 1, 1},
        {6, 0xFD, 0, true, 1, 2},   {7, 0, 6, true, 1, 5},      {7, 0, 2, true, 1, 3},
        {7, 0, 4, true, 1, 4},      {7, 0, 0, false, 1, kNone}, {7, 0, 0xF9, false, 1, kNone},
        {12, 0, 0, true, 0, 1},     {13, 0, 0, true, 1, 0},     {14, 0, 0, true, 1, 1},
        {15, 0, 6, true, 9, 32},    {15, 0, 2, true, 9, 34},    {15, 0, 4, true, 9, 33},
        {15, 0, 1, false, 9, kNone}, {16, 0, 6, true, 0, 20},   {16, 0, 2, true, 0, 22},
        {16, 0, 4, true, 0, 21},    {16, 0, 0x0E, true, 0, 23}, {16, 0, 0x0A, true, 0, 25},
        {16, 0, 0x0C, true, 0, 24}, {16, 0, 0x08, false, 0, kNone}, {17, 0, 6, true, 2, 11},
        {17, 0, 2, true, 2, 13},    {17, 0, 4, true, 2, 12},    {17, 0, 0, false, 2, kNone},
        {18, 0, 6, true, 3, 11},    {18, 0, 4, true, 3, 12},    {18, 0, 2, true, 3, 13},
        {19, 0, 0x10, true, 4, 17}, {19, 0, 0x16, true, 4, 17}, {19, 0, 6, true, 4, 14},
        {19, 0, 2, true, 4, 16},    {19, 0, 4, true, 4, 15},    {19, 0, 0, false, 4, kNone},
        {21, 0, 0, true, 6, 26},    {22, 0, 0, true, 3, 28},    {23, 0, 0, true, 7, 29},
        {24, 0, 0, true, 0, 30},    {25, 0, 0, true, 5, 31},
    };
    for (const Case& c : cases) {
        // 26 slots cover codes 0 to 25, the highest in the table; each case sets only its own
        // code's slot.
        uint8_t attributes[26] = {};
        attributes[c.code] = c.attribute;
        // Preset to kNone so an output left alone shows as 0xEE; band is checked even on failure,
        // where the table expects it set, while type is checked only on success.
        uint8_t band = kNone;
        uint8_t type = kNone;
        EXPECT_EQ(MapSignalType(c.code, c.flags, attributes, type, band), c.ok) << "code " << int(c.code);
        EXPECT_EQ(band, c.band) << "code " << int(c.code) << " attribute " << int(c.attribute);
        if (c.ok) {
            EXPECT_EQ(type, c.type) << "code " << int(c.code) << " attribute " << int(c.attribute);
        }
    }
}

TEST(SignalCodes, CodesWithoutMappingFail)
{
    uint8_t attributes[26];
    // Attribute 6 maps to a type for codes 7 and 15 to 19 in the table above, and every flag bit
    // is set, so a failure here comes from the code itself.
    for (uint8_t& a : attributes)
        a = 6;
    for (int code : {0, 1, 2, 4, 5, 8, 9, 10, 20, 26, 27, 200, 255}) {
        uint8_t band = 0;
        uint8_t type = 0;
        EXPECT_FALSE(MapSignalType(static_cast<uint8_t>(code), 0xFFFFFFFF, attributes, type, band)) << code;
    }
}

TEST(SignalCodes, SystemMaps)
{
    // Pairs of input and expected result; 255 marks an input with no mapping.
    const uint8_t signalSystems[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 7},
                                        {6, 255}, {7, 6}, {8, 8}, {9, 255}, {255, 255}};
    for (const auto& s : signalSystems)
        EXPECT_EQ(MapSignalSystem(s[0]), s[1]) << int(s[0]);
    // MapSystemCode takes an int, so -1 and 255 check both out-of-range sides and must give 255.
    const int clockCodes[][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 5}, {4, 255}, {-1, 255}, {255, 255}};
    for (const auto& c : clockCodes)
        EXPECT_EQ(MapSystemCode(c[0]), c[1]) << c[0];
}

} // namespace
