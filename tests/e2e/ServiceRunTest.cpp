// The service in its own process with the default devices: the receiver reaches running soon after
// it is asked to, every epoch's selected fix reaches the NMEA port as the scenario's truth, and a
// fatal module error restarts the receiver.
#include "GgaSentence.h"
#include "PtyLineReader.h"
#include "ScenarioTruth.h"
#include "ServiceProcess.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using namespace e2etest;
using Clock = std::chrono::steady_clock;

constexpr double kDegree = 57.29577951308232;
// The module starts in a second or two; the bound leaves room for a loaded machine and the sanitizer.
constexpr auto kStartupTime = std::chrono::seconds(15);

// The next `count` GGA sentences of the NMEA port (nothing for one without a fix).
std::vector<std::optional<fixes::GgaFix>> ReadEpochs(fixes::PtyLineReader& port, size_t count)
{
    std::vector<std::optional<fixes::GgaFix>> read;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (read.size() < count) {
        const auto line = port.NextLine(deadline);
        if (!line)
            break;
        if (line->compare(3, 4, "GGA,") != 0)
            continue;
        const auto fix = fixes::ParseGga(*line);
        read.push_back(fix && fix->quality != 0 ? fix : std::nullopt);
    }
    return read;
}

// The first GGA with a fix that the port sends.
std::optional<fixes::GgaFix> FirstFix(fixes::PtyLineReader& port)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (const auto line = port.NextLine(deadline)) {
        if (const auto fix = fixes::ParseGga(*line); fix && fix->quality != 0)
            return fix;
    }
    return std::nullopt;
}

// The fix lies where the scenario is at the fix's UTC time.
void ExpectTruth(const fixes::ScenarioTruth& truth, const fixes::GgaFix& fix)
{
    const double after = truth.SecondsAfterStart(fix.utcSecondsOfDay);
    SCOPED_TRACE(testing::Message() << after << " s after the start");
    const devices::Geodetic place = truth.PlaceAt(after);
    EXPECT_EQ(fix.quality, 1);
    EXPECT_NEAR(fix.latitude, place.latitude * kDegree, 1e-6);
    EXPECT_NEAR(fix.longitude, place.longitude * kDegree, 1e-6);
    EXPECT_NEAR(fix.altitude, truth.AltitudeAt(after), 0.01);
}

TEST(ServiceRun, ReachesRunningAndPublishesTheTruthOfEveryEpoch)
{
    olixtest::TempDataRoot root;
    ServiceProcess service(root.Path(), "", kMovingSky);
    ASSERT_TRUE(service.StartReceiver());
    const auto asked = Clock::now();
    // Read from the moment the port opens: the first fix's sentence is in UTC already.
    fixes::PtyLineReader port(service.ClientPort("COM2"), std::chrono::seconds(60));
    const auto firstFix = FirstFix(port);
    ASSERT_TRUE(firstFix) << service.Log();
    EXPECT_LT(Clock::now() - asked, kStartupTime);
    const fixes::ScenarioTruth truth(*devices::SkyScenario::Parse(kMovingSky));
    ExpectTruth(truth, *firstFix);
    // Every epoch that follows is the truth of its own epoch, one a second.
    const auto read = ReadEpochs(port, 8);
    ASSERT_EQ(read.size(), 8u);
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "epoch " << i);
        ASSERT_TRUE(read[i]) << "an epoch without a fix";
        if (i > 0) {
            EXPECT_NEAR(read[i]->utcSecondsOfDay - read[i - 1]->utcSecondsOfDay, 1.0, 1e-9);
        }
        ExpectTruth(truth, *read[i]);
    }
    EXPECT_TRUE(service.Quit());
}

TEST(ServiceRun, AFatalModuleErrorRestartsTheReceiver)
{
    olixtest::TempDataRoot root;
    ServiceProcess service(root.Path(), "", std::string(kMovingSky) + "event 3 fatal\n");
    ASSERT_TRUE(service.StartReceiver());
    ASSERT_TRUE(service.WaitForFix()) << service.Log();
    // The reset message {6,1} comes from the receiver control; the state machine takes the module
    // down and starts it again.
    ASSERT_TRUE(service.WaitForLog("SM:New event E:6/1")) << service.Log();
    ASSERT_TRUE(service.WaitForLog("SM:VQM_EventRxReset eHostRun->eHostRun(Host)")) << service.Log();
    const std::string log = service.Log();
    const size_t fatal = log.find("OLIX Fatal error -> Resetting receiver");
    const size_t reset = log.find("SM:New event E:6/1", fatal);
    const size_t shutdown = log.find("SM:ShutdownRx", reset);
    const size_t boot = log.find("SM:BootRx", shutdown);
    EXPECT_NE(boot, std::string::npos) << "the fatal error, the reset message, the module down and booted: " << log;
    EXPECT_TRUE(service.WaitForFix()) << "the restarted receiver starts up and publishes fixes again";
    EXPECT_TRUE(service.Quit());
}

} // namespace
