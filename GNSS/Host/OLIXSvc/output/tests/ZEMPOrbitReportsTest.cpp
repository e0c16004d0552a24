// Almanac and ephemeris reports: every form read back field by field by the independent decoder
// in the order of the report tables, from records whose fields all differ, so that a field taken
// from the wrong place or sent in the wrong order shows.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "ZEMPAlmanacRecord.h"
#include "ZEMPReportDecoder.h"
#include "ZEMPReportPayload.h"
#include "ZEMPReportsAlone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using zempcheck::Bytes;
using zempcheck::FieldReader;

// Multiplying by this divides by π, so the scaled expected orbit values below are record values
// divided by π, computed in double.
constexpr double kPerPi = 0.3183098861837907;

// Returns the float's bit pattern unchanged, for record fields that hold a float as a raw 32-bit
// word; memcpy avoids reading the float through an integer pointer.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The orbit values as both Keplerian ephemeris forms send them.
void ExpectOrbit(FieldReader& r, const OrbitPart& o)
{
    // The fifteen expected doubles interleave d[0]..d[8] with s[3]..s[8]. d[2], d[3], s[3] and
    // s[8] go out unscaled and the rest are divided by π, with singles widened to double first.
    // s[0]..s[2] and d[9]..d[13] are not part of this run.
    const double* d = o.doubles;
    const float* s = o.singles;
    const double expected[] = {s[3], d[0] * kPerPi, d[1] * kPerPi, s[4] * kPerPi, d[2], s[5] * kPerPi, d[3],
                               s[6] * kPerPi, d[4] * kPerPi, s[7] * kPerPi, d[5] * kPerPi, s[8], d[6] * kPerPi,
                               d[7] * kPerPi, d[8] * kPerPi};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(r.F64(), expected[i]) << "orbit value " << i;
}

// An SBAS almanac or ephemeris form: head, doubles, value, word and two bytes.
template <size_t N>
void ExpectSbasForm(const Bytes& payload, uint8_t type, uint8_t satellite, const double (&values)[N], uint32_t value,
                    uint16_t word, const Bytes& lastBytes)
{
    // Four head bytes, then N doubles, a 4-byte value, a 2-byte word and two bytes; N = 6 gives 4
    // + 48 + 8 = 60, and N = 11 gives 100.
    ASSERT_EQ(payload.size(), 4 + N * 8 + 8);
    FieldReader r(payload);
    // Head bytes are 2, the form's type, the satellite and the body length N * 8 + 8, which is the
    // payload size less the head (56 for N = 6).
    for (uint8_t byte : {uint8_t(2), type, satellite, uint8_t(N * 8 + 8)})
        EXPECT_EQ(r.U8(), byte);
    for (double expected : values)
        EXPECT_EQ(r.F64(), expected);
    EXPECT_EQ(r.U32(), value);
    EXPECT_EQ(r.U16(), word);
    EXPECT_EQ(r.Take(2), lastBytes);
}

void FillOrbit(OrbitPart& o, double base)
{
    // Doubles step by 0.25 from base and singles by 1 from base + 10, so no two fields share a
    // value; with base 0.5 the doubles run 0.5 to 3.75 and the singles 10.5 to 18.5.
    for (int i = 0; i < 14; ++i)
        o.doubles[i] = base + 0.25 * i;
    for (int i = 0; i < 9; ++i)
        o.singles[i] = static_cast<float>(base) + 10.0f + i;
}

