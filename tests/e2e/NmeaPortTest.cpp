// The NMEA port of the service in its own process, read as any NMEA program reads it: a separate
// program (read_nmea.py, pynmea2 with checksums checked) on the port's pseudo-terminal gets the
// sentences at the port's interval with the scenario's truth; the options a ZEMP client sets for the
// port decide what it sends, also after a restart.
#include "Devices/SimulatedSky.h"
#include "GgaSentence.h"
#include "PtyLineReader.h"
#include "RunningServiceFixture.h"
#include "ScenarioTruth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace e2etest;
using namespace std::chrono;
using NmeaPort = RunningServiceFixture;

constexpr double kDegree = 57.29577951308232;
constexpr double kKnots = 3600.0 / 1852.0;  // per metre per second
// Two fixes a second: half of them fall between whole seconds. The module line's 230400 baud carries
// about 20 KB a second, and an epoch of this sky is about 6.5 KB.
constexpr const char* kTwoHertz = "OLIX_MEAS_RATE = 2\n";

// One line of the reader: "<type> <talker> key=value ..." (or "BAD ...").
struct Sentence {
    std::string type;
    std::string talker;
    std::map<std::string, std::string> values;

    double Number(const std::string& key) const
    {
        const auto found = values.find(key);
        return found == values.end() ? NAN : std::atof(found->second.c_str());
    }
    std::string Text(const std::string& key) const
    {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    }
};

Sentence ParseReaderLine(const std::string& line)
{
    std::istringstream words(line);
    Sentence sentence;
    words >> sentence.type >> sentence.talker;
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos)
            sentence.values[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return sentence;
}

// The calendar date of a GPS week and UTC second of that week.
std::string DateOf(uint16_t week, double utcSecondsOfWeek)
{
    const sys_days day = sys_days{year{1980} / January / 6} + days{week * 7 + static_cast<int>(std::floor(utcSecondsOfWeek / 86400))};
    const year_month_day date{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
        static_cast<unsigned>(date.day()));
    return text;
}

// The scenario's truth at the UTC time of a sentence.
class Truth {
public:
    Truth() : m_truth(*devices::SkyScenario::Parse(kMovingSky)), m_sky(m_truth.Scenario()) {}

    double After(double utcSecondsOfDay) const { return m_truth.SecondsAfterStart(utcSecondsOfDay); }
    double Latitude(double after) const { return m_truth.PlaceAt(after).latitude * kDegree; }
    double Longitude(double after) const { return m_truth.PlaceAt(after).longitude * kDegree; }
    double Altitude(double after) const { return m_truth.AltitudeAt(after); }
    std::string Date(double after) const
    {
        const double utc = m_truth.Scenario().startSeconds + after - m_sky.Utc().leapSeconds;
        return DateOf(m_truth.Scenario().week, utc);
    }
    devices::SkyView View(double after) const { return m_sky.ViewAt(after); }
    // Satellites the module tracks of the systems a GSV set of this talker names.
    size_t InView(double after, const std::string& talker) const
    {
        const devices::SkyView view = View(after);
        size_t count = 0;
        for (size_t i = 0; i < view.visible.size() && i < devices::SimulatedSky::kChannels; ++i) {
            const auto system = view.visible[i].satellite.system;
            count += talker == "GP" ? system == devices::kGps || system == devices::kSbas : system == devices::kGlonass;
        }
        return count;
    }
    double Speed() const { return m_truth.Scenario().speed; }
    double Course() const { return m_truth.Scenario().heading * kDegree; }

private:
    fixes::ScenarioTruth m_truth;
    devices::SimulatedSky m_sky;
};

// "number:strength,..." of a GPS set: each satellite's C/N0 in whole dB-Hz, as the sky gives it.
void ExpectSignalStrengths(const std::string& blocks, const devices::SkyView& view)
{
    std::istringstream list(blocks);
    for (std::string block; std::getline(list, block, ',');) {
        const int number = std::atoi(block.c_str());
        const std::string strength = block.substr(block.find(':') + 1);
        if (number > 32)
            continue; // SBAS
        const auto seen = std::find_if(view.visible.begin(), view.visible.end(), [&](const devices::SatelliteInView& s) {
            return s.satellite.system == devices::kGps && s.satellite.number == number;
        });
        ASSERT_NE(seen, view.visible.end()) << block;
        ASSERT_FALSE(strength.empty()) << "a tracked satellite without its signal strength: " << block;
        EXPECT_NEAR(std::atof(strength.c_str()), seen->cn0, 1.0) << block;
    }
}

// Waits until the NMEA port sends nothing but GGA with a fix, `interval` seconds apart: three such
// lines in a row with no other sentence between them.
bool OnlyGgaEvery(const ServiceProcess& service, double interval)
{
    fixes::PtyLineReader port(service.ClientPort("COM2"));
    std::vector<double> run;
    const auto deadline = steady_clock::now() + seconds(60);
    while (run.size() < 3) {
        const auto line = port.NextLine(deadline);
        if (!line)
            return false;
        const auto fix = fixes::ParseGga(*line);
        if (!fix || fix->quality == 0 || (!run.empty() && std::abs(fix->utcSecondsOfDay - run.back() - interval) > 1e-9))
            run.clear();
        if (fix && fix->quality != 0)
            run.push_back(fix->utcSecondsOfDay);
    }
    return true;
}

