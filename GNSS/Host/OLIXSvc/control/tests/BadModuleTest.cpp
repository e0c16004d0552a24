// A module that misbehaves never hangs or breaks the receiver state manager: silence keeps the
// start-up waiting without requests, an unanswered platform request is retried until the command
// sender gives up and the receiver is reset, and garbage on the line is dropped.
#include "ChainFixture.h"

#include "Platform/Intervals.h"
#include "support/WaitFor.h"

#include <random>

namespace controltest {
namespace {

using devices::ModuleFrame;

class BadModule : public ChainFixture {};

TEST_F(BadModule, SilentModuleIsNotAskedAnything)
{
    StartChain();
    // Longer than two receive time-outs: a keep-alive would have gone out by then.
    EXPECT_FALSE(olixtest::WaitFor([&] { return !module->Commands().empty(); }, std::chrono::milliseconds(2500)));
    EXPECT_EQ(HostState(), eREQUEST_PLATFORM);
}

TEST_F(BadModule, UnansweredPlatformRequestEndsInAReset)
{
    plat::SetIntervalMs("ModuleResponseStep", 20);
    module->SetHook([](const ModuleFrame& command) -> std::optional<std::vector<Frame>> {
        if (command.id == 207)
            return std::vector<Frame>{};
        return std::nullopt;
    });
    StartChain();
    module->Send(HealthFrame());
    ASSERT_TRUE(log.WaitFor("CReceiverStateManager:: OLIX Fatal error -> Resetting receiver"));
    ASSERT_TRUE(olixtest::WaitFor([&] {
        const auto ids = module->CommandIds();
        return std::find(ids.begin(), ids.end(), uint8_t{210}) != ids.end();
    }));

    // The request went out five times before the reset command. The soft reset asks the service
    // to run the receiver again, which this test's platform does not do.
    const auto ids = module->CommandIds();
    const auto resetAt = std::find(ids.begin(), ids.end(), uint8_t{210});
    EXPECT_GE(std::count(ids.begin(), resetAt, uint8_t{207}), 5);
    EXPECT_TRUE(log.Contains("Startup: RequestPlatform (GNSS)"));
    ASSERT_FALSE(host.Resets().empty());
    EXPECT_FALSE(host.Resets().front());
}

TEST_F(BadModule, GarbageIsDroppedAndTheModuleIsStillHeard)
{
    StartChain();
    std::mt19937 random(17);
    Frame garbage(4096);
    for (uint8_t& byte : garbage)
        byte = static_cast<uint8_t>(random() % 3 == 0 ? 0x80 : random());
    module->Send(garbage);
    // A frame cut by the garbage is lost; the module keeps talking until it is heard.
    ASSERT_TRUE(olixtest::WaitFor([&] {
        module->Send(HealthFrame());
        return !module->Commands().empty();
    }));
    EXPECT_EQ(module->CommandIds().front(), 114);
    EXPECT_TRUE(log.WaitFor("Startup: RequestPlatform (GNSS)"));
}

} // namespace
} // namespace controltest