class ZEMPOrbitReportsTest : public testing::Test {
protected:
    // Runs before each test, and again inside EphemerisStatusConditionsFailToTheEmptyBlock to
    // restore the records after a case spoils them; it leaves the framing chosen on reports
    // untouched.
    void SetUp() override
    {
        KeplerAlmanac& k = almanac.kepler;
        almanac.satelliteNumber = 7;
        almanac.systemIndex = 5;
        FillKeplerOrbit(k);
        k.almanacTimeValue = 61500.0f;
        k.value72 = -5;
        k.byte74 = 0x74;
        k.health = 0x1234;
        k.galileoByte85 = 0x85;

        nav.satelliteNumber = 9;
        GpsEphemeris& g = nav.gps;
        g.timeValue = 345600.0f;
        g.clockValue6 = 1.5e-5f;
        // Held as a raw word; EphemerisTypeAndFlagsBySystem swaps in other values to drive the
        // flags word of the BeiDou form.
        g.clockValue10 = Bits(3.5e-9f);
        // The fraction checks that the report truncates this time to 352800 rather than rounding
        // it.
        g.clockTime14 = 352800.9f;
        g.clockValue18 = 2e-12f;
        g.clockValue22 = -3e-9f;
        g.clockValue26 = 4.5f;
        g.clockValue30 = Bits(7.25f);
        g.clockWord34 = 0x3434;
        g.clockWord36 = 0x3636;
        const uint8_t clockBytes[] = {0x03, 0x01, 0x0B, 0x2A};
        std::memcpy(g.clockBytes38, clockBytes, 4);
        FillOrbit(g.orbit, 0.5);
        // Overrides the filled single with a whole time, which the ephemeris form sends as a
        // 32-bit integer rather than among the orbit doubles.
        g.orbit.singles[2] = 356400.0f;
        g.orbit.perSatelliteWord = 0x01C5;
        g.orbit.byte = 1;
        g.ephemerisSatellite = 19;
        // Ends up as the seventh head byte of the Kepler ephemeris form.
        g.bytes194[1] = 0x42;
    }
    Bytes Report58(OLIXPacketOut* packet) { return ReportPayload(packet, 0x58, 1); }

    ZEMPReportsAlone reports;
    // Value-initialised, so every field a test does not set is zero.
    AlmanacRecord almanac{};
    NavRecord nav{};
};

TEST_F(ZEMPOrbitReportsTest, KeplerAlmanacFormByDataType)
{
    // Pairs of asked and sent data type: 2 goes out as 20, and the others go out as asked.
    const std::pair<uint8_t, uint8_t> types[] = {{2, 20}, {20, 20}, {9, 9}, {14, 14}, {18, 18}};
    // Both framings must give the same payload bytes for this report.
    for (bool newer : {false, true}) {
        reports.SetNewerFraming(newer);
        for (const auto& [asked, sent] : types) {
            const Bytes payload = Report58(reports->GenSatDataAlmanac_0x58(asked, almanac));
            // 8 head bytes, a word, a signed word, 12 doubles and a final byte: 8 + 2 + 2 + 96 + 1
            // = 109, of which 105 follow the first four.
            ASSERT_EQ(payload.size(), 109u) << int(asked);
            FieldReader r(payload);
            const KeplerAlmanac& k = almanac.kepler;
            const uint8_t head[] = {2, sent, 7, 105, 7, 7 /* BeiDou's record system code */, 3, 0x74};
            for (uint8_t byte : head)
                EXPECT_EQ(r.U8(), byte) << int(asked);
            EXPECT_EQ(r.U16(), 0x1234);
            EXPECT_EQ(r.S16(), -5);
            // Each value is a float widened to double, so equality is exact; the first is
            // almanacTimeValue, and the last is zero here.
            const float values[] = {61500.0f, k.referenceTime, k.eccentricity, k.inclination, k.rateOfRightAscension,
                                    k.sqrtSemiMajorAxis, k.rightAscension, k.argumentOfPerigee, k.meanAnomaly,
                                    k.clockBias, k.clockDrift, 0.0f};
            for (float value : values)
                EXPECT_EQ(r.F64(), double(value)) << int(asked);
            EXPECT_EQ(r.U8(), 0x85);
        }
    }
}

