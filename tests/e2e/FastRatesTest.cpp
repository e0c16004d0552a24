// The service in its own process at 5 and 10 epochs a second, under the built-in sky (every system,
// 30 satellites in view) and a 16-satellite sky: the module line cannot carry every epoch's whole
// output, yet the receiver keeps running and the NMEA port, set to send GGA at every fix, has a fix
// for nearly every epoch the module plays; with its default options it sends its once-a-second
// sentences every second, and the status page shows the satellites tracked.
#include "Devices/SimulatedSky.h"
#include "GgaSentence.h"
#include "PtyLineReader.h"
#include "RunningServiceFixture.h"

#include "Platform/Registry.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace e2etest;
using namespace std::chrono;

// The moving sky has 16 satellites in view; without a scenario file the built-in sky plays.
constexpr const char* kSixteenSatellites = kMovingSky;
constexpr const char* kBuiltIn = "";
// Seconds of epochs counted: long enough that a lost second or a slow module shows.
constexpr double kWindowSeconds = 20.0;

struct Rate {
    uint32_t hertz;
    const char* skyName;
    const char* sky;
};

class FastRates : public RunningServiceFixture, public testing::WithParamInterface<Rate> {};

// Counts the GGA with a fix over kWindowSeconds of the epochs' own time: a module that leaves epochs
// out, or a receiver reset, shows as missing epochs. The window is the fixes' clock, not the host's,
// so a test that runs slowly on a busy machine reads for longer and never counts fewer.
TEST_P(FastRates, TheNmeaPortHasAFixForNearlyEveryEpoch)
{
    const Rate rate = GetParam();
    ASSERT_TRUE(Start("OLIX_MEAS_RATE = " + std::to_string(rate.hertz) + "\n", rate.sky));
    ASSERT_TRUE(SetNmeaPort(1, 0, 0x01)); // the NMEA port "COM2": GGA alone, at every fix
    fixes::PtyLineReader port(Service().ClientPort("COM2"));
    ASSERT_TRUE(port.IsOpen());

    // The window opens at the first fix the port gives and closes at the first fix past it.
    constexpr double kDaySeconds = 86400.0;
    std::set<double> epochs; // epoch numbers since the first
    double first = 0;
    const auto deadline = steady_clock::now() + seconds(300);
    for (;;) {
        const auto line = port.NextLine(deadline);
        ASSERT_TRUE(line) << "the port went quiet after " << epochs.size() << " fixes: " << Service().Log();
        const auto fix = fixes::ParseGga(*line);
        if (!fix || fix->quality == 0)
            continue;
        if (epochs.empty())
            first = fix->utcSecondsOfDay;
        // The epoch's number counted from the first fix, across midnight too.
        const double since = std::round(std::fmod(fix->utcSecondsOfDay - first + kDaySeconds, kDaySeconds) * rate.hertz);
        if (since >= kWindowSeconds * rate.hertz)
            break;
        epochs.insert(since);
    }
    const double expected = kWindowSeconds * rate.hertz;
    EXPECT_GE(static_cast<double>(epochs.size()), 0.95 * expected) << epochs.size() << " of " << expected;
    EXPECT_EQ(Service().CountInLog("Send packet retry failed"), 0u) << Service().Log();
    EXPECT_LE(Service().CountInLog("->eHostRun(Host)"), 1u) << "the receiver was reset";
    EXPECT_TRUE(Service().Quit());
}

// The status plug-in's condensed page, as the plug-in installs it, with a template of our own for
// the tracking counts (GPS, GLONASS, SBAS).
constexpr char kStatusPage[] = "Software\\Microsoft\\CHome\\TalvikHome\\CondensedPage";
constexpr char kTrackingTemplate[] = "%1!u! %2!u! %3!u!";

