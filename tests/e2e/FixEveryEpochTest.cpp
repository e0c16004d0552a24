// A module that sends no RTK solution, at 1 and 2 Hz, with the service in its own process: the NMEA
// port, set to send GGA at every fix, gives a GGA with a fix for every epoch of the module.
#include "GgaSentence.h"
#include "PtyLineReader.h"
#include "RunningServiceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace e2etest;
using namespace std::chrono;

constexpr size_t kEpochsInARow = 12;

class FixEveryEpoch : public RunningServiceFixture, public testing::WithParamInterface<uint32_t> {};

TEST_P(FixEveryEpoch, WithoutRtkTheNmeaPortHasAFixForEveryEpoch)
{
    const uint32_t hertz = GetParam();
    ASSERT_TRUE(Start("OLIX_MEAS_RATE = " + std::to_string(hertz) + "\n", std::string(kMovingSky) + "rtk off\n"));
    // The NMEA port "COM2": GGA alone, at every fix (interval 0).
    ASSERT_TRUE(SetNmeaPort(1, 0, 0x01));

    // Waits for kEpochsInARow GGA with a fix, each one epoch after the last: none missing, none empty.
    fixes::PtyLineReader port(Service().ClientPort("COM2"));
    ASSERT_TRUE(port.IsOpen());
    const double interval = 1.0 / hertz;
    std::vector<double> run;
    std::string lastLine;
    const auto deadline = steady_clock::now() + seconds(90);
    while (run.size() < kEpochsInARow) {
        const auto line = port.NextLine(deadline);
        ASSERT_TRUE(line) << run.size() << " epochs in a row before the deadline; last line: " << lastLine;
        lastLine = *line;
        const auto fix = fixes::ParseGga(*line);
        if (!fix || fix->quality == 0 || (!run.empty() && std::abs(fix->utcSecondsOfDay - run.back() - interval) > 1e-6))
            run.clear();
        if (fix && fix->quality != 0)
            run.push_back(fix->utcSecondsOfDay);
    }
    EXPECT_TRUE(Service().Quit());
}

INSTANTIATE_TEST_SUITE_P(Rates, FixEveryEpoch, testing::Values(1u, 2u),
    [](const testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param) + "Hz"; });

} // namespace
