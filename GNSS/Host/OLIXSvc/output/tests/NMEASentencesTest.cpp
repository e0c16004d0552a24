// Exact sentences for fixes and satellite sets built by hand: positions, qualities and flags, talkers,
// GSA and GSV splitting, speed and course limits, ZDA, ALM, and fixes whose numbers are unusable.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "NMEASentenceText.h"
#include "RecordingComm.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

namespace {

using namespace nmeatest;

class NMEASentencesTest : public testing::Test {
protected:
    NMEASentencesTest()
    {
        // Worked fix: latitude -0.5 rad is -28.6479 degrees, printed as 2838.873385 S; longitude
        // 2.0 rad is 114.5916 degrees, printed as 11435.493542 E.
        PositionFix& fix = m_fixPacket->Fix();
        fix.source = eFixSourceOlix;
        fix.valid = 1;
        fix.fixType = eFixOlixAutonomous;
        fix.solutionFlag = 1;
        fix.latitude = -0.5;
        fix.longitude = 2.0;
        // GGA shows 100.46 for the altitude and 150.0 - 100.456 = 49.544, printed as 49.54, for
        // the separation.
        fix.seaLevelHeight = 100.456;
        fix.ellipsoidHeight = 150.0;
        // The three dilutions appear in GSA as 2.5, 1.2 and 2.1 in index order; index 1 (1.25) is
        // also GGA's dilution field.
        fix.dilutions[0] = 2.5f;
        fix.dilutions[1] = 1.25f;
        fix.dilutions[2] = 2.125f;
        // With differential quality, GGA shows this as 3.2 and the station as 0017.
        fix.correctionAge = 3.25f;
        fix.correctionStation = 17;
        fix.heading = 1.0;
        // 10 m/s is 19.44 knots, which RMC prints as 019.4.
        fix.horizontalSpeed = 10.0;
        fix.speed3d = 12.0;
        UseSatellites({{0, 3}, {0, 7}, {0, 12}});
        m_context.m_Fix = m_fixPacket.get();
        m_context.m_FixValid = 1;
        // Three whole days plus 45296.5 s; the sentences print only the time of day, 12:34:56.50
        // as 123456.50.
        m_context.m_UTCSeconds = 3 * 86400.0 + 45296.5;
    }

    // Refills the parallel system and number arrays from index 0, so the used count equals the
    // number of pairs given.
    void UseSatellites(std::initializer_list<std::pair<uint8_t, uint8_t>> systemAndNumber)
    {
        PositionFix& fix = m_fixPacket->Fix();
        fix.usedCount = 0;
        for (auto [system, number] : systemAndNumber) {
            fix.usedSystems[fix.usedCount] = system;
            fix.usedNumbers[fix.usedCount++] = number;
        }
    }

    // The sentences of a maker's packet; the packet goes back to the pool.
    std::vector<Fields> Take(CNMEAPacketOut* packet)
    {
        EXPECT_NE(packet, nullptr);
        if (!packet)
            return {};
        const std::string text = TextOf(*packet);
        packet->References().Release();
        return SplitSentences(text);
    }
    std::string TakeText(CNMEAPacketOut* packet)
    {
        // A null packet gives empty text, so the comparison fails instead of dereferencing null.
        const std::string text = packet ? TextOf(*packet) : "";
        if (packet)
            packet->References().Release();
        return text;
    }

    olixtest::TempDataRoot m_root;
    RecordingComm m_comm;
    CNMEAOutputHandler m_handler{&m_comm, nullptr};
    std::unique_ptr<CPositionFixPacket> m_fixPacket = std::make_unique<CPositionFixPacket>();
    NMEAEpochContext m_context;
    NMEAPortOptions m_options;
};

TEST_F(NMEASentencesTest, GGAOfAnAutonomousFix)
{
    // 15 fields: quality 1 for an autonomous fix, 03 satellites, and the two correction fields
    // empty.
    const auto s = Take(m_handler.MakeGGA(m_context, m_options));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Fields{"GPGGA", "123456.50", "2838.873385", "S", "11435.493542", "E", "1", "03", "1.2", "100.46",
                        "M", "49.54", "M", "", ""}));
}

