// Records made from the configuration, platform, fix and altimeter inputs: the values each field
// takes, the fix-flag table, non-finite inputs and the pool left as it was when no record is made.
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"
#include "Host/OLIXSvc/recording/OLIXConv.h"
#include "DatRecordBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Each test gets a fresh pool and a converter that takes records from it, so the free count starts
// at the pool size. Records left unreleased stay taken for the rest of that test.
class DatConversion : public ::testing::Test {
protected:
    // Fails the test without stopping it when no bytes come back. The offsets below add 4 to skip
    // the bytes before the body.
    std::vector<uint8_t> Encode(CDatRecord* record)
    {
        std::vector<uint8_t> bytes = EncodeRecord(record);
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }

    std::unique_ptr<CDatRecordPool> pool =
        std::make_unique<CDatRecordPool>(ShortageReport::eEvery, kNoFreeDatRecordText);
    COLIXConv conv{*pool};
};

TEST(DatFixFlags, FollowTheFixKindAndState)
{
    struct Case {
        uint8_t precise;
        uint32_t solutionFlag;
        uint32_t fixType;
        uint32_t secondStatus;
        uint32_t correctionsCurrent;
        uint8_t flags;
    };
    // A correctionsCurrent of 0, or of 0x100, gives 0x00 whatever the other fields are, so only
    // its low byte gates the flags. With precise set, secondStatus 0 adds 0x80 (0xC5 against
    // 0x45).
    const Case cases[] = {
        {0, 1, 2, 1, 1, 0x54},
        {1, 0, 3, 0, 1, 0xC5},
        {1, 0, 3, 1, 1, 0x45},
        {0, 0, 4, 5, 1, 0x43},
        {0, 1, 5, 0, 1, 0x04},
        {0, 2, 1, 0, 1, 0x10},
        {0, 1, 7, 0, 1, 0x14},
        {0, 0, 8, 0, 1, 0x53},
        {0, 1, 9, 0, 1, 0x04},
        {0, 1, 0, 0, 1, 0x04},
        {1, 1, 2, 0, 0, 0x00},
        {0, 1, 2, 0, 0x100, 0x00}, // only the low byte counts
    };
    for (const Case& c : cases) {
        PositionFix fix;
        fix.precise = c.precise;
        fix.solutionFlag = c.solutionFlag;
        fix.fixType = c.fixType;
        fix.secondStatus = c.secondStatus;
        fix.correctionsCurrent = c.correctionsCurrent;
        EXPECT_EQ(COLIXConv::FixFlags(fix), c.flags)
            << int(c.precise) << " " << c.solutionFlag << " " << c.fixType << " " << c.secondStatus << " "
            << c.correctionsCurrent;
    }
}