TEST_F(ZEMPOrbitReportsTest, NegativeAlmanacTimeGivesMinusOneAndZeros)
{
    // Both -1 and -0.5 count as negative: the time goes out as -1.0, and the 89 bytes after it
    // (109 - 12 - 8) are all zero.
    for (float time : {-1.0f, -0.5f}) {
        almanac.kepler.almanacTimeValue = time;
        const Bytes payload = Report58(reports->GenSatDataAlmanac_0x58(20, almanac));
        ASSERT_EQ(payload.size(), 109u);
        FieldReader r(payload);
        // Skip the 8 head bytes, the word and the signed word to reach the time.
        r.Take(12);
        EXPECT_EQ(r.F64(), -1.0);
        EXPECT_EQ(r.Take(89), Bytes(89, 0));
    }
    almanac.kepler.almanacTimeValue = 0.0f; // not negative: the values are sent
    const Bytes payload = Report58(reports->GenSatDataAlmanac_0x58(20, almanac));
    FieldReader r(payload);
    r.Take(12);
    EXPECT_EQ(r.F64(), 0.0);
    EXPECT_EQ(r.F64(), double(almanac.kepler.referenceTime));
}

TEST_F(ZEMPOrbitReportsTest, GlonassAndSbasAlmanacFormsAndUnknownType)
{
    GlonassAlmanac& gl = almanac.glonass;
    gl = {{}, 0x6666, 0x68, 0x69, 0x70, -3};
    for (int i = 0; i < 8; ++i)
        gl.values2[i] = -1.5 * (i + 1);
    SbasAlmanac& sb = almanac.sbas;
    for (int i = 0; i < 6; ++i)
        sb.values2[i] = 1e3 * (i + 1);
    sb.value50 = 0x50505050;
    sb.word54 = 0x5454;
    sb.byte56 = 0x56;
    sb.byte57 = 0x57;

    // Type 7 picks the GLONASS form: 4 head bytes, 8 doubles, a word and 4 bytes, 74 in all with
    // 70 after the head.
    const Bytes payload = Report58(reports->GenSatDataAlmanac_0x58(7, almanac));
    ASSERT_EQ(payload.size(), 74u);
    FieldReader g(payload);
    for (uint8_t byte : {2, 7, 7, 70})
        EXPECT_EQ(g.U8(), byte);
    for (double value : gl.values2)
        EXPECT_EQ(g.F64(), value);
    EXPECT_EQ(g.U16(), 0x6666);
    // The signed -3 goes out as its two's-complement byte 0xFD.
    EXPECT_EQ(g.Take(4), (Bytes{0x68, 0x69, 0x70, 0xFD}));

    ExpectSbasForm(Report58(reports->GenSatDataAlmanac_0x58(12, almanac)), 12, 7, sb.values2, 0x50505050, 0x5454,
                   {0x56, 0x57}); // 60 bytes

    // Each of these types lies outside the known forms and yields a payload of just the leading 2.
    for (uint8_t type : {0, 1, 3, 8, 21, 255})
        EXPECT_EQ(Report58(reports->GenSatDataAlmanac_0x58(type, almanac)), Bytes{2}) << int(type);
}

TEST_F(ZEMPOrbitReportsTest, KeplerEphemerisFormFollowsTheOrbitRecord)
{
    for (bool newer : {false, true}) {
        reports.SetNewerFraming(newer);
        const Bytes payload = Report58(reports->GenSatDataEphemeris_0x58(0, nav));
        // 7 head bytes, three words, three 32-bit times, 4 doubles, 15 orbit doubles and a flags
        // word: 7 + 6 + 12 + 32 + 120 + 4 = 181, with 177 after the first four.
        ASSERT_EQ(payload.size(), 181u);
        FieldReader r(payload);
        const GpsEphemeris& g = nav.gps;
        for (uint8_t byte : {2, 21, 9, 177, 19, 0, 0x42})
            EXPECT_EQ(r.U8(), byte);
        EXPECT_EQ(r.U16(), 0x3434);
        EXPECT_EQ(r.U16(), 0x3636);
        EXPECT_EQ(r.U16(), 0x01C5);
        // The three times go out as integers: timeValue, clockTime14 with its fraction dropped,
        // and orbit.singles[2].
        EXPECT_EQ(r.U32(), 345600u);
        EXPECT_EQ(r.U32(), 352800u) << "truncated";
        EXPECT_EQ(r.U32(), 356400u);
        // clockValue10 and clockValue30, held as raw words, are not among these widened clock
        // values.
        for (float value : {g.clockValue6, g.clockValue18, g.clockValue22, g.clockValue26})
            EXPECT_EQ(r.F64(), double(value));
        ExpectOrbit(r, g.orbit);
        EXPECT_EQ(r.U32(), 24231u) << "flags from the clock bytes and the orbit byte";
        EXPECT_EQ(r.Left(), 0u);
    }
}