struct FlagCase {
    const char* name;
    uint8_t flags;
    uint32_t fixType;
    Fields gga; // fields 6 to 14 after the position
};

class NMEAGGAFlagsTest : public NMEASentencesTest, public testing::WithParamInterface<FlagCase> {};

TEST_P(NMEAGGAFlagsTest, QualityAndFormOfTheSentence)
{
    const FlagCase& c = GetParam();
    m_fixPacket->Fix().fixType = c.fixType;
    m_options.m_GGAFlags = c.flags;
    const auto s = Take(m_handler.MakeGGA(m_context, m_options));
    ASSERT_EQ(s.size(), 1u);
    // Every form, even the empty one, keeps all 15 fields.
    ASSERT_EQ(s[0].size(), 15u);
    EXPECT_EQ(Fields(s[0].begin() + 6, s[0].end()), c.gga) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, NMEAGGAFlagsTest,
    testing::Values(
        FlagCase{"differential fix", 2, eFixOlixStation, {"2", "03", "1.2", "100.46", "M", "49.54", "M", "3.2", "0017"}},
        FlagCase{"invalid unless autonomous: empty form", 0x04, eFixOlixStation,
            {"0", "00", "", "", "M", "", "M", "", ""}},
        FlagCase{"invalid but keeping the position", 0x0C, eFixOlixStation,
            {"0", "03", "1.2", "100.46", "M", "49.54", "M", "3.2", "0017"}},
        FlagCase{"RTK fix", 2, eFixOvaraFixed, {"5", "03", "1.2", "100.46", "M", "49.54", "M", "3.2", "0017"}},
        FlagCase{"unknown fix type", 2, 9, {"0", "03", "1.2", "100.46", "M", "49.54", "M", "3.2", "0017"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(NMEASentencesTest, RTKFixGivesModeLetterF)
{
    m_fixPacket->Fix().fixType = eFixOvaraFixed;
    const auto gll = Take(m_handler.MakeGLL(m_context, m_options));
    ASSERT_EQ(gll.size(), 1u);
    // Status A with mode letter F; the fields follow the standard GLL order of position, time,
    // status and mode.
    EXPECT_EQ(gll[0], (Fields{"GPGLL", "2838.873385", "S", "11435.493542", "E", "123456.50", "A", "F"}));
}

TEST_F(NMEASentencesTest, WithoutAFixEverySentenceTakesItsEmptyForm)
{
    // No fix and zero UTC: RMC still prints 000000.00, while GGA and GST leave the time empty.
    m_context.m_FixValid = 0;
    m_context.m_UTCSeconds = 0.0;
    m_context.m_SVSelection.count = 3;
    m_context.m_SVSelection.satelliteSystems[0] = 0;
    m_context.m_SVSelection.satelliteSystems[1] = 3; // Galileo, not counted in version 1
    m_context.m_SVSelection.satelliteSystems[2] = 2;
    // The selection count is 02 because the GPS and GLONASS entries count and the Galileo one does
    // not.
    EXPECT_EQ(Take(m_handler.MakeGGA(m_context, m_options))[0],
        (Fields{"GPGGA", "", "", "", "", "", "0", "02", "", "", "M", "", "M", "", ""}));
    EXPECT_EQ(Take(m_handler.MakeGLL(m_context, m_options))[0], (Fields{"GPGLL", "", "", "", "", "", "V", "N"}));
    EXPECT_EQ(Take(m_handler.MakeVTG(m_context, m_options))[0],
        (Fields{"GPVTG", "", "T", "", "", "", "N", "", "K", "N"}));
    EXPECT_EQ(Take(m_handler.MakeRMC(m_context, m_options))[0],
        (Fields{"GPRMC", "000000.00", "V", "", "", "", "", "", "", "", "", "", "N"}));
    EXPECT_EQ(Take(m_handler.MakeGST(m_context, m_options))[0], (Fields{"GPGST", "", "", "", "", "", "", "", ""}));
}

// Without a fix, GGA counts the selected satellites of the systems its NMEA version knows: Galileo
// from version 2, QZSS and BeiDou from version 3.
TEST_F(NMEASentencesTest, WithoutAFixGGACountsTheSystemsOfItsVersion)
{
    m_context.m_FixValid = 0;
    const uint8_t systems[] = {0, 3, 4, 5, 2}; // GPS, Galileo, QZSS, BeiDou, GLONASS
    m_context.m_SVSelection.count = std::size(systems);
    std::copy(std::begin(systems), std::end(systems), m_context.m_SVSelection.satelliteSystems);
    // The NMEA version sits from bit 1 of m_Options: version 1 counts GPS and GLONASS (02),
    // version 2 adds Galileo (03), version 3 counts all five (05).
    for (const auto& [version, counted] : {std::pair{1u, "02"}, std::pair{2u, "03"}, std::pair{3u, "05"}}) {
        m_options.m_Options = static_cast<uint8_t>(version << 1);
        // Field 7 is GGA's satellite count.
        EXPECT_EQ(Take(m_handler.MakeGGA(m_context, m_options))[0][7], counted) << "version " << version;
    }
}

struct TalkerCase {
    uint32_t version;
    std::vector<std::pair<uint8_t, uint8_t>> used;
    const char* talker;
};

class NMEATalkerTest : public NMEASentencesTest, public testing::WithParamInterface<TalkerCase> {};

TEST_P(NMEATalkerTest, TalkerOfGGAAndGSA)
{
    const TalkerCase& c = GetParam();
    PositionFix& fix = m_fixPacket->Fix();
    fix.usedCount = 0;
    for (auto [system, number] : c.used) {
        fix.usedSystems[fix.usedCount] = system;
        fix.usedNumbers[fix.usedCount++] = number;
    }
    m_options.m_Options = static_cast<uint8_t>(c.version << 1);
    // Under version 1, GGA keeps the GP talker whatever systems are used, while GSA still takes
    // the talker of its case.
    EXPECT_EQ(Take(m_handler.MakeGGA(m_context, m_options))[0][0], std::string(c.version == 1 ? "GP" : c.talker) + "GGA");
    for (const Fields& gsa : Take(m_handler.MakeGSA(m_context, m_options, nullptr)))
        EXPECT_EQ(gsa[0], std::string(c.talker) + "GSA");
}

// One system gives its own talker (GP, GL, GA, QZ, BD); a mix, including GPS with the SBAS number
// 120, gives GN, and so does an empty used list.
INSTANTIATE_TEST_SUITE_P(Cases, NMEATalkerTest,
    testing::Values(TalkerCase{2, {{0, 1}, {0, 2}}, "GP"}, TalkerCase{2, {{0, 1}, {2, 5}}, "GN"},
        TalkerCase{2, {{0, 1}, {1, 120}}, "GN"}, TalkerCase{2, {{2, 5}}, "GL"}, TalkerCase{3, {{3, 11}}, "GA"},
        TalkerCase{3, {{4, 193}}, "QZ"}, TalkerCase{3, {{5, 30}}, "BD"}, TalkerCase{1, {{0, 1}, {2, 5}}, "GN"},
        TalkerCase{2, {}, "GN"}));

TEST_F(NMEASentencesTest, GSAOfGPSAndGLONASSCarriesSystemIds)
{
    UseSatellites({{0, 3}, {2, 5}, {0, 7}, {2, 9}});
    m_options.m_Options = 2 << 1;
    ConfigRecord config{};
    config.positionMode = 3;
    const auto s = Take(m_handler.MakeGSA(m_context, m_options, &config));
    ASSERT_EQ(s.size(), 2u);
    // Under version 2 each system gets its own GSA with a trailing system id, 1 for GPS and 2 for
    // GLONASS; GLONASS 5 and 9 show as 69 and 73.
    EXPECT_EQ(s[0], (Fields{"GNGSA", "A", "3", "03", "07", "", "", "", "", "", "", "", "", "", "", "2.5", "1.2", "2.1", "1"}));
    EXPECT_EQ(s[1], (Fields{"GNGSA", "A", "3", "69", "73", "", "", "", "", "", "", "", "", "", "", "2.5", "1.2", "2.1", "2"}));
}

TEST_F(NMEASentencesTest, GSAOfThirteenGPSSatellitesTakesTwoSentences)
{
    PositionFix& fix = m_fixPacket->Fix();
    fix.usedCount = 13;
    for (uint8_t i = 0; i < 13; ++i) {
        fix.usedSystems[i] = 0;
        fix.usedNumbers[i] = static_cast<uint8_t>(i + 1);
    }
    // With the solution flag cleared and no config passed, both sentences show M and 2 instead of
    // A and 3.
    fix.solutionFlag = 0;
    const auto s = Take(m_handler.MakeGSA(m_context, m_options, nullptr));
    ASSERT_EQ(s.size(), 2u);
    // Twelve numbers fill the first sentence and the thirteenth opens a second one; without a
    // version set there is no system id field (18 fields).
    EXPECT_EQ(s[0], (Fields{"GPGSA", "M", "2", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12",
                        "2.5", "1.2", "2.1"}));
    EXPECT_EQ(s[1], (Fields{"GPGSA", "M", "2", "13", "", "", "", "", "", "", "", "", "", "", "", "2.5", "1.2", "2.1"}));
}

TEST_F(NMEASentencesTest, GSAListsAreHeldToTheirRoom)
{
    PositionFix& fix = m_fixPacket->Fix();
    // 250 is past what the fix holds, so only the kSatelliteRoom entries filled below can be read.
    fix.usedCount = 250; // more than the fix can hold
    for (uint8_t i = 0; i < PositionFix::kSatelliteRoom; ++i) {
        fix.usedSystems[i] = 4; // QZSS, whose list holds five
        fix.usedNumbers[i] = static_cast<uint8_t>(193 + i % 5);
    }
    m_options.m_Options = 3 << 1;
    const auto s = Take(m_handler.MakeGSA(m_context, m_options, nullptr));
    ASSERT_EQ(s.size(), 2u); // the empty GPS list and one QZSS sentence
    // Numbers 193 to 197 are printed as sent, and the list stops after five, leaving the sixth
    // slot empty.
    EXPECT_EQ(Fields(s[1].begin() + 3, s[1].begin() + 9), (Fields{"193", "194", "195", "196", "197", ""}));
    // System id 5 for QZSS under version 3.
    EXPECT_EQ(s[1].back(), "5");
}

class NMEAGSVTest : public NMEASentencesTest {
protected:
    void AddSatellite(uint8_t system, uint8_t number, float elevation, float azimuth, uint16_t level)
    {
        // Each call fills the next channel, so the order of calls is the order of satellites in
        // GSV.
        ChannelBlock& block = m_measurement->channels[m_channels++];
        block.satelliteNumber = number;
        block.system = system;
        // -1 marks every signal slot unused, then signal slot 1 points at signals[0]; flags 0x63
        // count as tracked, and the level is in tenths, so 400 is 40.0 dB-Hz.
        for (auto& slot : block.signalMap)
            slot = -1;
        block.signalMap[1] = 0;
        block.signals[0].trackingFlags = 0x63;
        block.signals[0].signalLevel = level;
        block.elevation = elevation;
        block.azimuth = azimuth;
    }

    std::unique_ptr<MeasurementRecord> m_measurement = std::make_unique<MeasurementRecord>();
    uint32_t m_channels = 0;
};

TEST_F(NMEAGSVTest, NineGPSAndTwoSBASSatellitesInFourSentences)
{
    for (uint8_t i = 0; i < 9; ++i)
        AddSatellite(0, static_cast<uint8_t>(i + 1), 0.5f, 1.0f, static_cast<uint16_t>(400 + i));
    AddSatellite(1, 120, 0.1f, -0.5f, 354);
    AddSatellite(1, 133, 1.6f, 3.0f, 355);
    const auto s = Take(m_handler.MakeGSV(m_context, m_options, m_measurement.get()));
    // Nine GPS satellites take three sentences (4, 4 and 1), and the two SBAS ones open a fourth,
    // so the total reads 11 and each sentence is padded to 20 fields.
    ASSERT_EQ(s.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i][0], "GPGSV");
        EXPECT_EQ(s[i][1], "4");
        EXPECT_EQ(s[i][2], std::to_string(i + 1));
        EXPECT_EQ(s[i][3], "11");
        EXPECT_EQ(s[i].size(), 20u);
    }
    // 0.5 rad is 28.6 degrees, 1.0 rad 57.3; C/N0 40.0 dB-Hz.
    EXPECT_EQ(Fields(s[0].begin() + 4, s[0].begin() + 8), (Fields{"01", "29", "057", "40"}));
    // The ninth satellite has level 408, that is 40.8, printed as 41.
    EXPECT_EQ(Fields(s[2].begin() + 4, s[2].begin() + 8), (Fields{"09", "29", "057", "41"}));
    EXPECT_EQ(Fields(s[2].begin() + 8, s[2].end()), Fields(12, ""));
    // SBAS 120 and 133 show as 33 and 46; -0.5 rad of azimuth (-28.6 degrees, truncated toward zero) shows as 332, 1.6 rad of elevation
    // is held to 90; 35.4 dB-Hz rounds to 35, 35.5 to 36.
    EXPECT_EQ(Fields(s[3].begin() + 4, s[3].end()),
        (Fields{"33", "06", "332", "35", "46", "90", "172", "36", "", "", "", "", "", "", "", ""}));
}

TEST_F(NMEAGSVTest, SignalStrengthNeedsTheFourTrackingFlags)
{
    // 0x23 lacks the 0x40 bit of 0x63, so the level field stays empty while position and azimuth
    // still show.
    AddSatellite(0, 5, 0.5f, 1.0f, 400);
    m_measurement->channels[0].signals[0].trackingFlags = 0x23;
    AddSatellite(2, 4, 0.5f, 1.0f, 400);
    // Without a signal for slot 1 the GLONASS satellite has no level; its number 4 shows as 68.
    m_measurement->channels[1].signalMap[1] = -1;
    const auto s = Take(m_handler.MakeGSV(m_context, m_options, m_measurement.get()));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(Fields(s[0].begin() + 1, s[0].begin() + 8), (Fields{"1", "1", "01", "05", "29", "057", ""}));
    EXPECT_EQ(s[1][0], "GLGSV");
    EXPECT_EQ(Fields(s[1].begin() + 4, s[1].begin() + 8), (Fields{"68", "29", "057", ""}));
}

TEST_F(NMEAGSVTest, SecondFrequencySetsWithSignalIds)
{
    AddSatellite(0, 5, 0.5f, 1.0f, 400);
    ChannelBlock& block = m_measurement->channels[0];
    block.signalMap[2] = 1; // second frequency in slot 1
    block.signals[1].signalLevel = 300;
    block.signalMap[7] = 2; // L2C in slot 2 is preferred
    block.signals[2].signalLevel = 320;
    // Version 2 plus kSecondFrequencySets gives one sentence per signal set, each ending with its
    // signal id (1, then 4).
    m_options.m_Options = (2 << 1) | NMEAPortOptions::kSecondFrequencySets;
    const auto s = Take(m_handler.MakeGSV(m_context, m_options, m_measurement.get()));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0][7], "40");
    EXPECT_EQ(s[0].back(), "1");
    // Slot 2's level 320 (32) is shown, not slot 1's 300, because slot 2 is the one preferred.
    EXPECT_EQ(s[1][7], "32");
    EXPECT_EQ(s[1].back(), "4");
}

