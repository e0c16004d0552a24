// Fix packets: golden payloads written from the byte tables, decoded field by field, encoded back
// byte for byte, and the lengths and counts that must be refused.
#include "PayloadBytes.h"
#include "ReferenceDecoder.h"

#include "Host/OLIXSvc/module-protocol/FixPackets.h"
#include "Host/OLIXSvc/module-protocol/Geodetic.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace payloadtest;

// Full fix with q = 1, n = 2, c = 1: 227 + 4 + 8 + 2 + 24 = 265 bytes.
Bytes FullFixGolden()
{
    // Each group of appends is checked against the running size, so a wrong field width shows up
    // at the group that caused it.
    PayloadBytes p;
    // Time, two doubles, a float, the week, status, then the Q and used counts: 4 + 8 + 8 + 4 + 2
    // + 1 + 1 + 1 = 29.
    p.u32(0x01234580).f64(-12.5).f64(3.25).f32(0.5).u16(2345).u8(7).u8(1).u8(2);
    EXPECT_EQ(p.size(), 29u);
    // Six float position covariance terms, 24 bytes.
    p.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
    EXPECT_EQ(p.size(), 53u);
    // Latitude and longitude in radians, then altitude and ellipsoid height: four doubles.
    p.f64(0.8).f64(-1.2).f64(100.5).f64(150.25);
    EXPECT_EQ(p.size(), 85u);
    // Three ECEF doubles and six velocity floats, 48 bytes, reaching 133.
    p.f64(4000000.5).f64(-3000000.25).f64(3500000.125);
    p.f32(0.25).f32(-0.5).f32(1.0).f32(1.5).f32(2.5).f32(-3.5);
    EXPECT_EQ(p.size(), 133u);
    // Four dilutions, then four more floats that land in dilutionsCarried.
    p.f32(1.5).f32(1.25).f32(2.0).f32(2.5).f32(9).f32(10).f32(11).f32(12);
    EXPECT_EQ(p.size(), 165u);
    p.u32(0xAABBCCDD);                          // list Q
    p.u8(5).u8(0).u8(11).u8(3).u8(120).u8(1).u8(22).u8(7); // number, system, issue, channel
    // List P holds n + 1 pairs of a word and a satellite value, so n = 2 writes three pairs (24
    // bytes). FixPayload writes none when n is 0.
    p.u32(0x11111111).f32(0.125f).u32(0x22222222).f32(-0.25f).u32(0x33333333).f32(0.375f);
    p.u32(0xCAFEBABE).u8(1).u8(9).u8(8);         // value E, one pair
    // Nine solution bytes, read in order into solutionS0, dimension, correctionMode,
    // correctionStatus, correctionSource, solutionS5, sbasSatellite, the 0x27 byte and solutionS8.
    p.u8(0x21).u8(1).u8(3).u8(4).u8(2).u8(0x25).u8(133).u8(0x27).u8(0x28);
    // Station id, three doubles, correction age, the corrections-used byte and three valuesH
    // words: 2 + 24 + 4 + 1 + 12 = 43.
    p.i16(-5).f64(1.0).f64(2.0).f64(3.0).f32(4.5).u8(1).u32(1).u32(2).u32(0x80);
    // Five mode bytes: the second is modeT1, the third fixTypeFamily and the last baroAided.
    p.u8(0x30).u8(0x31).u8(1).u8(0x33).u8(1);
    EXPECT_EQ(p.size(), 265u);
    return p.bytes();
}

