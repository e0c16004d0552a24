// The service's thread across its whole life: initialise, run, stop and de-initialise again and again
// with nothing left behind, a run ended by a stop that publishes the state it leaves, a stop that a
// busy queue does not hold up, the transition counter shared with other processes, and a missing queue.
#include "SpineFixture.h"

#include "Devices/VirtualGnssLines.h"
#include "Host/OLIXSvc/service/OLIXService.h"
#include "Host/OLIXSvc/service/ServiceEntry.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/Mutex.h"
#include "Platform/Registry.h"
#include "Platform/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <sys/resource.h>

namespace {

// Counts the process's threads by listing the per-thread entries under /proc/self/task, one entry
// per live thread, so a count back at its starting value means every thread started since has
// ended.
size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Joins the comm name of every thread in the process, each preceded by a space; it is used only to
// say which threads are left when a round's count does not come back.
std::string ThreadNames()
{
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names += " " + name;
    }
    return names;
}

// Assembles the four bytes that the read-state-word control code fills in little-endian order,
// with byte 0 lowest; the call's result is ignored and the buffer starts zeroed, so a read that
// writes nothing yields 0.
uint32_t StateWord()
{
    uint8_t word[4] = {};
    (void)KRV_IOControl(0, IOCTL_READ_STATE_WORD, word, 4, nullptr, 0, nullptr);
    // word[3] is widened before its shift of 24 because the promoted int would overflow for values
    // of 0x80 and up; the shifts of 8 and 16 stay within int.
    return word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24;
}

// Sends event and parameter as a two-byte message through the post-event control code, which must
// return 1. An ASSERT in a void helper ends only the helper, so the calling test records the
// failure and carries on.
void Post(uint8_t event, uint8_t parameter)
{
    uint8_t message[2] = {event, parameter};
    ASSERT_EQ(KRV_IOControl(0, IOCTL_POST_EVENT, message, 2, nullptr, 0, nullptr), 1u);
}

// True once the state word's low byte equals statusCode, polled by Eventually every 10 ms for up
// to 3000 tries, about 30 seconds plus sleep overhead.
bool Reaches(uint8_t statusCode)
{
    return spinetest::Eventually([&] { return (StateWord() & 0xFF) == statusCode; });
}

// Adds the whole process's user and system CPU time in seconds; the microsecond parts are summed
// before dividing, e.g. 1 s 400000 µs user and 0 s 700000 µs system gives 1 + 1.1 = 2.1.
double CpuSeconds()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every test gets its own SpineEnvironment, built before the body runs and destroyed after it,
// which deletes the service singletons between tests.
class ServiceLifecycle : public testing::Test {
protected:
    spinetest::SpineEnvironment m_environment;
};

TEST_F(ServiceLifecycle, StartRunStopAndDeinitialiseAHundredTimesLeavesNoThread)
{
    // Every round boots the module for real; the client ports would only add their threads' stops.
    m_environment.OnlyTheModulePort();
    std::thread([] {}).join(); // a sanitizer starts its own helper thread with the first thread
    // The baseline is taken after that helper thread exists, so round 0 does not count it as a
    // leftover.
    const size_t threadsBefore = ThreadCount();
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(KRV_Init(0), 1u) << "round " << round;
        Post(VQM_EventRxInit, 0);
        ASSERT_TRUE(Reaches(eOff)) << "round " << round;
        // round % 4 cycles the start parameter through 0 to 3, so each value is used 25 times over
        // the hundred rounds.
        Post(VQM_EventRxStart, static_cast<uint8_t>(round % 4));
        ASSERT_TRUE(Reaches(eHostRun)) << "round " << round;
        // On odd rounds a refresh comes before the Deinit; EndingARun shows that a refresh alone
        // ends the run, so half the Deinits meet a run that has already ended.
        if (round % 2) {
            ASSERT_EQ(KRV_IOControl(0, IOCTL_SERVICE_REFRESH, nullptr, 0, nullptr, 0, nullptr), 1u);
        }
        ASSERT_EQ(KRV_Deinit(1), 1u);
        // A joined thread's system thread may still be on its way out for a moment.
        ASSERT_TRUE(spinetest::Eventually([&] { return ThreadCount() == threadsBefore; }))
            << "round " << round << ":" << ThreadNames();
        ASSERT_FALSE(devices::VirtualGnssLines::Powered()) << "round " << round;
    }
    // After the last round, the registry value OLIXState must have clear bits in the bytes that
    // the mask 0x00FF00FF keeps.
    uint32_t published = 0;
    plat::RegKey key;
    ASSERT_EQ(key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    ASSERT_EQ(key.GetDword("OLIXState", published), plat::ERROR_SUCCESS);
    EXPECT_EQ(published & 0x00FF00FF, 0u) << "the stopped service publishes eUninitialized, module off";
}

