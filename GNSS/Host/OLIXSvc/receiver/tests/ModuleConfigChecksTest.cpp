// The configuration checks: every rule at each of its limits and just beyond, values that are not
// numbers, the fields no rule touches, and a saved configuration with damaged fields that goes back
// to the module in range.
#include "ConfigFields.h"
#include "PayloadBytes.h"

#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/receiver/ModuleConfigRules.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using configtest::Field;
using configtest::Type;
using namespace payloadtest;

// Used as input and as expected value; SameValue counts two NaNs as equal.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One check: the value written into a field of a baseline record before ValidateConfig, and the
// value the field must hold after it.
struct Case {
    Field field;
    double input;
    double expected;
};

std::string Describe(const Case& c)
{
    return c.field.Name() + " = " + std::to_string(c.input);
}

// The value one step beyond `bound` in the field's type, in `direction` (+1 or -1).
double Beyond(Type type, double bound, int direction)
{
    const double away = direction * std::numeric_limits<double>::infinity();
    switch (type) {
    // The step is taken in float, so it is the next representable float. For example, Beyond(F32,
    // 60.0, +1) is 60 + 2^-18, about 60.0000038.
    case Type::F32: return std::nextafter(static_cast<float>(bound), static_cast<float>(away));
    case Type::F64: return std::nextafter(bound, away);
    // Integer fields step by one: Beyond(U8, 7, +1) is 8.
    default: return bound + direction;
    }
}

// F32, F64, I16 and I32 count as signed, so only they get cases at and below the lower limit.
bool Signed(Type type)
{
    return type != Type::U8 && type != Type::U16 && type != Type::U32;
}

// "below low or above high -> replacement" (an unsigned field only has the upper limit): both
// limits pass unchanged, one step beyond either is replaced, and so is a float that is no number.
void AddRange(std::vector<Case>& cases, Field f, double low, double high, double replacement)
{
    // For example, range(24, F32, 10, 60, 24) yields five cases: 60 stays 60, 60.0000038 becomes
    // 24, 10 stays 10, the float just below 10 becomes 24, and NaN becomes 24.
    cases.push_back({f, high, high});
    cases.push_back({f, Beyond(f.type, high, +1), replacement});
    if (Signed(f.type)) {
        cases.push_back({f, low, low});
        cases.push_back({f, Beyond(f.type, low, -1), replacement});
    }
    if (f.type == Type::F32 || f.type == Type::F64)
        cases.push_back({f, kNaN, replacement});
}

// "-> value": whatever the field held.
void AddAlways(std::vector<Case>& cases, Field f, double value)
{
    // Three inputs that all must become value. The third is NaN for F32 fields and 255 for integer
    // fields.
    for (double input : {0.0, 77.0, f.type == Type::F32 ? kNaN : 255.0})
        cases.push_back({f, input, value});
}