TEST_F(DatConversion, PositionFromTheFix)
{
    auto packet = std::make_unique<CPositionFixPacket>();
    PositionFix& fix = packet->Fix();
    fix.latitude = std::numbers::pi / 3; // 60 degrees: cos 0.5
    fix.longitude = -std::numbers::pi / 4;
    fix.ellipsoidHeight = 512.25;
    fix.clockBias = 12.5;
    fix.clockDrift = -0.25f;
    fix.dilutions[0] = 1.75f;
    fix.velocity[0] = 4.0f;  // east
    fix.velocity[1] = -2.0f; // north
    fix.velocity[2] = 0.5f;  // up
    fix.timeOfWeek = 296430.9876;
    fix.fixType = 2;
    fix.usedCount = 12;
    for (int i = 0; i < 12; ++i) {
        fix.usedChannels[i] = static_cast<uint8_t>(i);
        fix.usedNumbers[i] = static_cast<uint8_t>(100 + i);
    }
    // Convert_11_1 returns null without this packet, as the last test checks.
    const auto measurement = std::make_unique<CConfigPacket>(); // only its presence counts

    CDatRecord* record = conv.Convert_11_1(packet.get(), measurement.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Count(), 1);
    const DatRecord11& r = record->Fields().r11;
    // Angles are expected in semicircles: pi/3 radians divided by pi gives 1/3, and -pi/4 gives
    // -0.25.
    EXPECT_DOUBLE_EQ(r.latitude, 1.0 / 3);
    EXPECT_DOUBLE_EQ(r.longitude, -0.25);
    EXPECT_EQ(r.height, 512.25);
    EXPECT_EQ(r.a, 12.5);
    EXPECT_EQ(r.b, -0.25);
    EXPECT_EQ(r.pdop, 1.75);
    // The latitude rate is the north velocity, -2, times the factor. The east term also takes
    // cos(latitude) = 0.5.
    EXPECT_DOUBLE_EQ(r.latitudeRate, -2.0 * 1.5706706731410453e-7);
    EXPECT_DOUBLE_EQ(r.eastTerm, 4.0 * 1.5706706731410453e-7 * 0.5) << "multiplied by the cosine";
    EXPECT_EQ(r.upVelocity, 0.5);
    // 296430.9876 s gives 296430987 ms, so the milliseconds are truncated, not rounded.
    EXPECT_EQ(r.timeOfWeekMs, 296430987u);
    EXPECT_EQ(r.fixFlags, 0x54);
    const auto bytes = Encode(record);
    // In the 106 bytes, the 12 used channels start at 4 + 78 and the 12 numbers at 4 + 90. The
    // last number, 100 + 11, is at 4 + 101.
    ASSERT_EQ(bytes.size(), 106u);
    EXPECT_EQ(bytes[4 + 78], 0) << "first list: channels";
    EXPECT_EQ(bytes[4 + 78 + 12], 100) << "second list: numbers";
    EXPECT_EQ(bytes[4 + 78 + 23], 111);
}

TEST_F(DatConversion, NonFiniteFixTimesBecomeZero)
{
    auto packet = std::make_unique<CPositionFixPacket>();
    const auto measurement = std::make_unique<CConfigPacket>();
    // NaN, a negative time and infinity all store 0. Each record is released so the pool does not
    // run short inside the loop.
    for (double tow : {std::nan(""), -5.0, std::numeric_limits<double>::infinity()}) {
        packet->Fix().timeOfWeek = tow;
        CDatRecord* record = conv.Convert_11_1(packet.get(), measurement.get());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Fields().r11.timeOfWeekMs, 0u) << tow;
        record->Release();
    }
}

TEST_F(DatConversion, SettingsFromTheConfiguration)
{
    CTimeBase::GetInstance()->SetWeekTime(100.0, 2345, CTimeBase::GetInstance()->GetElapsedSeconds());
    auto config = std::make_unique<CConfigPacket>();
    // 0.17453292 rad times 57.2958 is about 10.0; adding 0.5 and truncating gives 10 whole
    // degrees. The masks 12.9 and 30.2 are truncated to 12 and 30 in the group record.
    config->GetRecord().elevationMask = 0.17453292f;
    config->GetRecord().pdopMask = 12.9f;
    config->GetRecord().signalMask = 30.2f;

    CDatRecord* settings = conv.Convert_5_1(config.get());
    ASSERT_NE(settings, nullptr);
    const auto bytes = Encode(settings);
    ASSERT_EQ(bytes.size(), 65u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4 + 2]), 5), std::string("0001\0", 5));
    EXPECT_EQ(bytes[4 + 7], 1);
    EXPECT_EQ(bytes[4 + 16] | bytes[4 + 17] << 8, 2345);
    EXPECT_EQ(bytes[4 + 26], 10) << "mask angle in whole degrees";
    EXPECT_EQ(bytes[4 + 27], 4);
    EXPECT_EQ(bytes[4 + 34], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4 + 36]), 4), std::string("001\0", 4));

    CDatRecord* groups = conv.Convert_30_3(config.get());
    ASSERT_NE(groups, nullptr);
    const DatRecord30& r = groups->Fields().r30;
    EXPECT_EQ(r.groupCount, 3);
    EXPECT_EQ(r.group1Length, 8);
    EXPECT_EQ(r.group2Length, 3);
    EXPECT_EQ(r.group3Length, 8);
    EXPECT_EQ(r.angleDeg, 10);
    EXPECT_EQ(r.setting1, 12) << "whole part of the value at 28";
    EXPECT_EQ(r.setting2, 30) << "whole part of the value at 24";

    // The expected 0 and 255 are the ends of an 8-bit unsigned range. NaN gives 0, -3 clamps to 0
    // and 1e9 clamps to 255.
    config->GetRecord().elevationMask = std::nanf("");
    config->GetRecord().pdopMask = -3.0f;
    config->GetRecord().signalMask = 1e9f;
    CDatRecord* odd = conv.Convert_30_3(config.get());
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->Fields().r30.angleDeg, 0);
    EXPECT_EQ(odd->Fields().r30.setting1, 0);
    EXPECT_EQ(odd->Fields().r30.setting2, 255);
}