// Uses EXPECT because gtest's fatal ASSERT needs a void function; a failed open or read leaves the
// returned value at 0.
uint32_t PublishedState()
{
    uint32_t published = 0;
    plat::RegKey key;
    EXPECT_EQ(key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    EXPECT_EQ(key.GetDword("OLIXState", published), plat::ERROR_SUCCESS);
    return published;
}

enum class Ending { eStop, eRefresh, eDeinit };

class EndingARun : public ServiceLifecycle, public testing::WithParamInterface<Ending> {};

// Each of the three endings must leave the same marks: module lines unpowered, OLIXState cleared
// under the mask, the running event unsignalled, LED code 0 and the plug-in showing
// "Disconnected".
TEST_P(EndingARun, LeavesEveryPublishedSignOfTheRun)
{
    m_environment.InstallStatusPlugin();
    ASSERT_EQ(KRV_Init(0), 1u);
    plat::Handle running = plat::OpenEvent("GNSS/Receiver_Running"); // kept past the service
    Post(VQM_EventRxInit, 0);
    ASSERT_TRUE(Reaches(eOff));
    Post(VQM_EventRxStart, 0);
    ASSERT_TRUE(Reaches(eHostRun));
    ASSERT_EQ(plat::WaitForSingleObject(running, 0), plat::WAIT_OBJECT_0);
    switch (GetParam()) {
    // Each control's result is discarded; the checks after the switch judge the ending only by its
    // effects.
    case Ending::eStop: (void)KRV_IOControl(0, IOCTL_SERVICE_STOP, nullptr, 0, nullptr, 0, nullptr); break;
    case Ending::eRefresh: (void)KRV_IOControl(0, IOCTL_SERVICE_REFRESH, nullptr, 0, nullptr, 0, nullptr); break;
    case Ending::eDeinit: (void)KRV_Deinit(1); break;
    }
    EXPECT_FALSE(devices::VirtualGnssLines::Powered());
    EXPECT_EQ(PublishedState() & 0x00FF00FF, 0u) << "eUninitialized, module off";
    EXPECT_EQ(plat::WaitForSingleObject(running, 0), plat::WAIT_TIMEOUT) << "\"GNSS/Receiver_Running\" is reset";
    EXPECT_EQ(spinetest::LastLedCode(), 0);
    EXPECT_EQ(spinetest::PluginStatus(), "Disconnected");
    (void)KRV_Deinit(1);
}

std::string EndingName(const testing::TestParamInfo<Ending>& info)
{
    // The names are indexed by the enum's value, so their order must match Ending's declaration
    // order, which counts from 0.
    static constexpr const char* kNames[] = {"Stop", "Refresh", "Deinit"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingARun, testing::Values(Ending::eStop, Ending::eRefresh, Ending::eDeinit),
                         EndingName);

// Another program may keep the queue from ever running dry; the stop comes first. Here each
// re-initialisation posts the next one before the state machine looks at the queue again.
TEST_F(ServiceLifecycle, AStopIsNotHeldUpByAQueueThatNeverRunsDry)
{
    // The test dereferences boot before Start, so it relies on the constructor calling the
    // factory, which points boot at the manager it makes.
    spinetest::ScriptedBootManager* boot = nullptr;
    COLIXService service(this, &CCommPort::Make, spinetest::ScriptedBootManager::Into(boot));
    plat::MsgQueueOptions options;
    options.maxMessages = kServiceQueueDepth;
    options.maxMessageSize = sizeof(ServiceEventMessage);
    plat::Handle queue = plat::CreateMsgQueue(kServiceQueueName, options);
    auto post = [&](uint8_t event, uint8_t parameter) {
        const ServiceEventMessage message{event, parameter};
        return plat::WriteMsgQueue(queue, &message, sizeof message, 0, 0);
    };
    std::atomic<uint32_t> validations{0};
    std::atomic<bool> gaveUp{false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Each validation queues another ValidateFlash event, so the queue is never empty when the
    // state machine looks again; after 60 s the callback stops posting and sets gaveUp, which is
    // true only if the stop waited for the queue to drain.
    boot->onValidation = [&] {
        ++validations;
        if (std::chrono::steady_clock::now() < deadline)
            EXPECT_TRUE(post(VQM_EventValidateFlash, 1));
        else
            gaveUp = true;
    };
    ASSERT_EQ(service.Start(), 0u);
    ASSERT_TRUE(post(VQM_EventRxInit, 0));
    // More than three validations show that the chain keeps itself going before the stop is sent.
    ASSERT_TRUE(spinetest::Eventually([&] { return validations > 3; }));
    (void)service.Stop();
    EXPECT_FALSE(gaveUp) << "the stop waited until the queue ran dry";
}

TEST_F(ServiceLifecycle, OneBatchLowersTheTransitionCounterOncePerReadAttemptAndNeverBelowZero)
{
    // The named mutex and the counter event exist with data 3 before KRV_Init, so the service
    // meets a counter that is already there.
    plat::Handle mutex = plat::CreateMutex(false, "GNSS/TransitionSynchronizationVariable/mut");
    plat::Handle counter = plat::CreateEvent(false, false, "GNSS/TransitionSynchronizationVariable/evt");
    ASSERT_TRUE(plat::SetEventData(counter, 3));
    plat::RegKey services;
    ASSERT_EQ(services.Create(plat::HKEY_LOCAL_MACHINE, "SERVICES\\OLIX"), plat::ERROR_SUCCESS);
    ASSERT_EQ(services.SetDword("IsEnabled", 0), plat::ERROR_SUCCESS);
    ASSERT_EQ(KRV_Init(0), 1u);
    EXPECT_EQ(plat::GetEventData(counter), 3u) << "an existing counter keeps its count";
    // IsEnabled is 0 and the thread is started with the start control code only after both events
    // are queued, so it finds them waiting together.
    Post(VQM_EventValidateFlash, 1);
    Post(VQM_EventRxInit, 0);
    ASSERT_EQ(KRV_IOControl(0, IOCTL_SERVICE_START, nullptr, 0, nullptr, 0, nullptr), 1u);
    ASSERT_TRUE(Reaches(eOff));
    EXPECT_TRUE(spinetest::Eventually([&] { return plat::GetEventData(counter) == 0; }));
    Post(VQM_EventRxStart, 0);
    ASSERT_TRUE(Reaches(eHostRun));
    // The count stays at 0 after a further event, so it is not lowered past zero.
    EXPECT_EQ(plat::GetEventData(counter), 0u);
    EXPECT_EQ(KRV_Deinit(1), 1u);
}

TEST_F(ServiceLifecycle, WithoutItsQueueTheThreadSleepsUntilStopped)
{
    plat::Handle squatter = plat::CreateEvent(false, false, "VQM:MSGQUEUE"); // the name is taken
    ASSERT_EQ(KRV_Init(0), 1u);
    // With the queue's name taken by an event, the state word's status byte stays at 0.
    ASSERT_TRUE(spinetest::Eventually([] { return (StateWord() & 0xFF) == 0; }));
    const double before = CpuSeconds();
    // A manual-reset event that is never set, waited on for 1000 ms, is a one-second sleep; the
    // process must use under 0.5 s of CPU in that time.
    plat::Handle idle = plat::CreateEvent(true, false);
    (void)plat::WaitForSingleObject(idle, 1000); // a spinning thread would burn about this much CPU
    EXPECT_LT(CpuSeconds() - before, 0.5);
    EXPECT_EQ(KRV_Deinit(1), 1u);
}

} // namespace