std::vector<Case> ConfigCases()
{
    std::vector<Case> cases;
    // Each lambda adds the cases of one rule for field number n. above is a U8 range with a lower
    // limit of 0, so it yields just two cases, at high and at high + 1.
    auto range = [&](unsigned n, Type t, double low, double high, double r) { AddRange(cases, {n, t}, low, high, r); };
    auto above = [&](unsigned n, double high, double r) { AddRange(cases, {n, Type::U8}, 0, high, r); };
    auto always = [&](unsigned n, Type t, double v) { AddAlways(cases, {n, t}, v); };

    // above(60, 7, 3): 7 is kept and 8 becomes 3.
    above(60, 7, 3);
    above(61, 5, 0);
    above(62, 5, 1);
    range(16, Type::F32, 0.0, 1.5707964, 0.08726646);
    range(24, Type::F32, 10.0, 60.0, 24.0);
    range(28, Type::F32, 0.0, 100.0, 99.0);
    range(32, Type::F32, 0.0, 100.0, 5.0);
    always(85, Type::U8, 0);
    always(87, Type::U8, 0);
    range(52, Type::U16, 0, 2048, 256);
    always(36, Type::F32, 5.0e-6);
    always(40, Type::F32, 0.98);
    above(63, 6, 1);
    above(64, 6, 0);
    above(65, 1, 1);
    always(66, Type::U8, 10);
    always(54, Type::U16, 500);
    always(67, Type::U8, 0);
    always(68, Type::U8, 1);
    above(69, 1, 0);
    above(70, 3, 1);
    always(71, Type::U8, 0);
    above(72, 20, 2);
    above(73, 20, 2);
    always(74, Type::U8, 1);
    always(75, Type::U8, 0);
    always(84, Type::U8, 1);
    above(76, 44, 44);
    range(96, Type::I32, 0, 1, 0);
    above(77, 2, 2);
    above(78, 5, 3);
    always(44, Type::F32, 8.0);
    always(80, Type::U8, 0);
    above(83, 1, 0);
    above(81, 1, 0);
    above(82, 4, 4);
    always(284, Type::U32, 0);
    // Fourteen I16 fields, 288 to 314 in steps of 2, each kept in 0 to 3600 and otherwise set to
    // 60.
    for (unsigned n = 288; n <= 314; n += 2)
        range(n, Type::I16, 0, 3600, 60);
    always(86, Type::U8, 0);
    always(56, Type::U16, 0);
    always(58, Type::U16, 500);
    above(88, 1, 1);
    range(8, Type::F64, 0.0, 100.0, 100.0);
    above(89, 60, 0);
    // Byte 103 lies inside the table bytes but has its own rule, which sets it to 1 whatever it
    // held.
    for (unsigned n = 100; n <= 281; ++n)
        if (n != 103)
            above(n, 32, 0);
    always(90, Type::U8, 0);
    always(91, Type::U8, 0);
    above(92, 1, 1);
    always(93, Type::U8, 16);
    always(94, Type::U8, 1);
    range(48, Type::F32, 0.0, 100.0, 5.15);
    above(317, 1, 1);
    above(318, 1, 1);
    above(319, 6, 0);
    always(336, Type::U8, 1);
    above(95, 1, 0);
    above(345, 1, 1);
    range(320, Type::F32, 0.0, 6.0, 2.0);
    for (unsigned n : {324u, 328u, 332u})
        range(n, Type::F32, 0.0, 6.0, 1.0);
    always(103, Type::U8, 1);

    // Beyond the limits by more than a step: far out, a negative u16 (read unsigned), infinity.
    cases.push_back({{28, Type::F32}, 150.0, 99.0});
    // Out by far more than one step: -0.1 is well below 0, and gets the same replacement as the
    // value just below.
    cases.push_back({{16, Type::F32}, -0.1, 0.08726646});
    // -1 stored in a U16 reads back as 65535, which is above 2048, so it becomes 256.
    cases.push_back({{52, Type::U16}, -1, 256});
    // The lowest I32 is below the lower limit 0, so it becomes 0.
    cases.push_back({{96, Type::I32}, -2147483648.0, 0});
    cases.push_back({{8, Type::F64}, std::numeric_limits<double>::infinity(), 100.0});
    // The largest U8 is also out of range and gets the replacement 3.
    cases.push_back({{60, Type::U8}, 255, 3});
    // No rule reads these: they go to the module as they are.
    for (double input : {0.0, 1.0, kNaN})
        cases.push_back({{20, Type::F32}, input, input});
    // Fields with no rule keep any value, including NaN and bytes outside every other rule's
    // range.
    cases.push_back({{79, Type::U8}, 0xEE, 0xEE});
    cases.push_back({{0, Type::U32}, 0x8EB103, 0x8EB103});
    return cases;
}

// Each test gets its own temporary data root and packet pool.
class ModuleConfigChecksTest : public testing::Test {
protected:
    olixtest::TempDataRoot root;
    COLIXPacketPool pool;

    // A configuration that passes every check: the default, checked once.
    ConfigRecord Baseline()
    {
        // Default settings, over the fixture's pool. The checks run once so the baseline already
        // holds every change they make. The record is copied out before Release gives the packet
        // back to the pool.
        CConfigPacket* packet = CModuleConfigDefaults(pool, {}).MakeDefaultConfig();
        ValidateConfig(*packet);
        ConfigRecord baseline;
        std::memcpy(&baseline, &packet->GetRecord(), sizeof baseline);
        packet->Release();
        return baseline;
    }
};