TEST_F(DatConversion, VersionsFromThePlatformPacket)
{
    auto platform = std::make_unique<CPlatformPacket>();
    PlatformRecord& p = platform->GetRecord();
    p.engineVersion = 412;
    // Only the low 16 bits, 0x1234, are expected in moduleBuild.
    p.firmwareVersion = 0x0203'1234;
    p.buildYear = 2026;
    p.buildMonth = 11;
    p.buildDay = 30;
    ReceiverVersionBlock version;
    version.productCode = 0x1234;
    CDatRecord* record = conv.Convert_5_2(platform.get(), version);
    ASSERT_NE(record, nullptr);
    const DatRecord5_2& r = record->Fields().r5_2;
    EXPECT_EQ(r.moduleVersion, 412);
    EXPECT_EQ(r.moduleBuild, 0x1234);
    EXPECT_EQ(r.firmwareMonth, 11);
    EXPECT_EQ(r.firmwareDay, 30);
    EXPECT_EQ(r.firmwareYear, 2026);
    // Only the low byte of the 16-bit product code is kept.
    EXPECT_EQ(r.productCode, 0x34);
    const auto bytes = Encode(record);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes[4 + 37], 0x2B);
    EXPECT_EQ(bytes[4 + 38], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4 + 12]), 12), std::string("00000\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4 + 24]), 12), std::string("00001\0\0\0\0\0\0\0", 12));
}

TEST_F(DatConversion, AltitudeFromTheAltimeter)
{
    AltimeterStatus altimeter;
    altimeter.calibrated = 1;
    altimeter.pressure = 101325.0f;
    altimeter.altitude = 123.5f;
    altimeter.values[0] = 16.0f; // kept at 16
    altimeter.values[1] = 20.0f; // kept at 20
    CDatRecord* record = conv.Convert_34_0(altimeter, 2345, 345600);
    ASSERT_NE(record, nullptr);
    const DatRecord34::Entry& e = record->Fields().r34.entries[0];
    EXPECT_EQ(e.secondsOfWeek, 345600.0);
    EXPECT_EQ(e.pressurePa, 101325.0f);
    EXPECT_EQ(e.altitude, 123.5f);
    // The two altimeter values are stored in swapped order: values[1] goes to the second field and
    // values[0] to the third.
    EXPECT_EQ(e.altimeterValue2, 20.0f);
    EXPECT_EQ(e.altimeterValue3, 16.0f);
    EXPECT_EQ(e.valid, 1);
    EXPECT_EQ(Encode(record).size(), 33u);

    // The valid flag follows calibrated, so the same inputs with calibrated 0 give valid 0.
    altimeter.calibrated = 0;
    CDatRecord* uncalibrated = conv.Convert_34_0(altimeter, 2345, 345601);
    ASSERT_NE(uncalibrated, nullptr);
    EXPECT_EQ(uncalibrated->Fields().r34.entries[0].valid, 0);
}