TEST_F(ZEMPOrbitReportsTest, EphemerisTypeAndFlagsBySystem)
{
    // Each case gives the system index, the type asked, the type expected in byte 1, the BeiDou
    // value stored as raw bits, and the flags word expected at the end.
    struct Case {
        uint8_t system, asked, sent;
        float beiDouValue;
        uint32_t flags;
    } cases[] = {
        {0, 0, 21, 3.5e-9f, 24231},
        {0, 6, 21, 3.5e-9f, 24231},
        {4, 0, 10, 3.5e-9f, 24231 + 0x10000},
        {5, 0, 19, 3.5e-9f, 2316961},   // code 35
        {5, 19, 19, -3.5e-9f, 64838305}, // -35: code 989, its ten bits in two's complement
        {5, 0, 19, 1e25f, 23201},       // a product beyond every integer type: code 0
        {5, 0, 19, 1e30f, 23201},       // a product beyond single precision: code 0
        {2, 21, 21, 3.5e-9f, 0},        // a GLONASS packet under the GPS type
    };
    for (const Case& c : cases) {
        nav.systemIndex = c.system;
        nav.gps.clockValue10 = Bits(c.beiDouValue);
        const Bytes payload = Report58(reports->GenSatDataEphemeris_0x58(c.asked, nav));
        ASSERT_EQ(payload.size(), 181u) << int(c.system) << " " << int(c.asked);
        EXPECT_EQ(payload[1], c.sent);
        FieldReader r(payload);
        // Skip to the flags word, which is the last 4 of the 181 bytes.
        r.Take(177);
        EXPECT_EQ(r.U32(), c.flags) << int(c.system) << " " << int(c.asked);
    }
    // System index 6 has no ephemeris form, and under GPS the types tried below are refused; both
    // give just the leading 2.
    nav.systemIndex = 6;
    EXPECT_EQ(Report58(reports->GenSatDataEphemeris_0x58(0, nav)), Bytes{2});
    nav.systemIndex = 0;
    for (uint8_t type : {1, 7, 12, 20, 255})
        EXPECT_EQ(Report58(reports->GenSatDataEphemeris_0x58(type, nav)), Bytes{2}) << int(type);
}

TEST_F(ZEMPOrbitReportsTest, SbasAndGlonassEphemerisForms)
{
    SbasEphemeris& sb = nav.sbas;
    for (int i = 0; i < 11; ++i)
        sb.values2[i] = 100.5 * (i + 1);
    sb.value90 = 0x90909090;
    sb.word94 = 0x9494;
    sb.byte96 = 0x96;
    sb.byte97 = 0x97;
    // System index 1 picks the SBAS form with type 13: 11 doubles give 4 + 88 + 8 = 100 bytes.
    nav.systemIndex = 1;
    ExpectSbasForm(Report58(reports->GenSatDataEphemeris_0x58(0, nav)), 13, 9, sb.values2, 0x90909090, 0x9494,
                   {0x96, 0x97}); // 100 bytes

    GlonassEphemeris& gl = nav.glonass;
    for (int i = 0; i < 14; ++i)
        gl.values2[i] = -20.25 * (i + 1);
    for (uint32_t i = 0; i < 5; ++i)
        gl.values114[i] = 0x11400000 + i;
    for (uint16_t i = 0; i < 4; ++i)
        gl.words134[i] = static_cast<uint16_t>(0x1340 + i);
    gl.byte142 = 0x42;
    gl.byte143 = 0x43;
    gl.byte144 = -7;
    gl.slotNumber = 24;
    gl.value146 = 0x1F46;
    for (uint8_t i = 0; i < 13; ++i)
        gl.bytes148[i] = static_cast<uint8_t>(0xA0 + i);
    nav.systemIndex = 2;
    const Bytes payload = Report58(reports->GenSatDataEphemeris_0x58(0, nav));
    // 4 head bytes, 14 doubles, five 32-bit values, four words, 5 single bytes and 13 bytes: 4 +
    // 112 + 20 + 8 + 5 + 13 = 162, with 158 after the head.
    ASSERT_EQ(payload.size(), 162u);
    FieldReader g(payload);
    for (uint8_t byte : {2, 8, 9, 158})
        EXPECT_EQ(g.U8(), byte);
    for (double value : gl.values2)
        EXPECT_EQ(g.F64(), value);
    for (uint32_t value : gl.values114)
        EXPECT_EQ(g.U32(), value);
    for (uint16_t word : gl.words134)
        EXPECT_EQ(g.U16(), word);
    // byte144 of -7 goes out as 0xF9, and only the low byte 0x46 of value146 is sent.
    EXPECT_EQ(g.Take(5), (Bytes{0x42, 0x43, 0xF9, 24, 0x46}));
    EXPECT_EQ(g.Take(13), Bytes(gl.bytes148, gl.bytes148 + 13));
}