bool SameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

TEST_F(ModuleConfigChecksTest, EveryRuleAtItsLimitsAndJustBeyondChangesOnlyItsField)
{
    const ConfigRecord baseline = Baseline();
    // A fresh packet per case, filled from the baseline, so no case sees another case's change.
    for (const Case& c : ConfigCases()) {
        CConfigPacket packet;
        std::memcpy(&packet.GetRecord(), &baseline, sizeof baseline);
        c.field.Set(packet.GetRecord(), c.input);
        ValidateConfig(packet);

        // The baseline with only this case's field set to its expected value. The memcmp below
        // then proves that no other byte moved.
        ConfigRecord expected;
        std::memcpy(&expected, &baseline, sizeof baseline);
        c.field.Set(expected, c.expected);
        // The field itself is compared first, NaN-aware, for a readable failure. The memcmp
        // catches changes to anything else.
        EXPECT_TRUE(SameValue(c.field.Get(packet.GetRecord()), c.field.Get(expected)))
            << Describe(c) << " became " << c.field.Get(packet.GetRecord()) << ", not " << c.expected;
        EXPECT_EQ(std::memcmp(&packet.GetRecord(), &expected, sizeof expected), 0)
            << Describe(c) << ": another field changed too";
    }
}

TEST_F(ModuleConfigChecksTest, ADamagedSavedConfigurationGoesBackToTheModuleInRange)
{
    // A saved "Cfg" whose fields were damaged: masks out of range or no number, an age limit one
    // second too long, a table cell above 32, word settings with high values.
    PayloadBytes p;
    // Among the bytes 60 to 90, the first is 8, one above the limit 7 of its rule, so positionMode
    // comes back 3.
    p.u32(0);
    for (int n = 60; n <= 90; ++n)
        p.u8(n == 60 ? 8 : 0);
    p.u8(0).u8(0).u8(0).u8(200).u8(2); // bytes 93 to 95, word A, two table entries
    // Triples of row, column and value: cell (0, 3) holds 33, above the limit, and cell (3, 0)
    // holds 32, at it.
    p.u8(0).u8(3).u8(33).u8(3).u8(0).u8(32);
    p.f64(-1.0).u8(9).i16(4000).i16(0).i16(0).i16(0).i16(3601).i16(3600).u8(0).u8(0).u8(0).u8(7).u8(0);
    // -0.1, 0 (below the lower limit 10 of its rule), NaN and 150. Each is out of its rule's range
    // and comes back as that rule's replacement: 0.08726646, 24, 99 and 5.
    p.f32(-0.1f).f32(0).f32(std::numeric_limits<float>::quiet_NaN()).f32(150.0f);
    for (int i = 0; i < 5; ++i)
        p.f32(0);
    // 7 is above 6 and becomes 2.0; -1 becomes 1.0; 6.0 is at the limit and stays; infinity
    // becomes 1.0.
    p.f32(7.0f).f32(-1.0f).f32(6.0f).f32(std::numeric_limits<float>::infinity()).u8(2);
    CConfigPacket saved;
    ASSERT_TRUE(ParsePayload(saved, 1, p.bytes()));

    // Checked, encoded, then parsed again. The expectations below are therefore on what the module
    // receives, not on the record in memory.
    ValidateConfig(saved);
    const Encoded sent = EncodePacket(saved);
    ASSERT_TRUE(sent.ok);
    CConfigPacket module;
    ASSERT_TRUE(ParsePayload(module, 1, sent.payload));
    const ConfigRecord& c = module.GetRecord();
    EXPECT_EQ(c.positionMode, 3);
    EXPECT_EQ(c.wordSettingA, 0u);
    EXPECT_EQ(c.Byte<103>(), 1) << "cell (0, 3) above 32 is cleared, then byte 103 is always 1";
    EXPECT_EQ(c.Byte<178>(), 32) << "cell (3, 0) at the limit stays";
    EXPECT_EQ(c.doubleSetting, 100.0);
    EXPECT_EQ(c.wordSettingB, 0u);
    EXPECT_EQ(c.shortSettings[0], 256);
    EXPECT_EQ(c.correctionAgeLimits[0], 60);
    EXPECT_EQ(c.correctionAgeLimits[7], 3600);
    EXPECT_EQ(c.Byte<319>(), 0);
    EXPECT_EQ(c.elevationMask, 0.08726646f);
    EXPECT_EQ(c.signalMask, 24.0f);
    EXPECT_EQ(c.pdopMask, 99.0f);
    EXPECT_EQ(c.floatSettings9to12[0], 2.0f);
    EXPECT_EQ(c.floatSettings9to12[1], 1.0f);
    EXPECT_EQ(c.floatSettings9to12[2], 6.0f);
    EXPECT_EQ(c.floatSettings9to12[3], 1.0f);
    EXPECT_EQ(c.byte345, 1);
    // Set by the checks themselves, as for every configuration they pass.
    EXPECT_EQ(c.byte336, 1);
}

