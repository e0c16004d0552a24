// Every sentence the handler writes for a fix, read back by an independent NMEA library (pynmea2,
// checksum checked) whose fields must equal the fix: position, time, speed, course, DOPs and the
// satellites; and fixes whose numbers are unusable still give sentences the library accepts.
#include "NMEAHandlerFixture.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace nmeatest;
using Values = std::map<std::string, std::string>;

// Degrees per radian, for comparing the library's decimal degrees and courses with the fix's
// radians.
constexpr double kDegrees = 180.0 / M_PI;

// One line of the reader's output: the sentence name with its talker (for example GNGGA) and its
// fields by key, as text.
struct ReadSentence {
    std::string name;
    Values values;
};

// The library's reading of every line; a refused line fails the test.
std::vector<ReadSentence> ReadIndependently(const std::string& text)
{
    // The text goes to a file named after the process id, under OLIX_ROOT when it is set and /tmp
    // otherwise, so test processes running at once do not share a file.
    const std::string path = std::string(std::getenv("OLIX_ROOT") ? std::getenv("OLIX_ROOT") : "/tmp") +
                             "/sentences" + std::to_string(::getpid()) + ".txt";
    std::ofstream(path) << text;
    // The reader script's path comes from the OLIX_NMEA_READER macro. Its stderr is merged into
    // the output so that the message for a refused line appears in the failure.
    const std::string command = "/usr/bin/python3 " OLIX_NMEA_READER " " + path + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // A pipe that could not be opened counts as status -1, which fails the expectation like a
    // nonzero exit from the reader. The file is removed either way.
    const int status = pipe ? ::pclose(pipe) : -1;
    std::remove(path.c_str());
    EXPECT_EQ(status, 0) << output;
    std::vector<ReadSentence> sentences;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        ReadSentence sentence;
        words >> sentence.name;
        std::string word;
        while (words >> word) {
            // Each word after the name is key=value. A word without '=' becomes both key and
            // value, since npos + 1 wraps to 0.
            const size_t equals = word.find('=');
            sentence.values[word.substr(0, equals)] = word.substr(equals + 1);
        }
        sentences.push_back(sentence);
    }
    return sentences;
}

double Number(const Values& values, const std::string& key)
{
    const auto found = values.find(key);
    // A missing key gives NaN, which makes any EXPECT_NEAR on it fail rather than compare with
    // zero.
    return found == values.end() ? NAN : std::strtod(found->second.c_str(), nullptr);
}

class NMEAIndependentReadTest : public NMEAHandlerTest {
protected:
    void SetUp() override
    {
        NMEAHandlerTest::SetUp();
        // Angles are in radians, heights in metres and speed in m/s. Dilutions 0, 1 and 2 are read
        // back below as PDOP 1.9, HDOP 0.9 and VDOP 1.6.
        PositionFix& fix = m_fix->Fix();
        fix.latitude = 0.8123456789;
        fix.longitude = -1.9876543210;
        fix.seaLevelHeight = 312.34;
        fix.ellipsoidHeight = 355.0;
        fix.heading = 4.1;
        fix.horizontalSpeed = 7.25;
        fix.dilutions[0] = 1.9f;
        fix.dilutions[1] = 0.9f;
        fix.dilutions[2] = 1.6f;
        // The GST checks below expect the second member, 1.25, as the major axis, and the fifth,
        // sixth and seventh (0.6, 0.9, 1.7) as east, north and up.
        fix.accuracy = {0.8, 1.25, 0.75, 0.3, 0.6, 0.9, 1.7, 0.0, 4, {}, 1.0, 1, {}};
        // System and number of each used satellite: three GPS, GLONASS slot 5 (expected in GSA as
        // 69) and Galileo 11. That makes five in all, which GGA reports as "05".
        const std::pair<uint8_t, uint8_t> used[] = {{0, 3}, {0, 7}, {0, 12}, {2, 5}, {3, 11}};
        fix.usedCount = 0;
        for (auto [system, number] : used) {
            fix.usedSystems[fix.usedCount] = system;
            fix.usedNumbers[fix.usedCount++] = number;
        }
    }

