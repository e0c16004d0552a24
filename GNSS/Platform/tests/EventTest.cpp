/*
 * Tests the platform event: manual and automatic reset, initial state, EventModify, the data word
 * an event carries, refusal of handles that are not events, and PulseEvent against threads that
 * are already waiting. Every test first makes an olixtest::TempDataRoot. The pulse tests use
 * Waiters, whose threads start waiting in its constructor and are joined before its members go
 * away.
 */
#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/Mutex.h"
#include "Platform/Wait.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plat;

// One row of the reset test: the kind of event to create, and what a second zero-timeout wait
// returns after an earlier wait has already succeeded.
struct ResetCase {
    const char* name;
    bool manual;
    uint32_t secondWait; // result of a second wait after one wait took the signal
};

void PrintTo(const ResetCase& c, std::ostream* out)
{
    *out << c.name;
}

class EventReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(EventReset, SignalStaysOnlyForManualReset)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(GetParam().manual, false);
    ASSERT_TRUE(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // A manual event stays signalled through the first wait, so this wait also returns
    // WAIT_OBJECT_0. An automatic event was reset by that wait, so this one times out.
    EXPECT_EQ(WaitForSingleObject(event, 0), GetParam().secondWait);
    // ResetEvent clears the signal of both kinds, so the manual case also ends unsignalled.
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

// The lambda names each instance after its row, giving
// Kinds/EventReset.SignalStaysOnlyForManualReset/Manual and /Auto.
INSTANTIATE_TEST_SUITE_P(Kinds, EventReset,
                         ::testing::Values(ResetCase{"Manual", true, WAIT_OBJECT_0},
                                           ResetCase{"Auto", false, WAIT_TIMEOUT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Event, InitialStateAndEventModify)
{
    olixtest::TempDataRoot root;
    // The event is manual reset and created signalled, so the first wait succeeds without any call
    // to SetEvent.
    Handle event = CreateEvent(true, true);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(EventModify(event, EVENT_RESET));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(EventModify(event, EVENT_SET));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // An action code that EventModify does not accept fails and sets ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(EventModify(event, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Event, CarriesItsData)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(false, false);
    EXPECT_EQ(GetEventData(event), 0u);
    EXPECT_TRUE(SetEventData(event, 0xDEADBEEF));
    EXPECT_EQ(GetEventData(event), 0xDEADBEEFu);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT); // data does not signal
}

TEST(Event, OtherObjectsAreNotEvents)
{
    olixtest::TempDataRoot root;
    Handle mutex = CreateMutex(false);
    EXPECT_FALSE(SetEvent(mutex));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A null handle is refused the same way as a handle of another kind.
    EXPECT_FALSE(SetEventData(nullptr, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// `count` threads that each wait (up to `ms`) for `event`, counting those released.
class Waiters {
public:
    // Threads start only in the body, after every member they touch is built. Each thread captures
    // this, so the object must outlive them, and the destructor's Join ensures that.
    Waiters(Handle event, int count, uint32_t ms) : m_event(std::move(event))
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this, ms] {
                if (WaitForSingleObject(m_event, ms) == WAIT_OBJECT_0)
                    ++released;
            });
        }
    }
    // Joins before the members are destroyed, because destroying a joinable std::thread calls
    // std::terminate.
    ~Waiters() { Join(); }
    // Skips threads that were already joined, so a test may call Join and the destructor can call
    // it again.
    void Join()
    {
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
    }
    // Atomic because the waiter threads increment it while the test thread reads it.
    std::atomic<int> released{0};

private:
    Handle m_event;
    std::vector<std::thread> m_threads;
};

TEST(Event, PulseWithoutWaitersLeavesItUnsignalled)
{
    olixtest::TempDataRoot root;
    for (bool manual : {true, false}) {
        // The event is created signalled, so the zero-timeout wait below times out only if the
        // pulse itself cleared the signal.
        Handle event = CreateEvent(manual, true);
        ASSERT_TRUE(PulseEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << manual;
    }
}

TEST(Event, ManualPulseReleasesEveryWaiter)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(true, false);
    Waiters waiters(event, 3, 60000);
    // Pulse until all three are out: a pulse releases only threads already waiting.
    for (int i = 0; i < 60000 && waiters.released < 3; ++i) {
        ASSERT_TRUE(PulseEvent(event));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waiters.Join();
    EXPECT_EQ(waiters.released, 3);
    // Pulsing leaves a manual event unsignalled once its waiters are released.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, AutoPulseReleasesOneWaiterPerPulse)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(false, false);
    Waiters waiters(event, 2, 60000);
    int pulses = 0;
    // Pulses until the first of the two waiters is out; the ASSERT_LT caps this at 60000 pulses.
    while (waiters.released < 1) {
        ASSERT_TRUE(PulseEvent(event));
        ++pulses;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_LT(pulses, 60000);
    }
    // Each pulse released at most one: the released count never passes the number of pulses.
    EXPECT_LE(waiters.released, pulses);
    while (waiters.released < 2) {
        ASSERT_TRUE(PulseEvent(event));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waiters.Join();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

// Each thread waits for either the automatic event at index 0 or the manual done event at index 1.
// Only a return of WAIT_OBJECT_0 counts as having taken the single SetEvent.
TEST(Event, AutoResetSetReleasesExactlyOneOfSeveralWaiters)
{
    olixtest::TempDataRoot root;
    Handle event = CreateEvent(false, false);
    Handle done = CreateEvent(true, false);
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            Handle both[] = {event, done};
            if (WaitForMultipleObjects(2, both, false, 60000) == WAIT_OBJECT_0)
                ++released;
        });
    }
    ASSERT_TRUE(SetEvent(event));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (released == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // done is manual reset, so it stays set and frees every thread still waiting. Those threads
    // return WAIT_OBJECT_0 + 1 and are not counted.
    SetEvent(done);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(released, 1);
}

} // namespace