TEST_F(NMEASentencesTest, CourseAndSpeedAtTheirLimits)
{
    PositionFix& fix = m_fixPacket->Fix();
    // 359.6 degrees given in radians; both courses print as 0.0.
    fix.heading = 359.6 / 57.29577951308232;
    // 600 m/s is about 1166 knots and 2160 km/h; both speeds are held to 999.9.
    fix.horizontalSpeed = 600.0;
    const auto vtg = Take(m_handler.MakeVTG(m_context, m_options));
    EXPECT_EQ(vtg[0], (Fields{"GPVTG", "0.0", "T", "0.0", "M", "999.9", "N", "999.9", "K", "A"}));
    const auto rmc = Take(m_handler.MakeRMC(m_context, m_options));
    EXPECT_EQ(rmc[0][7], "999.9");
    EXPECT_EQ(rmc[0][8], "0.0");
}

TEST_F(NMEASentencesTest, VTGTakesThe3DSpeedWhenAsked)
{
    // Flag 0x20 takes speed3d (12 m/s) in place of the horizontal speed, printed with two decimals
    // and three integer digits.
    m_options.m_VTGFlags = 0x20;
    m_options.m_VTGSpeedDecimals = 2;
    const auto vtg = Take(m_handler.MakeVTG(m_context, m_options));
    // 1 rad is 57.3 degrees; 12 m/s is 23.33 knots and 43.20 km/h.
    EXPECT_EQ(vtg[0], (Fields{"GPVTG", "57.3", "T", "57.3", "M", "023.33", "N", "043.20", "K", "A"}));
}