// Mini fix with n = 1: 192 + 7 = 199 bytes.
Bytes MiniFixGolden()
{
    PayloadBytes p;
    // The mini head has no Q count, so it is 28 bytes before the covariance, one fewer than the
    // full form.
    p.u32(500000).f64(-12.5).f64(3.25).f32(0.5).u16(2345).u8(7).u8(1);
    p.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
    EXPECT_EQ(p.size(), 52u);
    p.f64(0.8).f64(-1.2).f64(100.5).f64(150.25);
    p.f64(4000000.5).f64(-3000000.25).f64(3500000.125);
    p.f32(0.25).f32(-0.5).f32(1.0).f32(1.5).f32(2.5).f32(-3.5);
    EXPECT_EQ(p.size(), 132u);
    // The mini form carries n + 1 satellite values with no list P words, so even n = 0 writes one
    // float.
    p.f32(0.125f).f32(-0.25f);                  // satellite values 0 and 1
    p.f32(1.5).f32(1.25).f32(2.0).f32(2.5).f32(9).f32(10).f32(11).f32(12);
    // Three bytes per used satellite with no system byte, so usedSystems stays 0.
    p.u8(17).u8(44).u8(9);                      // number, issue, channel
    // Only six solution bytes here, ending at solutionS5.
    p.u8(0x21).u8(0).u8(5).u8(4).u8(1).u8(0x25);
    // correctionsUsed, three valuesH words and five mode bytes: 1 + 12 + 5 = 18, reaching 199.
    p.u8(0).u32(1).u32(2).u32(3).u8(0x30).u8(0x31).u8(0).u8(0x33).u8(0);
    EXPECT_EQ(p.size(), 199u);
    return p.bytes();
}

// RTK fix with N = 2: 193 + 6 = 199 bytes.
PayloadBytes RTKFixHead(double x, double y, double z)
{
    PayloadBytes p;
    // Millisecond and second time of week, the week, then solutionType, statusR1, statusR2 and
    // quality: 4 + 8 + 2 + 4 = 18.
    p.u32(345600000).f64(345600.0).u16(2345).u8(7).u8(11).u8(12).u8(3);
    EXPECT_EQ(p.size(), 18u);
    p.f64(x).f64(y).f64(z);
    // Nine covariance doubles from 0.5 to 4.5, so positionCovariance[8] is 4.5.
    for (int i = 1; i <= 9; ++i)
        p.f64(i * 0.5);
    EXPECT_EQ(p.size(), 114u);
    // Four dilution floats, then residual and carriedDouble: 16 + 16 = 32 bytes, reaching 146.
    p.f32(1.5).f32(1.25).f32(2.0).f32(2.5).f64(0.75).f64(-8.0);
    EXPECT_EQ(p.size(), 146u);
    return p;
}

Bytes RTKFixGolden(double x, double y, double z)
{
    PayloadBytes p = RTKFixHead(x, y, z);
    // Satellite count N = 2 and the count byte, then three lists of N bytes: numbers 10 and 65,
    // systems 0 and 1, and bytes 0x41 and 0x42.
    p.u8(2).u8(0x99).u8(10).u8(65).u8(0).u8(1).u8(0x41).u8(0x42);
    EXPECT_EQ(p.size(), 154u);
    p.f64(2.25).u32(0xDEADBEEF).u8(1).u8(2).u8(3).u8(1).u8(1);
    // double1, byte4, double2, two bytes ending at byte6, value2, three status bytes ending at
    // statusR5, and a signed 16-bit station id: 28 bytes.
    p.f64(6.5).u8(4).f64(7.5).u8(5).u8(6).u32(0x80808080).u8(13).u8(14).u8(15).i16(-300);
    EXPECT_EQ(p.size(), 199u);
    return p.bytes();
}