void InstallStatusPage()
{
    plat::RegKey plugin, page;
    ASSERT_EQ(plugin.Create(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\CHome\\TalvikHome"), plat::ERROR_SUCCESS);
    ASSERT_EQ(plugin.SetDword("Updated", 0), plat::ERROR_SUCCESS);
    ASSERT_EQ(page.Create(plat::HKEY_LOCAL_MACHINE, kStatusPage), plat::ERROR_SUCCESS);
    ASSERT_EQ(page.SetString("Status", ""), plat::ERROR_SUCCESS);
    ASSERT_EQ(page.SetString("StatusTracking", kTrackingTemplate), plat::ERROR_SUCCESS);
}

using Counts = std::array<unsigned, 3>; // GPS, GLONASS, SBAS

// The counts the page shows, when it shows tracking.
std::optional<Counts> PageCounts()
{
    plat::RegKey page;
    std::string text;
    Counts counts{};
    if (page.Open(plat::HKEY_LOCAL_MACHINE, kStatusPage) != plat::ERROR_SUCCESS || page.GetString("Status", text, 128) != plat::ERROR_SUCCESS ||
        std::sscanf(text.c_str(), "%u %u %u", &counts[0], &counts[1], &counts[2]) != 3)
        return std::nullopt;
    return counts;
}

// The counts of satellites the sky's module tracks (at most 32, above the 5 degrees of elevation the
// service configures) at any second of its first quarter of an hour.
std::set<Counts> SkyCounts(const std::string& scenario)
{
    devices::SimulatedSky sky(scenario.empty() ? devices::SkyScenario::BuiltIn() : *devices::SkyScenario::Parse(scenario));
    sky.SetElevationMask(5.0 * std::numbers::pi / 180.0);
    std::set<Counts> all;
    for (int second = 0; second <= 900; ++second) {
        const devices::SkyView view = sky.ViewAt(second);
        Counts counts{};
        for (size_t i = 0; i < view.visible.size() && i < 32; ++i) {
            switch (view.visible[i].satellite.system) { // the module's systems: 0 GPS, 1 SBAS, 2 GLONASS
            case 0: ++counts[0]; break;
            case 2: ++counts[1]; break;
            case 1: ++counts[2]; break;
            default: break;
            }
        }
        all.insert(counts);
    }
    return all;
}

// The sentence type of a line whose checksum holds ("GGA", "VTG", ...).
std::optional<std::string> SentenceType(const std::string& line)
{
    if (line.size() < 7 || !fixes::ChecksumHolds(line))
        return std::nullopt;
    return line.substr(3, 3);
}

// The NMEA port "COM2" with its default options sends, at each whole second, GGA, GLL, VTG, GSV,
// GSA, ZDA and RMC; VTG, GSV and ZDA only when the second's measurement came before its fix. The
// status page shows the counts of the latest measurement: cleared once the module runs at its rate,
// it shows them again.
TEST_P(FastRates, EverySecondCarriesItsOnceASecondSentencesAndTheStatusPageTheTrackingCounts)
{
    const Rate rate = GetParam();
    ASSERT_NO_FATAL_FAILURE(InstallStatusPage());
    ASSERT_TRUE(Start("OLIX_MEAS_RATE = " + std::to_string(rate.hertz) + "\n", rate.sky));
    fixes::PtyLineReader port(Service().ClientPort("COM2"));
    ASSERT_TRUE(port.IsOpen());

    // A second's sentences begin with its GGA; a second is whole when the next one begins. While the
    // service starts the module up, its sentences have no second's measurement: the count begins
    // with the first second that has one.
    constexpr size_t kSeconds = 10;
    std::vector<std::set<std::string>> wholeSeconds;
    std::optional<std::set<std::string>> second; // from the first GGA on
    const auto deadline = steady_clock::now() + seconds(120);
    while (wholeSeconds.size() < kSeconds) {
        const auto line = port.NextLine(deadline);
        ASSERT_TRUE(line) << "the port went quiet after " << wholeSeconds.size() << " seconds with their measurement";
        const auto type = SentenceType(*line);
        if (type && *type == "GGA") {
            if (second && (!wholeSeconds.empty() || second->contains("VTG")))
                wholeSeconds.push_back(*second);
            second.emplace();
        }
        if (type && second)
            second->insert(*type);
    }
    for (size_t i = 0; i < wholeSeconds.size(); ++i)
        for (const char* type : {"GGA", "GLL", "VTG", "GSV", "GSA", "ZDA", "RMC"})
            EXPECT_TRUE(wholeSeconds[i].contains(type)) << "second " << i << " has no " << type;

    plat::RegKey page;
    ASSERT_EQ(page.Open(plat::HKEY_LOCAL_MACHINE, kStatusPage), plat::ERROR_SUCCESS);
    ASSERT_EQ(page.SetString("Status", ""), plat::ERROR_SUCCESS);
    const std::set<Counts> sky = SkyCounts(rate.sky);
    std::optional<Counts> shown;
    EXPECT_TRUE(olixtest::WaitFor([&] { return (shown = PageCounts()) && sky.contains(*shown); }, std::chrono::seconds(60)))
        << "the page shows " << (shown ? std::to_string((*shown)[0]) + " " + std::to_string((*shown)[1]) + " " + std::to_string((*shown)[2]) : "no counts");
    EXPECT_TRUE(Service().Quit());
}

INSTANTIATE_TEST_SUITE_P(Rates, FastRates,
    testing::Values(Rate{5, "BuiltInSky", kBuiltIn}, Rate{10, "BuiltInSky", kBuiltIn},
        Rate{5, "SixteenSatellites", kSixteenSatellites}, Rate{10, "SixteenSatellites", kSixteenSatellites}),
    [](const testing::TestParamInfo<Rate>& info) { return std::to_string(info.param.hertz) + "Hz" + info.param.skyName; });

} // namespace
