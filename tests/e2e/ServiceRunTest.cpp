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
#include <utility>

namespace {

using namespace e2etest;
using Clock = std::chrono::steady_clock;

constexpr double kDegree = 57.29577951308232;
// The module starts in a second or two; the bound leaves room for a loaded machine and the sanitizer.
constexpr auto kStartupTime = std::chrono::seconds(15);

// The next `count` GGA sentences of the NMEA port (nothing for one without a fix), after the first
// one: the handler learns the leap seconds from the first measurement it sees running, so the epoch
// in which the start-up ended may carry GPS time as UTC.
std::vector<std::optional<fixes::GgaFix>> ReadEpochs(const ServiceProcess& service, size_t count)
{
    fixes::PtyLineReader port(service.ClientPort("COM2"));
    std::vector<std::optional<fixes::GgaFix>> read;
    bool first = true;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (read.size() < count) {
        const auto line = port.NextLine(deadline);
        if (!line)
            break;
        if (line->compare(3, 4, "GGA,") != 0 || std::exchange(first, false))
            continue;
        const auto fix = fixes::ParseGga(*line);
        read.push_back(fix && fix->quality != 0 ? fix : std::nullopt);
    }
    return read;
}

TEST(ServiceRun, ReachesRunningAndPublishesTheTruthOfEveryEpoch)
{
    olixtest::TempDataRoot root;
    ServiceProcess service(root.Path(), "", kMovingSky);
    ASSERT_TRUE(service.StartReceiver());
    const auto asked = Clock::now();
    ASSERT_TRUE(service.WaitForFix()) << service.Log();
    EXPECT_LT(Clock::now() - asked, kStartupTime);
    const fixes::ScenarioTruth truth(*devices::SkyScenario::Parse(kMovingSky));
    // An epoch whose frames the virtual line damaged (see kMovingSky) gives a GGA without a fix; every
    // other one is the truth of its own epoch, one a second.
    const auto read = ReadEpochs(service, 8);
    ASSERT_EQ(read.size(), 8u);
    size_t fixed = 0;
    std::optional<size_t> previous;
    for (size_t i = 0; i < read.size(); ++i) {
        if (!read[i])
            continue;
        ++fixed;
        const fixes::GgaFix& fix = *read[i];
        const double after = truth.SecondsAfterStart(fix.utcSecondsOfDay);
        SCOPED_TRACE(testing::Message() << "epoch " << i << ", " << after << " s after the start");
        if (previous) {
            EXPECT_NEAR(fix.utcSecondsOfDay - read[*previous]->utcSecondsOfDay, static_cast<double>(i - *previous), 1e-9);
        }
        previous = i;
        const devices::Geodetic place = truth.PlaceAt(after);
        EXPECT_EQ(fix.quality, 1);
        EXPECT_NEAR(fix.latitude, place.latitude * kDegree, 1e-6);
        EXPECT_NEAR(fix.longitude, place.longitude * kDegree, 1e-6);
        EXPECT_NEAR(fix.altitude, truth.AltitudeAt(after), 0.01);
    }
    EXPECT_GE(fixed, read.size() / 2);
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