TEST(FixPackets, NoFixFrameDecodesDescribesAndEncodesBack)
{
    // Time 0x01234580 carries a byte 0x80, sent doubled.
    const Bytes frame = {0x80, 0x02, 0x00, 0x0C, 0x00, 0x80, 0x80, 0x45, 0x23, 0x01, 0x03, 0x74, 0x0A, 0x80, 0x01};
    // The frame goes through the reference frame decoder first. Encode must then rebuild the whole
    // frame, doubled 0x80 bytes included, not just the payload.
    const auto reference = reference::DecodeModuleFrame(frame);
    ASSERT_TRUE(reference);
    CNoFixPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 0, reference->payload));
    EXPECT_EQ(packet.GetRecord().timeOfWeek, 0x01234580u);
    EXPECT_EQ(packet.GetRecord().reason, 3);
    // 19088768 is 0x01234580 in decimal.
    EXPECT_EQ(DescribeText(packet), "No Fix packet - msec: 19088768, reason: 3");
    auto out = std::make_unique<OLIXRawPacket>();
    ASSERT_TRUE(packet.Encode(*out));
    EXPECT_EQ(Bytes(out->data, out->data + out->length), frame);
}

TEST(FixPackets, FullFixDecodesEveryField)
{
    const Bytes golden = FullFixGolden();
    CFixPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 1, golden));
    const FixRecord& f = packet.GetRecord();
    EXPECT_EQ(f.timeOfWeek, 0x01234580u);
    EXPECT_EQ(f.clockBias, -12.5);
    EXPECT_EQ(f.valueB, 3.25);
    EXPECT_EQ(f.clockDrift, 0.5f);
    EXPECT_EQ(f.gpsWeek, 2345);
    EXPECT_EQ(f.status, 7);
    EXPECT_EQ(f.listQCount, 1);
    EXPECT_EQ(f.usedCount, 2);
    EXPECT_EQ(f.positionCovariance[0], 1.0f);
    EXPECT_EQ(f.positionCovariance[5], 6.0f);
    EXPECT_EQ(f.latitude, 0.8);
    EXPECT_EQ(f.longitude, -1.2);
    EXPECT_EQ(f.altitude, 100.5);
    EXPECT_EQ(f.ellipsoidHeight, 150.25);
    EXPECT_EQ(f.ecefPosition[0], 4000000.5);
    EXPECT_EQ(f.ecefPosition[2], 3500000.125);
    EXPECT_EQ(f.velocity[1], -0.5f);
    EXPECT_EQ(f.ecefVelocity[2], -3.5f);
    EXPECT_EQ(f.dilutions.pdop, 1.5f);
    EXPECT_EQ(f.dilutions.hdop, 1.25f);
    EXPECT_EQ(f.dilutions.vdop, 2.0f);
    EXPECT_EQ(f.dilutions.fourth, 2.5f);
    EXPECT_EQ(f.dilutionsCarried[3], 12.0f);
    EXPECT_EQ(f.listQ[0], 0xAABBCCDDu);
    EXPECT_EQ(f.usedNumbers[1], 120);
    EXPECT_EQ(f.usedSystems[1], 1);
    EXPECT_EQ(f.usedEphemerisIssues[0], 11);
    EXPECT_EQ(f.usedChannels[1], 7);
    EXPECT_EQ(f.listP[2], 0x33333333u);
    EXPECT_EQ(f.satelliteValues[0], 0.125f);
    EXPECT_EQ(f.satelliteValues[2], 0.375f);
    EXPECT_EQ(f.valueE, 0xCAFEBABEu);
    EXPECT_EQ(f.pairCount, 1);
    EXPECT_EQ(f.pairFirst[0], 9);
    EXPECT_EQ(f.pairSecond[0], 8);
    EXPECT_EQ(f.solutionS0, 0x21);
    EXPECT_EQ(f.dimension, 1);
    EXPECT_EQ(f.correctionMode, 3);
    EXPECT_EQ(f.correctionStatus, 4);
    EXPECT_EQ(f.correctionSource, 2);
    EXPECT_EQ(f.solutionS5, 0x25);
    EXPECT_EQ(f.sbasSatellite, 133);
    EXPECT_EQ(f.solutionS8, 0x28);
    EXPECT_EQ(f.referenceStationId, -5);
    EXPECT_EQ(f.doubleTriple[2], 3.0);
    EXPECT_EQ(f.correctionAge, 4.5f);
    EXPECT_EQ(f.correctionsUsed, 1);
    EXPECT_EQ(f.valuesH[2], 0x80u);
    EXPECT_EQ(f.modeT1, 0x31);
    EXPECT_EQ(f.fixTypeFamily, 1);
    EXPECT_EQ(f.baroAided, 1);
    // The text shows latitude and longitude in degrees (0.8 rad is 45.8366°). It prints
    // ellipsoidHeight rather than altitude, and it ends with the used count: 2 here, 1 in the mini
    // test.
    EXPECT_EQ(DescribeText(packet),
        "Full  Fix Packet - msec: 19088768   lat: 45.83662361   lon: -68.75493542   alt: 150.250000 2");
    EXPECT_EQ(LogNameText(packet), "FullFix");
    const Encoded back = EncodePacket(packet);
    ASSERT_TRUE(back.ok);
    // Encoding reports ID 3 with the sub-ID that selected the full form.
    EXPECT_EQ(back.id, 3u);
    EXPECT_EQ(back.subId, 1u);
    EXPECT_EQ(back.payload, golden);
}