TEST_F(NMEASentencesTest, RMCOfAFixCarriesTheUTCDate)
{
    m_context.m_UTCWeekTime.m_Week = 2303;
    m_context.m_UTCWeekTime.m_MsOfWeek = 4 * 86400000u + 45296500u;
    // The seconds lose their hundredths: 123456, not 123456.50; the date comes from the week and
    // ms of week, and the variation fields read 0.0 and E.
    m_options.m_RMCFlags = 0x12; // without hundredths
    const auto rmc = Take(m_handler.MakeRMC(m_context, m_options));
    EXPECT_EQ(rmc[0], (Fields{"GPRMC", "123456", "A", "2838.873385", "S", "11435.493542", "E", "019.4", "57.3",
                          "290224", "0.0", "E", "A"}));
}

TEST_F(NMEASentencesTest, ZDAAtAWeekAndLeapSecondOffset)
{
    // Week 2300, 345600 s of GPS time, 18 leap seconds: 23:59:42 UTC on 7 February 2024.
    m_context.m_UTCWeekTime.m_Week = 2300;
    m_context.m_UTCWeekTime.m_MsOfWeek = 345600000u - 18000u;
    EXPECT_EQ(TakeText(m_handler.MakeZDA(m_context, m_options)), "$GPZDA,235942.00,07,02,2024,00,00*6C\r\n");
    // Negative zone values: the minutes field prints 30 without a sign.
    m_options.m_ZoneHours = -5;
    m_options.m_ZoneMinutes = -30;
    EXPECT_EQ(SplitSentences(TakeText(m_handler.MakeZDA(m_context, m_options)))[0].back(), "30");
}