TEST_F(ZEMPOrbitReportsTest, GalileoEphemerisForm)
{
    GalileoEphemeris& e = nav.galileo;
    e.byte3 = 0x03;
    FillOrbit(e.orbit, -4.0);
    // As in the GPS form, this time is sent truncated to a 32-bit integer, here 200000.
    e.orbit.singles[2] = 200000.7f;
    e.orbit.perSatelliteWord = 0x0164;
    e.pair159 = {0x0168, 0x01720172};
    e.byte169 = 0x69;
    const uint8_t a[] = {0x02, 0x01, 0x03}, b[] = {0x01, 0x00, 0x01};
    std::memcpy(e.bytes170, a, 3);
    std::memcpy(e.bytes173, b, 3);
    e.value179 = 0x01920192;
    for (int i = 0; i < 4; ++i)
        e.values183[i] = 2e-9 * (i + 1);
    e.byte215 = 0xD7;
    e.value216 = -6.5e-10;
    e.byte224 = 0xE0;
    nav.systemIndex = 3;
    const Bytes payload = Report58(reports->GenSatDataEphemeris_0x58(0, nav));
    // Galileo (system index 3) is type 15: 186 bytes, with 182 after the head.
    ASSERT_EQ(payload.size(), 186u);
    FieldReader r(payload);
    for (uint8_t byte : {2, 15, 9, 182, 3})
        EXPECT_EQ(r.U8(), byte);
    EXPECT_EQ(r.U16(), 0x0168);
    EXPECT_EQ(r.U32(), 0x01720172u);
    EXPECT_EQ(r.U16(), 0x0164);
    EXPECT_EQ(r.U32(), 200000u);
    ExpectOrbit(r, e.orbit);
    EXPECT_EQ(r.U8(), 0x69);
    // The three bytes of bytes170 and the three of bytes173 are packed into this one word with the
    // weights shown; here 256 + 64 + 16 + 0 + 6 + 1 = 343.
    EXPECT_EQ(r.U16(), 2 * 128 + 1 * 64 + 1 * 16 + 0 * 8 + 3 * 2 + 1);
    EXPECT_EQ(r.U32(), 0x01920192u);
    for (double value : e.values183)
        EXPECT_EQ(r.F64(), value);
    EXPECT_EQ(r.U8(), 0xD7);
    EXPECT_EQ(r.F64(), -6.5e-10);
    EXPECT_EQ(r.U8(), 0xE0);
}