TEST(FixPackets, MiniFixDecodesItsFieldsAndLeavesTheFullOnlyOnesZero)
{
    const Bytes golden = MiniFixGolden();
    CFixPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 2, golden));
    const FixRecord& f = packet.GetRecord();
    EXPECT_EQ(f.timeOfWeek, 500000u);
    EXPECT_EQ(f.usedCount, 1);
    EXPECT_EQ(f.positionCovariance[3], 4.0f);
    EXPECT_EQ(f.latitude, 0.8);
    EXPECT_EQ(f.ellipsoidHeight, 150.25);
    EXPECT_EQ(f.ecefVelocity[0], 1.5f);
    EXPECT_EQ(f.satelliteValues[1], -0.25f);
    EXPECT_EQ(f.dilutions.pdop, 1.5f);
    EXPECT_EQ(f.usedNumbers[0], 17);
    EXPECT_EQ(f.usedEphemerisIssues[0], 44);
    EXPECT_EQ(f.usedChannels[0], 9);
    EXPECT_EQ(f.dimension, 0);
    EXPECT_EQ(f.correctionMode, 5);
    EXPECT_EQ(f.correctionSource, 1);
    EXPECT_EQ(f.solutionS5, 0x25);
    EXPECT_EQ(f.valuesH[2], 3u);
    EXPECT_EQ(f.modeT3, 0x33);
    // Not carried by the mini form.
    EXPECT_EQ(f.listQCount, 0);
    EXPECT_EQ(f.usedSystems[0], 0);
    EXPECT_EQ(f.listP[0], 0u);
    EXPECT_EQ(f.sbasSatellite, 0);
    EXPECT_EQ(f.referenceStationId, 0);
    EXPECT_EQ(f.correctionAge, 0.0f);
    EXPECT_EQ(DescribeText(packet),
        "Mini  Fix Packet - msec: 500000   lat: 45.83662361   lon: -68.75493542   alt: 150.250000 1");
    EXPECT_EQ(LogNameText(packet), "MiniFix");
    // Re-encoding gives back the mini layout byte for byte, so the zeroed full-only fields are not
    // written.
    EXPECT_EQ(EncodePacket(packet).payload, golden);
}

