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

// Counts the GGA with a fix that arrive while the host clock moves kWindowSeconds: a module that falls
// behind its rate, or a receiver reset, leaves epochs out. Whatever the load, the module plays its
// epochs by the same clock, so the count does not depend on how fast the test runs.
TEST_P(FastRates, TheNmeaPortHasAFixForNearlyEveryEpoch)
{
    const Rate rate = GetParam();
    ASSERT_TRUE(Start("OLIX_MEAS_RATE = " + std::to_string(rate.hertz) + "\n", rate.sky));
    ASSERT_TRUE(SetNmeaPort(1, 0, 0x01)); // the NMEA port "COM2": GGA alone, at every fix
    fixes::PtyLineReader port(Service().ClientPort("COM2"));
    ASSERT_TRUE(port.IsOpen());

    // The window opens at the first fix the port gives.
    std::set<double> epochs;
    steady_clock::time_point end{};
    const auto deadline = steady_clock::now() + seconds(120);
    for (;;) {
        const auto line = port.NextLine(epochs.empty() ? deadline : std::min(deadline, end));
        if (!line) {
            ASSERT_FALSE(epochs.empty()) << "no fix: " << Service().Log();
            break;
        }
        const auto fix = fixes::ParseGga(*line);
        if (!fix || fix->quality == 0)
            continue;
        if (epochs.empty())
            end = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(kWindowSeconds));
        if (steady_clock::now() >= end)
            break;
        epochs.insert(std::round(fix->utcSecondsOfDay * rate.hertz) / rate.hertz);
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
