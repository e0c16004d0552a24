// Navigation data packets of the virtual module, read by the service's codecs field by field.
#include "CrossCheck.h"

#include "Devices/ModuleNavigationPayloads.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

namespace {

using crosscheck::Decode;
using crosscheck::ExpectArray;
using crosscheck::Fill;
using devices::AlmanacHealthPayload;
using devices::AlmanacPayload;
using devices::EphemerisPayload;
using devices::GalileoEphemerisBlock;
using devices::GalileoSystemDataPayload;
using devices::GlonassEphemerisBlock;
using devices::GpsEphemerisBlock;
using devices::GpsMessagePayload;
using devices::IonoPayload;
using devices::KeplerAlmanacBlock;
using devices::PayloadBytes;
using devices::RawNavPayload;
using devices::SbasEphemerisBlock;
using devices::UtcPayload;
using devices::WaasIonoPayload;
using devices::WaasMessagePayload;

// Every field gets its own value, and several set a top bit (0x80, 0x8080, 0xDEADBEEF, week -1,
// at72 -300). A codec that reads a field at the wrong offset, width or signedness therefore fails
// the comparison in ExpectKepler. The Galileo-only at79..at85 are set here too, even for systems
// whose payload does not carry them.
KeplerAlmanacBlock SampleKepler()
{
    KeplerAlmanacBlock k;
    k.eccentricity = 0.0125f, k.referenceTime = 405504.0f, k.inclination = 0.96f, k.ascensionRate = -8.1e-9f;
    k.sqrtA = 5153.6f, k.ascension = -2.5f, k.perigee = 0.5f, k.meanAnomaly = 1.25f, k.clockBias = 1e-5f;
    k.clockDrift = -3e-12f;
    Fill(k.at42, 0x80808080u, 0x01010101u);
    k.timeValue = 7.5f, k.week = -1, k.at72 = -300, k.at74 = 0x80, k.at75 = 75, k.at76 = 76, k.health = 0x1280;
    k.at79 = 0xDEADBEEF, k.at83 = 83, k.at84 = 84, k.at85 = 0x80;
    return k;
}

// Compares every Kepler field of the decoded record with the block that was sent. The four Galileo
// fields are expected only when galileo is true. For other systems the payload stops before them,
// so the decoder must leave those record fields zero even though SampleKepler filled them in the
// block.
void ExpectKepler(const KeplerAlmanacBlock& sent, const KeplerAlmanac& read, bool galileo)
{
    EXPECT_EQ(read.eccentricity, sent.eccentricity);
    EXPECT_EQ(read.referenceTime, sent.referenceTime);
    EXPECT_EQ(read.inclination, sent.inclination);
    EXPECT_EQ(read.rateOfRightAscension, sent.ascensionRate);
    EXPECT_EQ(read.sqrtSemiMajorAxis, sent.sqrtA);
    EXPECT_EQ(read.rightAscension, sent.ascension);
    EXPECT_EQ(read.argumentOfPerigee, sent.perigee);
    EXPECT_EQ(read.meanAnomaly, sent.meanAnomaly);
    EXPECT_EQ(read.clockBias, sent.clockBias);
    EXPECT_EQ(read.clockDrift, sent.clockDrift);
    ExpectArray(sent.at42, read.values42, "values42");
    EXPECT_EQ(read.almanacTimeValue, sent.timeValue);
    EXPECT_EQ(read.week, sent.week);
    EXPECT_EQ(read.value72, sent.at72);
    EXPECT_EQ(read.byte74, sent.at74);
    EXPECT_EQ(read.byte75, sent.at75);
    EXPECT_EQ(read.byte76, sent.at76);
    EXPECT_EQ(read.health, sent.health);
    EXPECT_EQ(read.galileoValue79, galileo ? sent.at79 : 0u);
    EXPECT_EQ(read.galileoByte83, galileo ? sent.at83 : 0);
    EXPECT_EQ(read.galileoByte84, galileo ? sent.at84 : 0);
    EXPECT_EQ(read.galileoByte85, galileo ? sent.at85 : 0);
}

TEST(NavigationCrossCheck, AlmanacOfEverySystem)
{
    // Each row pairs a sub id with the system index written into the payload and the payload
    // length the device side must produce. The sub id and the system index are separate
    // numberings: code 1 goes with index 2 and code 2 with index 1. Galileo's 86 bytes are the
    // Kepler 79 plus the four bytes of at79 and the three bytes at83..at85.
    const struct {
        uint8_t code;
        uint8_t systemIndex;
        size_t length;
    } systems[] = {{0, 0, 79}, {1, 2, 72}, {2, 1, 58}, {3, 3, 86}, {4, 4, 79}, {5, 5, 79}};
    for (const auto& s : systems) {
        // Labels any failure inside the loop with the sub id under test.
        SCOPED_TRACE(int(s.code));
        AlmanacPayload a;
        a.subId = s.code, a.satellite = 0x80, a.systemIndex = s.systemIndex;
        a.kepler = SampleKepler();
        // Both the GLONASS and SBAS blocks are filled in every case. The length check shows that
        // the sub id alone decides which layout is serialized, so a record field taken from the
        // wrong block would not match.
        Fill(a.glonass.at2, -1.5, 0.25);
        a.glonass.at66 = 0x8080, a.glonass.at68 = 68, a.glonass.at69 = 69, a.glonass.at70 = 70, a.glonass.at71 = -71;
        Fill(a.sbas.at2, 1e6, -3.0);
        a.sbas.at50 = 50505, a.sbas.at54 = 54, a.sbas.at56 = 56, a.sbas.at57 = 0x80;
        // The length is checked before decoding, so a layout that is too long or too short is
        // reported even if the decoder tolerates it.
        EXPECT_EQ(PayloadBytes(a).size(), s.length);
        const auto read = Decode<AlmanacRecord>(a);
        // ASSERT ends the test on a failed decode before read.record is dereferenced below.
        ASSERT_TRUE(read);
        EXPECT_EQ(read.packet->GetSubId(), s.code);
        EXPECT_EQ(read.record->satelliteNumber, a.satellite);
        EXPECT_EQ(read.record->systemIndex, a.systemIndex);
        // Sub id 1 is read into the glonass part and 2 into the sbas part. Every other code,
        // including 3 for Galileo, uses the Kepler part, and only code 3 expects the Galileo
        // extras.
        if (s.code == 1) {
            const GlonassAlmanac& g = read.record->glonass;
            ExpectArray(a.glonass.at2, g.values2, "values2");
            EXPECT_EQ(g.word66, a.glonass.at66);
            EXPECT_EQ(g.byte68, a.glonass.at68);
            EXPECT_EQ(g.byte69, a.glonass.at69);
            EXPECT_EQ(g.byte70, a.glonass.at70);
            EXPECT_EQ(g.byte71, a.glonass.at71);
        } else if (s.code == 2) {
            const SbasAlmanac& b = read.record->sbas;
            ExpectArray(a.sbas.at2, b.values2, "values2");
            EXPECT_EQ(b.value50, a.sbas.at50);
            EXPECT_EQ(b.word54, a.sbas.at54);
            EXPECT_EQ(b.byte56, a.sbas.at56);
            EXPECT_EQ(b.byte57, a.sbas.at57);
        } else {
            ExpectKepler(a.kepler, read.record->kepler, s.code == 3);
        }
    }
}

// GPS and Galileo ephemerides both embed this orbit part, so one sample checks its layout in both.
// perSatellite 0x8001 sets the top and bottom bits of its word, and last sets the top bit of its
// byte.
devices::OrbitPart SampleOrbit()
{
    devices::OrbitPart o;
    Fill(o.doubles, -7.25, 1.5);
    Fill(o.singles, 0.125f, -2.0f);
    o.perSatellite = 0x8001, o.last = 0x80;
    return o;
}

// devices::OrbitPart is what the module side sends and ::OrbitPart is the service's record; the
// two share a name in different namespaces.
void ExpectOrbit(const devices::OrbitPart& sent, const ::OrbitPart& read)
{
    ExpectArray(sent.doubles, read.doubles, "orbit doubles");
    ExpectArray(sent.singles, read.singles, "orbit singles");
    EXPECT_EQ(read.perSatelliteWord, sent.perSatellite);
    EXPECT_EQ(read.byte, sent.last);
}

TEST(NavigationCrossCheck, GpsTypeEphemeris)
{
    // Sub ids 0, 4 and 5 share the GPS block layout and each must give exactly 200 bytes. Code 4
    // uses satellite 193 instead of 12, and the system index equals the code.
    for (uint8_t code : {0, 4, 5}) {
        EphemerisPayload e;
        e.subId = code, e.satellite = code == 4 ? 193 : 12, e.systemIndex = code;
        GpsEphemerisBlock& g = e.gps;
        g.timeValue = 345600.0f, g.clock6 = -1.5f, g.clock10 = 0x80000080, g.clockTime14 = 7200.0f, g.clock18 = 18.0f;
        g.clock22 = 22.0f, g.clock26 = -26.0f, g.clock30 = 30, g.clock34 = 34, g.clock36 = 0x8080;
        Fill(g.clock38, uint8_t(38), uint8_t(1));
        g.orbit = SampleOrbit();
        // The block repeats the payload's satellite number, and the decoder must carry it into
        // ephemerisSatellite.
        g.ephemerisSatellite = e.satellite;
        Fill(g.at194, uint8_t(0x7F), uint8_t(1));
        // Every code is checked against the same length, which confirms that the three sub ids
        // serialize one layout.
        EXPECT_EQ(PayloadBytes(e).size(), 200u);
        const auto read = Decode<NavRecord>(e);
        ASSERT_TRUE(read);
        const GpsEphemeris& r = read.record->gps;
        EXPECT_EQ(read.record->satelliteNumber, e.satellite);
        EXPECT_EQ(read.record->systemIndex, e.systemIndex);
        EXPECT_EQ(r.timeValue, g.timeValue);
        EXPECT_EQ(r.clockValue6, g.clock6);
        EXPECT_EQ(r.clockValue10, g.clock10);
        EXPECT_EQ(r.clockTime14, g.clockTime14);
        EXPECT_EQ(r.clockValue18, g.clock18);
        EXPECT_EQ(r.clockValue22, g.clock22);
        EXPECT_EQ(r.clockValue26, g.clock26);
        EXPECT_EQ(r.clockValue30, g.clock30);
        EXPECT_EQ(r.clockWord34, g.clock34);
        EXPECT_EQ(r.clockWord36, g.clock36);
        ExpectArray(g.clock38, r.clockBytes38, "clockBytes38");
        ExpectOrbit(g.orbit, r.orbit);
        EXPECT_EQ(r.ephemerisSatellite, g.ephemerisSatellite);
        ExpectArray(g.at194, r.bytes194, "bytes194");
    }
}

TEST(NavigationCrossCheck, GlonassSbasAndGalileoEphemeris)
{
    // One payload is reused for three systems, and only subId and the matching block change. The
    // length after each step (161, 98, then 229 bytes) shows that the sub id chooses which block
    // is written.
    EphemerisPayload e;
    e.subId = devices::kCodeGlonass, e.satellite = 7, e.systemIndex = 2;
    GlonassEphemerisBlock& g = e.glonass;
    Fill(g.at2, 1e7, -1234.5);
    Fill(g.at114, 0x80u, 0x100u);
    Fill(g.at134, uint16_t(134), uint16_t(0x80));
    // at144 and at146 are negative, so a decoder that reads them as unsigned reports a different
    // value.
    g.at142 = 142, g.at143 = 143, g.at144 = -7, g.slot = 24, g.at146 = -146;
    Fill(g.at148, uint8_t(0x78), uint8_t(1));
    EXPECT_EQ(PayloadBytes(e).size(), 161u);
    auto read = Decode<NavRecord>(e);
    ASSERT_TRUE(read);
    const GlonassEphemeris& rg = read.record->glonass;
    ExpectArray(g.at2, rg.values2, "values2");
    ExpectArray(g.at114, rg.values114, "values114");
    ExpectArray(g.at134, rg.words134, "words134");
    EXPECT_EQ(rg.byte142, g.at142);
    EXPECT_EQ(rg.byte143, g.at143);
    EXPECT_EQ(rg.byte144, g.at144);
    EXPECT_EQ(rg.slotNumber, g.slot);
    EXPECT_EQ(rg.value146, g.at146);
    ExpectArray(g.at148, rg.bytes148, "bytes148");

    // The SBAS layout is 98 bytes and ends with byte97.
    e.subId = devices::kCodeSbas, e.satellite = 133, e.systemIndex = 1;
    SbasEphemerisBlock& s = e.sbas;
    Fill(s.at2, -0.5, 0.125);
    s.at90 = 0x80808080, s.at94 = 94, s.at96 = 96, s.at97 = 97;
    EXPECT_EQ(PayloadBytes(e).size(), 98u);
    read = Decode<NavRecord>(e);
    ASSERT_TRUE(read);
    ExpectArray(s.at2, read.record->sbas.values2, "values2");
    EXPECT_EQ(read.record->sbas.value90, s.at90);
    EXPECT_EQ(read.record->sbas.word94, s.at94);
    EXPECT_EQ(read.record->sbas.byte96, s.at96);
    EXPECT_EQ(read.record->sbas.byte97, s.at97);

    // The Galileo layout is 229 bytes and ends with the word at 227. Its embedded orbit uses the
    // same SampleOrbit as the GPS test, and pair159 puts a word and a value side by side.
    e.subId = devices::kCodeGalileo, e.satellite = 36, e.systemIndex = 3;
    GalileoEphemerisBlock& b = e.galileo;
    // b.satellite is set to match e.satellite and is checked separately as the record's own
    // satelliteNumber.
    b.satellite = 36, b.at3 = 3, b.at4 = 0x04030201, b.orbit = SampleOrbit(), b.pair159 = {0x8080, 161};
    b.at165 = 165, b.at167 = 167, b.at168 = 168, b.at169 = 169;
    Fill(b.at170, uint8_t(170), uint8_t(1));
    Fill(b.at173, uint8_t(173), uint8_t(1));
    Fill(b.at176, uint8_t(176), uint8_t(1));
    b.at179 = 179, b.at215 = 200, b.at216 = -216.5, b.at224 = 224, b.at225 = 0x80, b.at226 = 226, b.at227 = 227;
    Fill(b.at183, 183.0, 8.0);
    EXPECT_EQ(PayloadBytes(e).size(), 229u);
    read = Decode<NavRecord>(e);
    ASSERT_TRUE(read);
    const GalileoEphemeris& r = read.record->galileo;
    EXPECT_EQ(r.satelliteNumber, b.satellite);
    EXPECT_EQ(r.byte3, b.at3);
    EXPECT_EQ(r.value4, b.at4);
    ExpectOrbit(b.orbit, r.orbit);
    EXPECT_EQ(r.pair159.word, b.pair159.word);
    EXPECT_EQ(r.pair159.value, b.pair159.value);
    EXPECT_EQ(r.word165, b.at165);
    EXPECT_EQ(r.byte167, b.at167);
    EXPECT_EQ(r.byte168, b.at168);
    EXPECT_EQ(r.byte169, b.at169);
    ExpectArray(b.at170, r.bytes170, "bytes170");
    ExpectArray(b.at173, r.bytes173, "bytes173");
    ExpectArray(b.at176, r.bytes176, "bytes176");
    EXPECT_EQ(r.value179, b.at179);
    ExpectArray(b.at183, r.values183, "values183");
    EXPECT_EQ(r.byte215, b.at215);
    EXPECT_EQ(r.value216, b.at216);
    EXPECT_EQ(r.byte224, b.at224);
    EXPECT_EQ(r.byte225, b.at225);
    EXPECT_EQ(r.byte226, b.at226);
    EXPECT_EQ(r.word227, b.at227);
}

// Used twice: on its own as a UTC payload and embedded in the Galileo system data. ExpectUtc
// therefore checks the same layout in both places. referenceWeek -1 and at26 0x80 put a top bit
// into two fields.
UtcPayload SampleUtc()
{
    UtcPayload u;
    Fill(u.at0, uint8_t(0x7E), uint8_t(1));
    u.at8 = 8, u.referenceTime = 405504.0f, u.leapSeconds = 18, u.referenceWeek = -1, u.changeWeek = 2185;
    u.changeDay = 7, u.leapSecondsAfter = 19, u.at26 = 0x80;
    return u;
}

// Shared by the stand-alone UTC record and the utc part of the Galileo system data record.
void ExpectUtc(const UtcPayload& sent, const UTCParameters& read)
{
    ExpectArray(sent.at0, read.bytes0, "bytes0");
    EXPECT_EQ(read.value8, sent.at8);
    EXPECT_EQ(read.referenceTime, sent.referenceTime);
    EXPECT_EQ(read.leapSeconds, sent.leapSeconds);
    EXPECT_EQ(read.referenceWeek, sent.referenceWeek);
    EXPECT_EQ(read.leapChangeWeek, sent.changeWeek);
    EXPECT_EQ(read.leapChangeDay, sent.changeDay);
    EXPECT_EQ(read.leapSecondsAfterChange, sent.leapSecondsAfter);
    EXPECT_EQ(read.byte26, sent.at26);
}

TEST(NavigationCrossCheck, UtcIonoGpsMessageAndRawNavigation)
{
    const UtcPayload utc = SampleUtc();
    const auto u = Decode<UTCRecord>(utc);
    ASSERT_TRUE(u);
    ExpectUtc(utc, *u.record);

    // These four payloads get no length check here; only the round trip of each field is compared.
    IonoPayload iono;
    Fill(iono.coefficients, 0x7F7F7F80u, 0x1000u);
    iono.at32 = 32;
    const auto i = Decode<IonoRecord>(iono);
    ASSERT_TRUE(i);
    ExpectArray(iono.coefficients, i.record->coefficients, "coefficients");
    EXPECT_EQ(i.record->byte32, iono.at32);

    GpsMessagePayload message;
    // at1 0x01020304 has a different value in each byte, so reading it in the wrong byte order
    // gives a different number.
    message.at0 = 0x80, message.at1 = 0x01020304, message.at5 = 5;
    Fill(message.message, uint8_t(7), uint8_t(11));
    const auto m = Decode<GPSMessageRecord>(message);
    ASSERT_TRUE(m);
    EXPECT_EQ(m.record->byte0, message.at0);
    EXPECT_EQ(m.record->value1, message.at1);
    EXPECT_EQ(m.record->word5, message.at5);
    ExpectArray(message.message, m.record->message, "message");

    RawNavPayload raw;
    // The raw words are compared as a whole array and the five trailing bytes one by one. at43 is
    // negative to exercise a signed byte.
    Fill(raw.words, 0x22C00080u, 0x01000000u);
    raw.at40 = 40, raw.at41 = 17, raw.at42 = 0x80, raw.at43 = -43, raw.at44 = 44;
    const auto r = Decode<RawNavRecord>(raw);
    ASSERT_TRUE(r);
    ExpectArray(raw.words, r.record->words, "words");
    EXPECT_EQ(r.record->byte40, raw.at40);
    EXPECT_EQ(r.record->byte41, raw.at41);
    EXPECT_EQ(r.record->byte42, raw.at42);
    EXPECT_EQ(r.record->byte43, raw.at43);
    EXPECT_EQ(r.record->byte44, raw.at44);
}

TEST(NavigationCrossCheck, AlmanacHealthOfGpsQzssAndOthers)
{
    // Each case gives the sub id and how many health bytes its payload carries between the first
    // and last byte: 32 for sub id 0, 5 for 4 and none for 2. The payload is 2 plus that count,
    // for example 7 bytes for sub id 4.
    const struct {
        uint8_t subId;
        size_t healthBytes;
    } cases[] = {{0, 32}, {4, 5}, {2, 0}};
    for (const auto& c : cases) {
        AlmanacHealthPayload h;
        h.subId = c.subId, h.first = 0x80, h.last = 0x55;
        // The whole health array is filled, but only the first healthBytes entries go into the
        // payload.
        Fill(h.health, uint8_t(0x70), uint8_t(1));
        EXPECT_EQ(PayloadBytes(h).size(), 2 + c.healthBytes);
        const auto read = Decode<AlmanacHealthRecord>(h);
        // The sub id is streamed into the failure message because this loop has no SCOPED_TRACE.
        ASSERT_TRUE(read) << int(c.subId);
        EXPECT_EQ(read.record->byte0, h.first);
        EXPECT_EQ(read.record->lastByte, h.last);
        // The record always has 32 health entries. Entries past the sent count must read as zero,
        // for example entries 5 to 31 for sub id 4 and all 32 for sub id 2.
        for (size_t n = 0; n < 32; ++n)
            EXPECT_EQ(read.record->health[n], n < c.healthBytes ? h.health[n] : 0) << n;
    }
}

TEST(NavigationCrossCheck, SbasMessageIonoGridAndGalileoSystemData)
{
    WaasMessagePayload message;
    // at0 0x80 puts a top bit into the first field, which the record reads as value0.
    message.at0 = 0x80, message.at36 = 36, message.at38 = 38, message.at39 = 39, message.at40 = 40;
    Fill(message.message, 0x53000000u, 0x80u);
    const auto m = Decode<WAASMessageRecord>(message);
    ASSERT_TRUE(m);
    EXPECT_EQ(m.record->value0, message.at0);
    ExpectArray(message.message, m.record->messageWords, "messageWords");
    EXPECT_EQ(m.record->word36, message.at36);
    EXPECT_EQ(m.record->byte38, message.at38);
    EXPECT_EQ(m.record->byte39, message.at39);
    EXPECT_EQ(m.record->byte40, message.at40);

    WaasIonoPayload grid;
    Fill(grid.at0, 0u, 0x80u);
    // Each grid entry gets its own values. n*300 stays within uint16 up to n = 200 (60000), and
    // first and second run in opposite directions, so a swapped pair or a shifted entry shows at
    // its index.
    for (uint16_t n = 0; n < 201; ++n)
        grid.grid[n] = {static_cast<uint16_t>(n * 300), static_cast<uint8_t>(n), static_cast<uint8_t>(255 - n)};
    grid.last = 0x80;
    // The grid payload is 861 bytes in all, including the 201 entries and the trailing byte.
    EXPECT_EQ(PayloadBytes(grid).size(), 861u);
    const auto g = Decode<WAASIonoRecord>(grid);
    ASSERT_TRUE(g);
    ExpectArray(grid.at0, g.record->values0, "values0");
    // The record splits each grid entry into three parallel arrays, so entry n is read back from
    // index n of each.
    for (uint16_t n = 0; n < 201; ++n) {
        EXPECT_EQ(g.record->gridValues[n], grid.grid[n].value) << n;
        EXPECT_EQ(g.record->gridFirstBytes[n], grid.grid[n].first) << n;
        EXPECT_EQ(g.record->gridSecondBytes[n], grid.grid[n].second) << n;
    }
    EXPECT_EQ(g.record->lastByte, grid.last);

    GalileoSystemDataPayload gal;
    // The Galileo system data embeds a full UTC payload and a word/value pair. Its 93 bytes end
    // with byte92.
    gal.at0 = 0x80, gal.at1 = 1, gal.at2 = 2, gal.at3 = 3, gal.pair7 = {7, 0x80000009}, gal.utc = SampleUtc();
    Fill(gal.at13, 13.5, -8.0);
    Fill(gal.at37, uint8_t(37), uint8_t(1));
    Fill(gal.at69, 69.25, 8.0);
    gal.at85 = 85, gal.at89 = 89, gal.at91 = 91, gal.at92 = 92;
    EXPECT_EQ(PayloadBytes(gal).size(), 93u);
    const auto s = Decode<GalSysDataRecord>(gal);
    ASSERT_TRUE(s);
    EXPECT_EQ(s.record->byte0, gal.at0);
    EXPECT_EQ(s.record->byte1, gal.at1);
    EXPECT_EQ(s.record->byte2, gal.at2);
    EXPECT_EQ(s.record->value3, gal.at3);
    EXPECT_EQ(s.record->pair7.word, gal.pair7.word);
    EXPECT_EQ(s.record->pair7.value, gal.pair7.value);
    ExpectArray(gal.at13, s.record->values13, "values13");
    ExpectArray(gal.at37, s.record->bytes37, "bytes37");
    // The embedded UTC part must decode exactly as the stand-alone UTC record does.
    ExpectUtc(gal.utc, s.record->utc);
    ExpectArray(gal.at69, s.record->values69, "values69");
    EXPECT_EQ(s.record->value85, gal.at85);
    EXPECT_EQ(s.record->word89, gal.at89);
    EXPECT_EQ(s.record->byte91, gal.at91);
    EXPECT_EQ(s.record->byte92, gal.at92);
}

} // namespace