TEST(FixPackets, RTKFixDecodesEveryFieldAndDescribesItsGeodeticPosition)
{
    // 45 degrees north, 10 degrees east, 100 m above the WGS-84 ellipsoid.
    const double lat = std::numbers::pi / 4, lon = std::numbers::pi / 18, h = 100.0;
    // WGS-84 semi-major axis and first eccentricity squared. n is the prime vertical radius, and
    // x, y, z follow the standard geodetic-to-ECEF formulas, which the packet's description must
    // invert.
    const double a = 6378137.0, e2 = 0.006694379990141663;
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    const double x = (n + h) * std::cos(lat) * std::cos(lon), y = (n + h) * std::cos(lat) * std::sin(lon),
                 z = (n * (1 - e2) + h) * std::sin(lat);
    const Bytes golden = RTKFixGolden(x, y, z);
    CRTKFixPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 0, golden));
    const RTKFixRecord& r = packet.GetRecord();
    EXPECT_EQ(r.timeOfWeek, 345600000u);
    EXPECT_EQ(r.timeOfWeekSeconds, 345600.0);
    EXPECT_EQ(r.gpsWeek, 2345);
    EXPECT_EQ(r.solutionType, 7);
    EXPECT_EQ(r.statusR1, 11);
    EXPECT_EQ(r.statusR2, 12);
    EXPECT_EQ(r.quality, 3);
    // The ECEF double comes through decoding bit for bit, so exact equality holds.
    EXPECT_EQ(r.ecefPosition[1], y);
    EXPECT_EQ(r.positionCovariance[0], 0.5);
    EXPECT_EQ(r.positionCovariance[8], 4.5);
    EXPECT_EQ(r.dilutions.vdop, 2.0f);
    EXPECT_EQ(r.residual, 0.75);
    EXPECT_EQ(r.carriedDouble, -8.0);
    EXPECT_EQ(r.satelliteCount, 2);
    EXPECT_EQ(r.countByte, 0x99);
    EXPECT_EQ(r.satelliteNumbers[1], 65);
    EXPECT_EQ(r.satelliteSystems[1], 1);
    EXPECT_EQ(r.satelliteBytes[0], 0x41);
    EXPECT_EQ(r.correctionAge, 2.25);
    EXPECT_EQ(r.value1, 0xDEADBEEFu);
    EXPECT_EQ(r.byte3, 3);
    EXPECT_EQ(r.noCorrections, 1);
    EXPECT_EQ(r.precise, 1);
    EXPECT_EQ(r.double1, 6.5);
    EXPECT_EQ(r.byte4, 4);
    EXPECT_EQ(r.double2, 7.5);
    EXPECT_EQ(r.byte6, 6);
    EXPECT_EQ(r.value2, 0x80808080u);
    EXPECT_EQ(r.statusR3, 13);
    EXPECT_EQ(r.statusR5, 15);
    EXPECT_EQ(r.referenceStationId, -300);
    // The position is printed in degrees after conversion from ECEF. Age 2.25 is printed with one
    // decimal as 2.2. The tail joins solutionType, statusR1, statusR2 and the three bytes from
    // statusR3 to statusR5.
    EXPECT_EQ(DescribeText(packet), "RTK Fix Packet - msec: 345600000   lat: 45.00000000   lon: 10.00000000   "
                                    "alt: 100.000000 svs: 2 age: 2.2 7/11/12/13/14/15");
    EXPECT_EQ(EncodePacket(packet).payload, golden);
}

TEST(FixPackets, RTKNoFixIsEmpty)
{
    CRTKNoFixPacket packet;
    // The RTK no-fix form has an empty payload: zero bytes parse, the described time stays 0, and
    // four bytes are refused.
    EXPECT_TRUE(ParsePayload(packet, 0, {}));
    EXPECT_EQ(DescribeText(packet), "RTK NoFix Packet - msec: 0");
    const Encoded back = EncodePacket(packet);
    EXPECT_TRUE(back.ok);
    EXPECT_TRUE(back.payload.empty());
    EXPECT_FALSE(ParsePayload(packet, 0, Bytes(4, 0)));
}