struct ByteCase {
    uint8_t input;
    uint8_t expected;
};

TEST(DGPSConfigCheck, SourceKeepsItsFourValuesAndAnyOtherBecomesZero)
{
    // Only 0, 3, 4 and 255 survive; every other value, 2 included, becomes 0.
    const ByteCase cases[] = {{0, 0}, {3, 3}, {4, 4}, {255, 255}, {1, 0}, {2, 0}, {5, 0}, {254, 0}};
    for (const ByteCase& c : cases) {
        CDGPSConfigPacket dgps;
        dgps.GetRecord().source = c.input;
        ValidateDGPSConfig(dgps, nullptr);
        EXPECT_EQ(dgps.GetRecord().source, c.expected) << "source " << int(c.input);
    }
}

TEST(DGPSConfigCheck, EverySbasByteAboveFourInItsLowSevenBitsBecomesThreeAndAllGainBitSeven)
{
    // The low seven bits are compared with 4. For example, 0x85 has 5, so it becomes 3, then bit 7
    // is added: 0x83. 0x84 has 4 and stays 0x84.
    const ByteCase cases[] = {{0, 0x80}, {4, 0x84}, {5, 0x83}, {0x7F, 0x83}, {0x84, 0x84}, {0x85, 0x83}, {0xFF, 0x83}};
    for (const ByteCase& c : cases) {
        CDGPSConfigPacket dgps;
        DGPSConfigRecord& d = dgps.GetRecord();
        std::memset(&d, 0x42, sizeof d); // the other fields hold values no rule touches
        d.source = 4;
        std::memset(d.sbasSatellites, c.input, sizeof d.sbasSatellites);
        DGPSConfigRecord expected;
        std::memcpy(&expected, &d, sizeof d);
        std::memset(expected.sbasSatellites, c.expected, sizeof expected.sbasSatellites);
        ValidateDGPSConfig(dgps, nullptr);
        EXPECT_EQ(std::memcmp(&d, &expected, sizeof d), 0) << "input " << int(c.input);
    }
}

TEST(DGPSConfigCheck, MarksTheStoredConfigurationAndSendsSourceTwoAsZero)
{
    CConfigPacket stored;
    CDGPSConfigPacket dgps;
    dgps.GetRecord().source = 2;
    // The stored configuration gets byte336 set to 1. The source 2 is cleared to 0 by the rule
    // above before encoding.
    ValidateDGPSConfig(dgps, &stored);
    EXPECT_EQ(stored.GetRecord().byte336, 1);
    const Encoded sent = EncodePacket(dgps);
    ASSERT_TRUE(sent.ok);
    ASSERT_EQ(sent.payload.size(), 50u);
    EXPECT_EQ(sent.payload[6], 0) << "the source byte as sent";
}