TEST_F(NMEASentencesTest, GSTWithAndWithoutAccuracy)
{
    // Without accuracy only the time is filled and the seven accuracy fields stay empty.
    EXPECT_EQ(Take(m_handler.MakeGST(m_context, m_options))[0], (Fields{"GPGST", "123456.50", "", "", "", "", "", "", ""}));
    FixAccuracy& accuracy = m_fixPacket->Fix().accuracy;
    // GST prints the first value with five decimals and the others with three; pi / 4 shows as
    // 45.000, and the fifth and sixth values appear as 0.750 and then 0.500.
    accuracy = {1.5, 2.25, 1.125, M_PI / 4, 0.5, 0.75, 3.0, 0.0, 5, {}, 1.0, 1, {}};
    EXPECT_EQ(Take(m_handler.MakeGST(m_context, m_options))[0],
        (Fields{"GPGST", "123456.50", "1.50000", "2.250", "1.125", "45.000", "0.750", "0.500", "3.000"}));
}

TEST_F(NMEASentencesTest, ALMOfAnInvalidAndAValidAlmanac)
{
    auto almanac = std::make_unique<AlmanacRecord>();
    almanac->satelliteNumber = 5;
    // A default almanac with only the number set prints week 0 and leaves every orbit field empty.
    EXPECT_EQ(TakeText(m_handler.MakeALM(*almanac)), "$GPALM,1,1,05,0,,,,,,,,,,,*4E\r\n");

    KeplerAlmanac& k = almanac->kepler;
    k.almanacTimeValue = 1.0f;
    k.week = 2295;
    // Only the low byte of 0x13F is printed (3f); e.g. eccentricity 0.0125 * 2^21 = 26214.4 gives
    // 6666, and the reference time 405504 / 4096 = 99 gives 63.
    k.health = 0x13F;
    k.eccentricity = 0.0125f;
    k.referenceTime = 405504.0f;
    k.inclination = 0.9599f;
    k.rateOfRightAscension = -8.0e-9f;
    k.sqrtSemiMajorAxis = 5153.6f;
    k.rightAscension = -2.5f;
    k.argumentOfPerigee = 0.75f;
    k.meanAnomaly = 3.0f;
    // Negative clock terms are printed as three-digit two's complement hex (f98, ffe).
    k.clockBias = -1.0e-4f;
    k.clockDrift = -1.0e-11f;
    // Expected hexadecimal worked out apart from this code (Python, the same scale factors).
    EXPECT_EQ(SplitSentences(TakeText(m_handler.MakeALM(*almanac)))[0],
        (Fields{"GPALM", "1", "1", "05", "2295", "3f", "6666", "63", "0b5b", "fd45", "a10ccd", "9a240e", "1e8ec8",
            "7a3b22", "f98", "ffe"}));
}