// Full and mini fixes for any counts, filled with a running byte pattern; counts beyond the
// record's room are written as given, so only the count check can refuse them.
Bytes FixPayload(bool full, int q, int n, int c)
{
    PayloadBytes p;
    uint8_t next = 1;
    auto bytes = [&](int count) {
        for (int i = 0; i < count; ++i)
            p.u8(next++);
    };
    // 27 bytes of time, bias, value, drift, week and status come first, then the count bytes.
    bytes(27);
    if (full)
        p.u8(q);
    p.u8(n);
    // 104 bytes: covariance, geodetic and ECEF position, and the two velocity triples.
    bytes(104);
    if (full) {
        // 32 dilution bytes, 4 per Q entry, 4 per used satellite, 8 (n + 1) list P bytes only when
        // n is non-zero, and 4 for valueE.
        bytes(32 + 4 * q + 4 * n + (n ? 8 * (n + 1) : 0) + 4);
        p.u8(c);
        // Two bytes per pair, then 57 fixed bytes: 9 solution bytes, the station id, three
        // doubles, the age, one byte, valuesH and five mode bytes. With q = n = c = 0 the whole is
        // 27 + 2 + 104 + 36 + 1 + 57 = 227.
        bytes(2 * c + 9 + 2 + 24 + 4 + 1 + 12 + 5);
    } else {
        // Mini: n + 1 satellite values, 32 dilution bytes, 3 per used satellite and 24 fixed
        // bytes. So n = 0 gives 28 + 104 + 4 + 32 + 24 = 192, and each further n adds 7.
        bytes(4 * (n + 1) + 32 + 3 * n + 6 + 1 + 12 + 5);
    }
    return p.bytes();
}

TEST(FixPackets, LengthsFollowTheCountsAndCountsBeyondTheListsAreRefused)
{
    struct Case {
        bool full;
        int q, n, c;
        size_t length;
        bool parses;
    };
    // These cases show Q up to 10, used satellites up to 43 and pairs up to 44 parsing. Counts of
    // 11, 44 and 45 are refused even though the payload length matches them.
    const Case cases[] = {
        {true, 0, 0, 0, 227, true},                 // no list P pairs
        {true, 0, 1, 0, 227 + 4 + 16, true},
        {true, 0, 3, 0, 227 + 12 + 32, true},
        {true, 10, 43, 44, 227 + 40 + 172 + 88 + 352, true}, // every list full
        {true, 11, 0, 0, 227 + 44, false},
        {true, 0, 44, 0, 227 + 176 + 360, false},
        {true, 0, 0, 45, 227 + 90, false},
        {true, 255, 255, 255, 227 + 1020 + 1020 + 2048 + 510, false},
        {false, 0, 0, 0, 192, true},                // still one satellite value
        {false, 0, 3, 0, 192 + 21, true},
        {false, 0, 43, 0, 192 + 301, true},
        {false, 0, 44, 0, 192 + 308, false},
    };
    for (const Case& k : cases) {
        const Bytes payload = FixPayload(k.full, k.q, k.n, k.c);
        ASSERT_EQ(payload.size(), k.length) << k.full << " " << k.q << "/" << k.n << "/" << k.c;
        const uint32_t subId = k.full ? 1 : 2;
        auto packet = std::make_unique<CFixPacket>();
        EXPECT_EQ(ParsePayload(*packet, subId, payload), k.parses) << k.full << " " << k.q << "/" << k.n << "/" << k.c;
        if (!k.parses)
            continue;
        EXPECT_EQ(EncodePacket(*packet).payload, payload);
        // Each accepted payload must re-encode to itself and is refused one byte shorter or
        // longer, so the length must follow the counts exactly.
        Bytes shorter(payload.begin(), payload.end() - 1), longer = payload;
        longer.push_back(0);
        EXPECT_FALSE(ParsePayload(*packet, subId, shorter));
        EXPECT_FALSE(ParsePayload(*packet, subId, longer));
    }
}