TEST(FeatureConfigCheck, SwitchBytesAboveOne)
{
    struct Row {
        uint8_t input, barometer, egps;
    };
    // The two switches differ above 1: barometerSwitch becomes 1, while egpsSwitch becomes 0.
    const Row rows[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 0}, {255, 1, 0}};
    for (const Row& r : rows) {
        CFeatureConfigPacket features;
        features.GetRecord().barometerSwitch = r.input;
        features.GetRecord().egpsSwitch = r.input;
        ValidateFeatureConfig(features);
        EXPECT_EQ(features.GetRecord().barometerSwitch, r.barometer) << int(r.input);
        EXPECT_EQ(features.GetRecord().egpsSwitch, r.egps) << int(r.input);
    }
}

TEST(SVMaskCheck, SystemByteAboveSevenBecomesZero)
{
    // 7 is the last value kept.
    const ByteCase cases[] = {{0, 0}, {5, 5}, {7, 7}, {8, 0}, {255, 0}};
    for (const ByteCase& c : cases) {
        CSVMaskPacket mask;
        mask.GetRecord().system = c.input;
        ValidateSVMask(mask, 0);
        EXPECT_EQ(mask.GetRecord().system, c.expected) << int(c.input);
    }
}

TEST(SVMaskCheck, CountIsTheSystemsOwnAndSystemsBeyondTheTableLeaveIt)
{
    struct Row {
        uint32_t system;
        uint8_t count;
    };
    // count starts at 17. Systems 0 to 5 overwrite it with their own count, while 6, 7 and larger
    // values leave it as it was.
    const Row rows[] = {{0, 32}, {1, 39}, {2, 24}, {3, 36}, {4, 5}, {5, 30}, {6, 17}, {7, 17}, {200, 17}, {0xFFFFFFFF, 17}};
    for (const Row& r : rows) {
        CSVMaskPacket mask;
        mask.GetRecord().count = 17;
        ValidateSVMask(mask, r.system);
        EXPECT_EQ(mask.GetRecord().count, r.count) << "system " << r.system;
    }
}

TEST(SVMaskCheck, EnableBytesAboveTheirLimitAreMaskedAllThirtyNine)
{
    struct Row {
        uint32_t system;
        uint8_t input;
        uint8_t expected;
    };
    // Each system has its own limit for the enable bytes. System 0 keeps 2 but clears 3. System 1
    // keeps 3, and keeps bytes with bit 7 set whose low part is at most 3 (0x80, 0x83), but clears
    // 0x84. Every byte of the array is checked.
    const Row rows[] = {{0, 2, 2}, {0, 3, 0}, {0, 0x83, 0}, {0, 255, 0}, {3, 1, 1}, {6, 3, 0}, {1, 3, 3},
        {1, 4, 0}, {1, 0x80, 0x80}, {1, 0x83, 0x83}, {1, 0x84, 0}, {1, 0xFF, 0}};
    for (const Row& r : rows) {
        CSVMaskPacket mask;
        SVMaskRecord& m = mask.GetRecord();
        std::memset(m.masks, r.input, sizeof m.masks);
        ValidateSVMask(mask, r.system);
        for (int i = 0; i < SVMaskRecord::kMaxMasks; ++i)
            EXPECT_EQ(m.masks[i], r.expected) << "system " << r.system << ", input " << int(r.input) << ", byte " << i;
    }
}

TEST(SVMaskCheck, AGpsEnableByteThreeIsSentAsZero)
{
    CSVMaskPacket mask;
    SVMaskRecord& m = mask.GetRecord();
    // On system 0 the checks clear 3 to 0, as in the table above, while the neighbouring 1 is
    // kept.
    m.masks[4] = 3;
    m.masks[5] = 1;
    ValidateSVMask(mask, 0);
    const Encoded sent = EncodePacket(mask);
    ASSERT_TRUE(sent.ok);
    // Two head bytes, then the 32 enable bytes of system 0. Byte 1 carries that count.
    ASSERT_EQ(sent.payload.size(), 2u + 32u);
    EXPECT_EQ(sent.payload[1], 32);
    EXPECT_EQ(sent.payload[2 + 4], 0);
    EXPECT_EQ(sent.payload[2 + 5], 1);
}

} // namespace
