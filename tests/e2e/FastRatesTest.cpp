// The service in its own process at 5 and 10 epochs a second, under the built-in sky (every system,
// 30 satellites in view) and a 16-satellite sky: the module line cannot carry every epoch's whole
// output, yet the receiver keeps running and the NMEA port, set to send GGA at every fix, has a fix
// for nearly every epoch the module plays.
#include "GgaSentence.h"
#include "PtyLineReader.h"
#include "RunningServiceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>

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

INSTANTIATE_TEST_SUITE_P(Rates, FastRates,
    testing::Values(Rate{5, "BuiltInSky", kBuiltIn}, Rate{10, "BuiltInSky", kBuiltIn},
        Rate{5, "SixteenSatellites", kSixteenSatellites}, Rate{10, "SixteenSatellites", kSixteenSatellites}),
    [](const testing::TestParamInfo<Rate>& info) { return std::to_string(info.param.hertz) + "Hz" + info.param.skyName; });

} // namespace
