// The host-mode runner builds the whole receiver-control chain with its threads waiting, lets them
// go together, and takes them down in order, also twice and a hundred times in a row.
#include "Host/OLIXSvc/control/tests/ChainHelpers.h"
#include "Host/OLIXSvc/control/tests/ScriptedModule.h"

#include "Devices/BoardDriver.h"
#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Host/OLIXSvc/comms/tests/LogLines.h"
#include "Host/OLIXSvc/comms/tests/TestEndpoints.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"
#include "Host/OLIXSvc/service/RunModes.h"
#include "Platform/Intervals.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>

namespace {

// When these three threads log "running.", the chain has been released.
const char* const kChainThreads[] = {"ReceiverStateManager", "PositionFixManager", "OLIXOutputHandler"};

// Builds the exact log line a chain thread writes when it starts, e.g. Thread "PositionFixManager"
// running.
std::string Running(const char* thread)
{
    return std::string("Thread \"") + thread + "\" running.";
}

class HostRunner : public testing::Test {
protected:
    // Each test gets a scripted module and a comm manager whose remaining ports and OLIX port are
    // open before any host is made.
    void SetUp() override
    {
        devices::BoardDriver::Register();
        module = std::make_unique<controltest::ScriptedModule>();
        comm = std::make_unique<CCommManager>(nullptr);
        ASSERT_TRUE(comm->OpenRemainingPorts());
        ASSERT_TRUE(comm->OpenOLIXPort());
    }

    void TearDown() override
    {
        // Ports close before the comm manager goes and the module goes last; the go flag,
        // intervals and both singletons are reset so the next test starts from nothing.
        comm->CloseClientPorts();
        comm.reset();
        module.reset();
        ThreadGoFlag = 0;
        plat::ClearIntervals();
        PortConfiguration::DeleteInstance();
        CConfigManager::DeleteInstance();
    }

    // Index of the first message equal to message at or after from, taken from a fresh snapshot;
    // when there is none it returns the snapshot's size, so a missing line makes the later
    // EXPECT_LT checks fail.
    size_t Position(const std::string& message, size_t from = 0)
    {
        const auto messages = log.Messages();
        const auto at = std::find(messages.begin() + static_cast<std::ptrdiff_t>(from), messages.end(), message);
        return static_cast<size_t>(at - messages.begin());
    }

    olixtest::TempDataRoot root;
    ::LogCapture log;
    std::unique_ptr<controltest::ScriptedModule> module;
    std::unique_ptr<CCommManager> comm;
};

TEST_F(HostRunner, ThreadsWaitForGoAndExitTakesThemDownInOrderTwice)
{
    // Making the host builds the chain, but its threads wait on ThreadGoFlag.
    auto host = std::make_unique<COLIXServiceHost>(comm.get());
    module->Send(controltest::HealthFrame());
    for (const char* thread : kChainThreads)
        EXPECT_FALSE(log.Contains(Running(thread))) << thread;
    // A health frame sent before Go gives no running lines and no command to the module.
    EXPECT_TRUE(module->Commands().empty());

    EXPECT_EQ(host->Go(), 1u);
    EXPECT_EQ(ThreadGoFlag.load(), 1u);
    for (const char* thread : kChainThreads)
        EXPECT_TRUE(log.WaitFor(Running(thread))) << thread;
    // The module's packet now reaches the receiver state manager, which starts the module.
    module->Send(controltest::HealthFrame());
    ASSERT_TRUE(olixtest::WaitFor([&] { return !module->Commands().empty(); }));

    EXPECT_EQ(host->Exit(), 1u);
    EXPECT_EQ(ThreadGoFlag.load(), 0u);
    // Destroying the host runs Exit a second time, between the destructor's start and end lines.
    host.reset();

    // Each search starts where the previous line was found, so the order is: Go done, Exit starts,
    // position fix manager exits, then the receiver state manager, Exit ends, the destructor
    // starts, the second Exit, and the destructor ends.
    const size_t exit = Position("COLIXServiceHost::Exit+");
    const size_t fixes = Position("Thread \"PositionFixManager\" exit suceeded.", exit);
    const size_t receiver = Position("Thread \"ReceiverStateManager\" exit suceeded.", exit);
    const size_t exited = Position("COLIXServiceHost::Exit-", exit);
    const size_t destroyed = Position("COLIXServiceHost::~COLIXServiceHost+", exited);
    const size_t secondExit = Position("COLIXServiceHost::Exit+", destroyed);
    const size_t gone = Position("COLIXServiceHost::~COLIXServiceHost-", secondExit);
    EXPECT_LT(Position("COLIXServiceHost::Go-"), exit);
    EXPECT_LT(exit, fixes);
    EXPECT_LT(fixes, receiver);
    EXPECT_LT(receiver, exited);
    EXPECT_LT(exited, destroyed);
    EXPECT_LT(destroyed, secondExit);
    EXPECT_LT(secondExit, gone);
    // The last position being below the size proves every line in the chain was found.
    EXPECT_LT(gone, log.Messages().size());
    EXPECT_FALSE(log.Contains("terminated."));
}

// Without ports, so that only the chain's own threads come and go: module packets are handed to
// the receive queue directly, and the commands they cause go nowhere.
TEST(HostRunnerCycles, StartsAndStopsAHundredTimes)
{
    olixtest::TempDataRoot root;
    ::LogCapture log;
    // No ports and a test endpoint factory, so only the chain's own threads are made and removed.
    CCommManager comm(nullptr, std::span<const PortEntry>{}, &olixtest::MakeTestEndpoint);
    for (int run = 1; run <= 100; ++run) {
        auto host = std::make_unique<COLIXServiceHost>(&comm);
        (void)host->Go();
        // Counts running lines up to this run, so each host has really started before it is
        // stopped.
        ASSERT_TRUE(olixtest::WaitFor([&] { return log.Count(Running("ReceiverStateManager")) == static_cast<size_t>(run); }));
        // Every other run stops with packets under way.
        if (run % 2 == 0) {
            for (int i = 0; i < 3; ++i) {
                // The two arguments to GetFreePacket are used as they stand; a packet that
                // AddPacket does not take is released here, since only a successful add passes it
                // on.
                COLIXPacketBase* packet = comm.GetPacketManager().OLIXPool().GetFreePacket(15, 0);
                ASSERT_NE(packet, nullptr);
                if (!comm.AddPacket(packet))
                    packet->Release();
            }
        }
        (void)host->Exit();
        host.reset();
    }
    // Every thread closed once per run, and no exit failed or had to be terminated.
    for (const char* thread : kChainThreads)
        EXPECT_EQ(log.CountContaining(std::string("Thread \"") + thread + "\" closing."), 100u) << thread;
    EXPECT_FALSE(log.Contains("exit failed."));
    EXPECT_FALSE(log.Contains("terminated."));
    // This test has no fixture, so it resets the go flag and the config singleton itself.
    ThreadGoFlag = 0;
    CConfigManager::DeleteInstance();
}

} // namespace