    void MeasurementInView(uint32_t msOfWeek)
    {
        // Eleven channels over six systems: five GPS with SBAS 120, two GLONASS, and one each of
        // Galileo, QZSS and BeiDou.
        const std::pair<uint8_t, uint8_t> inView[] = {{0, 3}, {0, 7}, {0, 12}, {0, 19}, {0, 25}, {1, 120}, {2, 5},
            {2, 14}, {3, 11}, {4, 194}, {5, 21}};
        Deliver<MeasurementRecord>(4, 1, [&](MeasurementRecord& r) {
            r.timeOfWeek = msOfWeek;
            for (const auto& [system, number] : inView) {
                ChannelBlock& b = r.channels[r.channelCount++];
                b.carried = true;
                b.satelliteNumber = number;
                b.system = system;
                // Each channel has one signal, in record 0, which map entry 1 names; every other
                // map entry is -1.
                for (auto& slot : b.signalMap)
                    slot = -1;
                b.signalMap[1] = 0;
                b.slotCount = 1;
                b.signalRecordCount = 1;
                b.signalEntrySlots[0] = 0;
                b.signals[0].trackingFlags = 0x63;
                // The level is 300 plus (10 × number) mod 200, for example 370 for satellite 7 and
                // 350 for 25. Elevation and azimuth also vary with the number: satellite 3 gets
                // 0.3 and -2.4.
                b.signals[0].signalLevel = static_cast<uint16_t>(300 + 10 * number % 200);
                b.elevation = 0.1f * (number % 15);
                b.azimuth = 0.2f * (number % 31) - 3.0f;
            }
        });
    }

    // One epoch at week 2300, 345600 s, 18 leap seconds, every sentence selected on port 0.
    std::string EveryEpochSentence(uint8_t options)
    {
        MakeHandler();
        NMEAPortOptions& port = *m_handler->GetPortOptions(0);
        port.m_SentenceMask = NMEAPortOptions::kSentenceBits;
        port.m_Options = options;
        // The UTC parameters come before the measurement so that its leap seconds apply to the
        // epoch. The almanac comes after, and its ALM is written on delivery, so it is last in
        // port 0's text; nothing clears that text before it is returned.
        Deliver<UTCRecord>(7, 0, [](UTCRecord& r) {
            r.leapSeconds = 18;
            r.byte26 = 1;
        });
        MeasurementInView(345600000);
        Epoch(345600.0);
        Deliver<AlmanacRecord>(5, 0, [](AlmanacRecord& r) {
            r.satelliteNumber = 7;
            r.kepler.almanacTimeValue = 1.0f;
            r.kepler.week = 2300;
            r.kepler.eccentricity = 0.01f;
            r.kepler.sqrtSemiMajorAxis = 5153.7f;
            r.kepler.meanAnomaly = -2.0f;
        });
        return m_comm.Sent(0);
    }
};