TEST_F(DatConversion, GpsEphemerisFlagsAndSemicircles)
{
    auto nav = std::make_unique<CNavPacket>();
    GpsEphemeris& e = nav->GetRecord().gps;
    e.ephemerisSatellite = 23;
    e.timeValue = -3.9f;
    e.orbit.singles[2] = 1e12f; // beyond a 32-bit integer
    e.orbit.doubles[0] = std::numbers::pi / 2;
    e.orbit.singles[8] = 0.75f; // copied, not an angle
    e.orbit.doubles[8] = -std::numbers::pi;
    e.orbit.perSatelliteWord = 0x1234;
    struct Case {
        uint8_t byte44, byte45, byte46, byte47, byte198;
        uint32_t flags;
    };
    // Each row sets one group of named bits. Byte 45 bit 0 gives 0x0001. Byte 44's low 2 bits move
    // up one place (0x03 gives 0x0006). Byte 47's low 6 bits move up four (0x3F gives 0x3F0). Byte
    // 198 bit 0 gives 0x0400. Byte 46's low 4 bits move up eleven (0x0F gives 0x7800).
    const Case cases[] = {
        {0, 1, 0, 0, 0, 0x0001},
        {0x03, 0, 0, 0, 0, 0x0006},
        {0, 0, 0, 0x3F, 0, 0x03F0},
        {0, 0, 0, 0, 1, 0x0400},
        {0, 0, 0x0F, 0, 0, 0x7800},
        {0xFC, 0xFE, 0xF0, 0xC0, 0xFE, 0x0000}, // only the named bits count
    };
    for (const Case& c : cases) {
        e.clockBytes38[0] = c.byte44;
        e.clockBytes38[1] = c.byte45;
        e.clockBytes38[2] = c.byte46;
        e.clockBytes38[3] = c.byte47;
        e.orbit.byte = c.byte198;
        CDatRecord* record = conv.Convert_21_0(nav.get());
        ASSERT_NE(record, nullptr);
        const DatRecord21& r = record->Fields().r21;
        EXPECT_EQ(r.flags, c.flags) << std::hex << c.flags;
        EXPECT_EQ(r.satellite, 23);
        EXPECT_EQ(r.e, 0x34);
        // -3.9 is truncated to -3, and 1e12 clamps to the largest 32-bit value.
        EXPECT_EQ(r.f, -3) << "truncated toward zero";
        EXPECT_EQ(r.h, std::numeric_limits<int32_t>::max());
        // pi/2 divided by pi gives 0.5, and -pi gives -1.0. The single at index 8 is copied
        // unscaled.
        EXPECT_DOUBLE_EQ(r.values[5], 0.5) << "P in semicircles";
        EXPECT_EQ(r.values[15], 0.75) << "Z copied";
        EXPECT_DOUBLE_EQ(r.values[18], -1.0) << "AC in semicircles";
        EXPECT_EQ(Encode(record).size(), 190u);
        // Released on each pass so the six conversions do not drain the pool.
        record->Release();
    }
}

TEST_F(DatConversion, GlonassEphemerisOnlyFromGlonassPackets)
{
    auto nav = std::make_unique<CNavPacket>();
    GlonassEphemeris& g = nav->GetRecord().glonass;
    g.slotNumber = 7;
    g.values114[3] = 1799; // seconds: index 1
    // Only the low byte 0x42 is expected in value4. The status bytes at 2 and 12 are expected to
    // OR to 0x81.
    g.value146 = 0x0142;
    g.bytes148[2] = 0x01;
    g.bytes148[12] = 0x80;
    g.bytes148[8] = 0x55;
    for (int i = 0; i < 14; ++i)
        g.values2[i] = 8.0 * (i + 1); // the payload offset of each double
    // Every sub-id other than 1 gives no record and takes none from the pool.
    for (uint32_t subId : {0u, 2u, 3u, 4u, 5u}) {
        nav->SetSubId(subId);
        EXPECT_EQ(conv.Convert_28_0(nav.get()), nullptr) << subId;
    }
    EXPECT_EQ(pool->FreeCount(), CDatRecordPool::Size()) << "no record taken";

    nav->SetSubId(1);
    CDatRecord* record = conv.Convert_28_0(nav.get());
    ASSERT_NE(record, nullptr);
    const DatRecord28::Version2& v = record->Fields().r28.v2;
    EXPECT_EQ(v.slot, 7);
    EXPECT_EQ(v.timeIndex, 1);
    EXPECT_EQ(v.value4, 0x42);
    EXPECT_EQ(v.statusOr, 0x81);
    EXPECT_EQ(v.status[3], 0x55);
    // Each double holds its own payload offset, so this order shows which source fills each field.
    // Fields 9 to 13 are filled out of source order.
    const double offsets[14] = {8, 16, 24, 32, 40, 48, 56, 64, 72, 96, 80, 88, 112, 104};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(v.values[i], offsets[i]) << i;
    EXPECT_EQ(Encode(record).size(), 139u);
}