TEST_F(NmeaPort, APlainNmeaProgramReadsTheTruthAtThePortsInterval)
{
    ASSERT_TRUE(Start(kTwoHertz));

    constexpr int kSentences = 80; // about six seconds of the default sentences
    olixtest::ChildProcess reader({"/usr/bin/python3", READ_NMEA, Service().ClientPort("COM2").string(), std::to_string(kSentences)});
    const Truth truth;
    std::set<std::string> kinds;
    // GGA leads the sentences of an epoch; the reader may start in the middle of one.
    int epochs = 0;
    std::vector<double> fixTimes; // of each GGA
    double lastTime = NAN;        // GSV and GSA belong to the latest time
    for (int i = 0; i < kSentences; ++i) {
        const std::string line = reader.ReadLine();
        ASSERT_FALSE(line.empty()) << "the reader ended after " << i << " sentences";
        SCOPED_TRACE(line);
        const Sentence s = ParseReaderLine(line);
        ASSERT_NE(s.type, "BAD");
        if (s.type == "GGA") {
            ++epochs;
            EXPECT_EQ(s.Text("quality"), "1");
            fixTimes.push_back(s.Number("time"));
        }
        if (epochs == 0)
            continue;
        kinds.insert(s.type);
        if (s.values.count("time"))
            lastTime = s.Number("time");
        const double after = truth.After(lastTime);
        if (s.type == "GGA" || s.type == "GLL" || s.type == "RMC") {
            EXPECT_NEAR(s.Number("lat"), truth.Latitude(after), 1e-6);
            EXPECT_NEAR(s.Number("lon"), truth.Longitude(after), 1e-6);
        }
        if (s.type == "GGA") {
            EXPECT_NEAR(s.Number("alt"), truth.Altitude(after), 0.01);
            EXPECT_NEAR(s.Number("hdop"), truth.View(after).dilutions->horizontal, 0.051);
        } else if (s.type == "GLL") {
            EXPECT_EQ(s.Text("status"), "A");
        } else if (s.type == "RMC") {
            EXPECT_EQ(s.Text("status"), "A");
            EXPECT_EQ(s.Text("date"), truth.Date(after));
            EXPECT_NEAR(s.Number("knots"), truth.Speed() * kKnots, 0.051);
            EXPECT_NEAR(s.Number("course"), truth.Course(), 0.051);
        } else if (s.type == "VTG") {
            EXPECT_NEAR(s.Number("knots"), truth.Speed() * kKnots, 0.051);
            EXPECT_NEAR(s.Number("kmh"), truth.Speed() * 3.6, 0.051);
            EXPECT_NEAR(s.Number("course"), truth.Course(), 0.051);
        } else if (s.type == "ZDA") {
            EXPECT_EQ(s.Text("date"), truth.Date(after));
        } else if (s.type == "GSA") {
            const devices::Dilutions dilutions = *truth.View(after).dilutions;
            EXPECT_NEAR(s.Number("pdop"), dilutions.position, 0.051);
            EXPECT_NEAR(s.Number("hdop"), dilutions.horizontal, 0.051);
            EXPECT_NEAR(s.Number("vdop"), dilutions.vertical, 0.051);
        } else if (s.type == "GSV") {
            EXPECT_EQ(s.Number("inview"), truth.InView(after, s.talker)) << s.talker;
            if (s.talker == "GP")
                ExpectSignalStrengths(s.Text("snr"), truth.View(after));
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"GGA", "GLL", "GSA", "GSV", "RMC", "VTG", "ZDA"}));
    // Two fixes a second, sentences once a second, on whole seconds.
    ASSERT_GE(fixTimes.size(), 2u);
    for (size_t i = 1; i < fixTimes.size(); ++i) {
        EXPECT_NEAR(fixTimes[i] - fixTimes[i - 1], 1.0, 1e-9);
        EXPECT_NEAR(fixTimes[i], std::round(fixTimes[i]), 1e-9);
    }
    EXPECT_EQ(reader.Wait(30), 0);
    EXPECT_TRUE(Service().Quit());
}

// The NMEA port "COM2" takes no requests; a client on the ZEMP port "COM3" sets its sentences,
// naming it as the other of the first two ports (254) or by its number.
TEST_F(NmeaPort, AZEMPClientSetsTheNmeaPortAndItsOptionsSurviveARestart)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(SetNmeaPort(254, 2, 0x01));
    EXPECT_TRUE(OnlyGgaEvery(Service(), 2.0));
    ASSERT_TRUE(SetNmeaPort(1, 1, 0x01));
    EXPECT_TRUE(OnlyGgaEvery(Service(), 1.0));
    EXPECT_TRUE(Service().Quit());

    ASSERT_TRUE(Start());
    EXPECT_TRUE(OnlyGgaEvery(Service(), 1.0)) << "the options came back from NMEAStreamOpt";
    EXPECT_TRUE(Service().Quit());
}

} // namespace