TEST_F(ZEMPOrbitReportsTest, EphemerisStatusBlockBySystemAndFraming)
{
    // A time of exactly 604800 is still accepted here; the next test shows that 604801 is not.
    nav.sbas.value90 = 604800;
    nav.sbas.byte96 = 0x96;
    nav.sbas.byte97 = 0xFE; // -2
    nav.glonass.values114[0] = 86400;
    nav.glonass.values114[1] = 90000;
    nav.glonass.bytes148[4] = 0x58;
    nav.glonass.bytes148[8] = 0x62;
    nav.galileo.orbit.singles[2] = 604800.0f;
    nav.galileo.pair159.value = 3600;
    nav.galileo.bytes170[0] = 0x81;
    nav.galileo.orbit.perSatelliteWord = 0x0264;
    // The block sent when there is no usable status; it is 15 bytes long, the same length as each
    // filled block.
    const Bytes empty{0xBF, 0x80, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        uint8_t system;
        bool newer;
        Bytes block; // from byte 2 (newer) or 1 (classic) on
    } cases[] = {
        // 345600.0, p47, issue, 356400.0, orbit byte, 7.25
        {0, false, {0x48, 0xA8, 0xC0, 0x00, 0x2A, 0xC5, 0x48, 0xAE, 0x06, 0x00, 0x01, 0x40, 0xE8, 0x00, 0x00}},
        {5, true, {0x48, 0xA8, 0xC0, 0x00, 0x2A, 0xC5, 0x48, 0xAE, 0x06, 0x00, 0x01, 0x40, 0xE8, 0x00, 0x00}},
        // 604800.0, 0, 0x96, 604800.0, 0, -2.0
        {1, true, {0x49, 0x13, 0xA8, 0x00, 0x00, 0x96, 0x49, 0x13, 0xA8, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}},
        // 86400.0, 0x62, 0x58, 90000.0, 0, 0.0
        {2, true, {0x47, 0xA8, 0xC0, 0x00, 0x62, 0x58, 0x47, 0xAF, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        // 3600.0, 0x81, 0x64, 604800.0, 0, 0.0
        {3, true, {0x45, 0x61, 0x00, 0x00, 0x81, 0x64, 0x49, 0x13, 0xA8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {1, false, {}}, {2, false, {}}, {3, false, {}}, {6, true, {}},
    };
    for (const Case& c : cases) {
        reports.SetNewerFraming(c.newer);
        nav.systemIndex = c.system;
        // The payload is 9, then the system index under the newer framing only, then the block.
        Bytes expected{9};
        if (c.newer)
            expected.push_back(c.system);
        // An empty case block stands for the fallback, given under classic framing for SBAS,
        // GLONASS and Galileo, and for system index 6 under the newer framing.
        const Bytes& block = c.block.empty() ? empty : c.block;
        expected.insert(expected.end(), block.begin(), block.end());
        EXPECT_EQ(ReportPayload(reports->GenSatStatus_0x5B(nav), 0x5B, 1), expected) << int(c.system) << c.newer;
    }
}

TEST_F(ZEMPOrbitReportsTest, EphemerisStatusConditionsFailToTheEmptyBlock)
{
    reports.SetNewerFraming(true);
    const Bytes empty{0xBF, 0x80, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        uint8_t system;
        std::function<void()> spoil;
    } cases[] = {
        {"no GPS time (the empty packet's marker)", 0, [&] { nav.gps.timeValue = -1.0f; }},
        {"GPS time 0", 4, [&] { nav.gps.timeValue = 0.0f; }},
        {"SBAS time past the week", 1, [&] { nav.sbas.value90 = 604801; }},
        {"GLONASS time past the week", 2, [&] { nav.glonass.values114[0] = 604801; }},
        {"Galileo time negative", 3, [&] { nav.galileo.orbit.singles[2] = -0.5f; }},
        {"Galileo time past the week", 3, [&] { nav.galileo.orbit.singles[2] = 604800.5f; }},
    };
    for (const Case& c : cases) {
        // Restores the fixture records before each spoil so that only one condition fails at a
        // time; reports keeps the newer framing set above.
        SetUp();
        c.spoil();
        nav.systemIndex = c.system;
        // Every case ends in the same fallback block after 9 and the system byte.
        Bytes expected{9, c.system};
        expected.insert(expected.end(), empty.begin(), empty.end());
        EXPECT_EQ(ReportPayload(reports->GenSatStatus_0x5B(nav), 0x5B, 1), expected) << c.name;
    }
}

} // namespace