TEST_F(DatConversion, UtcAndIonosphereWithTheGpsSecondsOfTheirArrival)
{
    CTimeBase* time = CTimeBase::GetInstance();
    // The arrival at stopwatch 7.5 is 2.5 s after the reference, and 1002 s is expected, so the
    // half second is dropped.
    time->SetWeekTime(1000.0, 2000, 5.0); // 2000 weeks and 1000 s at stopwatch 5 s
    auto iono = std::make_unique<CIonoPacket>();
    auto utc = std::make_unique<CUTCPacket>();
    // Ionosphere coefficients arrive as float bit patterns and are expected widened to double:
    // -1.5f gives -1.5.
    iono->GetRecord().coefficients[7] = std::bit_cast<uint32_t>(-1.5f);
    iono->SetReceiveTime(7.5);
    UTCParameters& u = utc->GetRecord();
    const double b = 3.25e-9;
    std::memcpy(u.bytes0, &b, sizeof b);
    u.value8 = std::bit_cast<uint32_t>(2.5f);
    u.leapSeconds = 18;
    u.leapSecondsAfterChange = 19;
    // Only the low byte, 0x34, of the reference week is expected in utcWeek.
    u.referenceWeek = 0x1234;
    u.leapChangeDay = 7;

    // Both the ionosphere and the UTC packet are needed; either one alone gives null.
    EXPECT_EQ(conv.Convert_15_0(iono.get(), nullptr), nullptr);
    EXPECT_EQ(conv.Convert_15_0(nullptr, utc.get()), nullptr);
    CDatRecord* record = conv.Convert_15_0(iono.get(), utc.get());
    ASSERT_NE(record, nullptr);
    const DatRecord15& r = record->Fields().r15;
    EXPECT_EQ(r.ionosphere[7], -1.5);
    EXPECT_EQ(r.utcA, 2.5);
    EXPECT_EQ(r.utcB, b);
    EXPECT_EQ(r.leapSeconds, 18);
    EXPECT_EQ(r.futureLeapSeconds, 19);
    EXPECT_EQ(r.gpsSeconds, 2000.0 * 604800 + 1002.0);
    EXPECT_EQ(r.utcWeek, 0x34);
    EXPECT_EQ(r.leapDay, 7);
    EXPECT_EQ(Encode(record).size(), 124u);
}

// A missing input takes no record; an empty pool gives none.
TEST_F(DatConversion, NoRecordWithoutItsInputsOrAFreeRecord)
{
    auto fix = std::make_unique<CPositionFixPacket>();
    auto config = std::make_unique<CConfigPacket>();
    ReceiverVersionBlock version;
    EXPECT_EQ(conv.Convert_5_1(nullptr), nullptr);
    EXPECT_EQ(conv.Convert_30_3(nullptr), nullptr);
    EXPECT_EQ(conv.Convert_5_2(nullptr, version), nullptr);
    EXPECT_EQ(conv.Convert_11_1(fix.get(), nullptr), nullptr);
    EXPECT_EQ(conv.Convert_11_1(nullptr, config.get()), nullptr);
    EXPECT_EQ(conv.Convert_21_0(nullptr), nullptr);
    EXPECT_EQ(conv.Convert_28_0(nullptr), nullptr);
    EXPECT_EQ(pool->FreeCount(), CDatRecordPool::Size());

    // Takes every free record until GetFreeDatRecord returns null. After that, converters with all
    // inputs present still return null.
    while (GetFreeDatRecord(*pool)) {
    }
    EXPECT_EQ(conv.Convert_30_3(config.get()), nullptr);
    EXPECT_EQ(conv.Convert_34_0(AltimeterStatus{}, 1, 2), nullptr);
    EXPECT_EQ(conv.Convert_21_0(std::make_unique<CNavPacket>().get()), nullptr);
}

} // namespace