TEST_F(NMEASentencesTest, NumbersThatAreNotFiniteLeaveTheirFieldsEmpty)
{
    PositionFix& fix = m_fixPacket->Fix();
    // Each number that is not finite empties only its own fields: the latitude goes while the
    // longitude stays, and with altitude INFINITY the separation is empty too.
    fix.latitude = NAN;
    fix.seaLevelHeight = INFINITY;
    fix.dilutions[1] = NAN;
    // 1e30 s is finite but out of range, so the age is left empty while the station 0017 still
    // shows.
    fix.correctionAge = 1e30f;
    // A station fix gives GGA quality 2 and VTG mode letter D.
    fix.fixType = eFixOlixStation;
    fix.heading = NAN;
    fix.horizontalSpeed = -INFINITY;
    EXPECT_EQ(Take(m_handler.MakeGGA(m_context, m_options))[0],
        (Fields{"GPGGA", "123456.50", "", "", "11435.493542", "E", "2", "03", "", "", "M", "", "M", "", "0017"}));
    EXPECT_EQ(Take(m_handler.MakeVTG(m_context, m_options))[0],
        (Fields{"GPVTG", "", "T", "", "M", "", "N", "", "K", "D"}));
}

TEST_F(NMEASentencesTest, AnEmptyPoolMakesNoSentence)
{
    std::vector<CNMEAPacketOut*> held;
    // Takes every free packet, so the pool is empty once the loop ends.
    while (CNMEAPacketOut* packet = m_handler.GetFreePacket())
        held.push_back(packet);
    EXPECT_EQ(held.size(), CNMEAOutputHandler::kPoolSize);
    // With no free packet the maker returns null instead of a sentence.
    EXPECT_EQ(m_handler.MakeGGA(m_context, m_options), nullptr);
    // Returning one packet is enough for the next maker to succeed.
    held.back()->References().Release();
    EXPECT_NE(m_handler.MakeZDA(m_context, m_options), nullptr);
}

} // namespace