TEST_F(NMEAIndependentReadTest, FieldsReadBackEqualTheFix)
{
    const auto read = ReadIndependently(EveryEpochSentence(3 << 1));
    std::map<std::string, int> count;
    for (const ReadSentence& s : read)
        ++count[s.name];
    // Sentences covering several systems use the GN talker, and there is one GSA per used system.
    EXPECT_EQ(count, (std::map<std::string, int>{{"GNGGA", 1}, {"GNGLL", 1}, {"GNVTG", 1}, {"GPGSV", 3}, {"GLGSV", 1},
                         {"GAGSV", 1}, {"QZGSV", 1}, {"BDGSV", 1}, {"GNGSA", 3}, {"GPZDA", 1}, {"GNRMC", 1},
                         {"GNGST", 1}, {"GPALM", 1}}));

    const PositionFix& fix = m_fix->Fix();
    for (const ReadSentence& s : read) {
        const Values& v = s.values;
        const std::string kind = s.name.substr(2);
        if (kind == "GGA" || kind == "GLL" || kind == "RMC") {
            EXPECT_NEAR(Number(v, "lat"), fix.latitude * kDegrees, 1e-6) << s.name;
            EXPECT_NEAR(Number(v, "lon"), fix.longitude * kDegrees, 1e-6) << s.name;
            EXPECT_EQ(v.at("time"), "23:59:42") << s.name; // 345600 s less 18 leap seconds
        }
        if (kind == "GGA") {
            EXPECT_EQ(v.at("sats"), "05");
            EXPECT_EQ(v.at("qual"), "1");
            EXPECT_NEAR(Number(v, "hdop"), 0.9, 0.05);
            EXPECT_NEAR(Number(v, "alt"), 312.34, 0.005);
        }
        if (kind == "RMC") {
            // Week 2300 begins on 4 February 2024, so 345600 s is four days later, Thursday 8
            // February at 00:00:00; 18 leap seconds back is 7 February at 23:59:42.
            EXPECT_EQ(v.at("date"), "2024-02-07");
            EXPECT_EQ(v.at("status"), "A");
            // 1.9438444924406046 is knots per m/s, and 4.1 rad is about 234.9°.
            EXPECT_NEAR(Number(v, "speed"), 7.25 * 1.9438444924406046, 0.05);
            EXPECT_NEAR(Number(v, "course"), 4.1 * kDegrees, 0.05);
        }
        if (kind == "VTG") {
            EXPECT_NEAR(Number(v, "course"), 4.1 * kDegrees, 0.05);
            EXPECT_NEAR(Number(v, "knots"), 7.25 * 1.9438444924406046, 0.05);
            EXPECT_NEAR(Number(v, "kmh"), 7.25 * 3.6, 0.05);
        }
        if (kind == "GSA") {
            EXPECT_NEAR(Number(v, "pdop"), 1.9, 0.05);
            EXPECT_NEAR(Number(v, "hdop"), 0.9, 0.05);
            EXPECT_NEAR(Number(v, "vdop"), 1.6, 0.05);
        }
        if (kind == "ZDA") {
            EXPECT_EQ(v.at("time"), "23:59:42");
            EXPECT_EQ(v.at("day") + "." + v.at("month") + "." + v.at("year"), "7.2.2024");
        }
        if (kind == "GST") {
            EXPECT_NEAR(Number(v, "major"), 1.25, 5e-4);
            EXPECT_NEAR(Number(v, "north"), 0.9, 5e-4);
            EXPECT_NEAR(Number(v, "east"), 0.6, 5e-4);
            EXPECT_NEAR(Number(v, "up"), 1.7, 5e-4);
        }
        if (kind == "ALM") {
            EXPECT_EQ(v.at("prn") + "/" + v.at("week"), "07/2300");
        }
    }
    // Satellites: GPS 5 with SBAS 1 in view in one set (two GPS sentences and one SBAS), GLONASS 2;
    // used: GPS, GLONASS, Galileo.
    std::vector<std::string> inView, used;
    for (const ReadSentence& s : read) {
        // Only the first sentence of each set is taken, since every sentence in a set repeats the
        // count in view. Talker plus count gives one entry per system.
        if (s.name.substr(2) == "GSV" && s.values.at("number") == "1")
            inView.push_back(s.name.substr(0, 2) + s.values.at("inview"));
        if (s.name.substr(2) == "GSA")
            used.push_back(s.values.at("used"));
    }
    EXPECT_EQ(inView, (std::vector<std::string>{"GP06", "GL02", "GA01", "QZ01", "BD01"}));
    // The reader's used value joins the satellite numbers of one GSA with underscores.
    EXPECT_EQ(used, (std::vector<std::string>{"03_07_12", "69", "11"}));
}

TEST_F(NMEAIndependentReadTest, UnusableNumbersStillGiveReadableSentences)
{
    // NaN, infinite and far too large values, with a used count of 200; the sentences must still
    // be accepted, checksums included.
    PositionFix& fix = m_fix->Fix();
    fix.latitude = NAN;
    fix.longitude = 7.0;
    fix.seaLevelHeight = -INFINITY;
    fix.ellipsoidHeight = 1e300;
    fix.heading = NAN;
    fix.horizontalSpeed = INFINITY;
    fix.dilutions[0] = NAN;
    fix.dilutions[1] = 1e20f;
    fix.correctionAge = NAN;
    fix.fixType = eFixOlixSbas;
    fix.accuracy.semiMajor = NAN;
    fix.accuracy.orientation = INFINITY;
    fix.usedCount = 200;
    const auto read = ReadIndependently(EveryEpochSentence(1 << 1));
    EXPECT_GE(read.size(), 9u);
    for (const ReadSentence& s : read)
        if (s.name.substr(2) == "GGA") {
            EXPECT_EQ(s.values.at("lat"), "");
            EXPECT_EQ(s.values.at("alt"), "None");
            EXPECT_EQ(s.values.at("qual"), "2");
        }
}

} // namespace