TEST(FixPackets, ShortLongAndUnknownFormsAreRefused)
{
    struct Case {
        uint32_t id, subId;
        Bytes payload;
    };
    // Under ID 2, four and six bytes bracket the five-byte payload that CNoFixPacket accepts
    // below. ID 3 refuses sub-ID 3 and a mini-length payload under sub-ID 0. ID 37 refuses an RTK
    // payload one byte off either way.
    const Case cases[] = {
        {2, 0, Bytes(4, 1)}, {2, 0, Bytes(6, 1)}, {36, 0, Bytes(1, 0)},
        {3, 3, FixPayload(true, 0, 0, 0)}, {3, 0, FixPayload(false, 0, 0, 0)},
        {37, 0, [] { Bytes b = RTKFixGolden(1, 2, 3); b.pop_back(); return b; }()},
        {37, 0, [] { Bytes b = RTKFixGolden(1, 2, 3); b.push_back(0); return b; }()},
    };
    for (const Case& k : cases) {
        auto packet = CreateModulePacket(k.id);
        EXPECT_FALSE(ParsePayload(*packet, k.subId, k.payload)) << k.id << "/" << k.subId << " " << k.payload.size();
    }
    CNoFixPacket noFix;
    EXPECT_TRUE(ParsePayload(noFix, 0, Bytes(5, 1)));
}

TEST(FixPackets, UnknownFixFormNeitherEncodesNorLosesItsName)
{
    CFixPacket packet;
    // The result is ignored. The test checks what an unknown sub-ID leaves behind: an Unknown name
    // and a packet that will not encode.
    ParsePayload(packet, 3, FixPayload(true, 0, 0, 0));
    EXPECT_EQ(LogNameText(packet), "Unknown");
    EXPECT_EQ(DescribeText(packet).rfind("Unknown  Fix Packet - msec: ", 0), 0u) << DescribeText(packet);
    EXPECT_FALSE(EncodePacket(packet).ok);
}

TEST(FixPackets, RTKSatelliteCountBeyondItsListsIsRefused)
{
    PayloadBytes p = RTKFixHead(1, 2, 3);
    // Count 25, followed by 75 bytes for its three lists. The parse refuses it, and setting the
    // same count on the record also stops the encoder.
    p.u8(25).u8(0).fill(75, 1).fill(47, 0);
    CRTKFixPacket packet;
    EXPECT_FALSE(ParsePayload(packet, 0, p.bytes()));
    packet.GetRecord().satelliteCount = 25;
    EXPECT_FALSE(EncodePacket(packet).ok);
}

TEST(Geodetic, PolesEquatorAndLongitudeRange)
{
    // The Earth's centre decodes to latitude π/2 with a height of minus the semi-major axis.
    const GeodeticPosition centre = EcefToGeodetic(0, 0, 0);
    EXPECT_EQ(centre.latitude, std::numbers::pi / 2);
    EXPECT_EQ(centre.longitude, 0.0);
    EXPECT_EQ(centre.height, -6378137.0);
    // z is the WGS-84 semi-minor axis plus 100 m, negated, so the height comes back as 100.
    const GeodeticPosition south = EcefToGeodetic(0, 0, -6356852.314245179);
    EXPECT_EQ(south.latitude, -std::numbers::pi / 2);
    EXPECT_NEAR(south.height, 100.0, 1e-6);
    const GeodeticPosition equator = EcefToGeodetic(6378137.0, 0, 0);
    EXPECT_EQ(equator.latitude, 0.0);
    EXPECT_EQ(equator.longitude, 0.0);
    EXPECT_NEAR(equator.height, 0.0, 1e-9);
    // A point just west of the prime meridian gets a longitude just below 2π, so longitudes fall
    // in [0, 2π) rather than going negative.
    const GeodeticPosition west = EcefToGeodetic(6378137.0, -1.0, 0);
    EXPECT_LT(west.longitude, 2 * std::numbers::pi);
    EXPECT_GT(west.longitude, 2 * std::numbers::pi - 1e-6);
    // A NaN input carries through to the latitude.
    const GeodeticPosition nan = EcefToGeodetic(NAN, 1.0, 1.0);
    EXPECT_TRUE(std::isnan(nan.latitude));
}

} // namespace
