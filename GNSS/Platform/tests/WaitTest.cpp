/*
 * Tests of WaitForMultipleObjects and WaitForSingleObject over events and semaphores. They check
 * which index a wait for any reports, timeouts, wake-ups from other threads and the arguments
 * refused. They also check that under load no wake-up is lost and that unwatched objects cause no
 * wake-up. MsSince gives whole milliseconds elapsed on the steady clock.
 */
#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/Semaphore.h"
#include "Platform/Wait.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace plat;
using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(Wait, AnyReturnsTheLowestReadyIndex)
{
    olixtest::TempDataRoot root;
    // A manual-reset event and a semaphore, both unset, and an auto-reset event; only index 2 is
    // set first.
    Handle objects[] = {CreateEvent(true, false), CreateSemaphore(0, 1), CreateEvent(false, false)};
    ASSERT_TRUE(SetEvent(objects[2]));
    EXPECT_EQ(WaitForMultipleObjects(3, objects, false, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, objects, false, 0), WAIT_TIMEOUT); // auto-reset taken
    ASSERT_TRUE(ReleaseSemaphore(objects[1], 1));
    ASSERT_TRUE(SetEvent(objects[2]));
    // With indices 1 and 2 both ready, 1 is reported and only it is consumed, so the next wait
    // still finds 2.
    EXPECT_EQ(WaitForMultipleObjects(3, objects, false, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, objects, false, 0), WAIT_OBJECT_0 + 2);
}

TEST(Wait, TimesOutAfterTheGivenTime)
{
    olixtest::TempDataRoot root;
    Handle objects[] = {CreateEvent(true, false), CreateEvent(false, false)};
    for (uint32_t count : {1u, 2u}) {
        const auto start = Clock::now();
        EXPECT_EQ(WaitForMultipleObjects(count, objects, false, 150), WAIT_TIMEOUT);
        // 145 rather than 150 leaves slack, since duration_cast truncates to whole milliseconds.
        EXPECT_GE(MsSince(start), 145) << count;
    }
}

TEST(Wait, AnotherThreadsSignalEndsAnInfiniteWait)
{
    olixtest::TempDataRoot root;
    for (uint32_t count : {1u, 3u}) {
        Handle objects[] = {CreateEvent(false, false), CreateEvent(false, false), CreateEvent(false, false)};
        // The setter may run before or after the wait begins; either way the auto-reset event
        // stays set until taken, so index count − 1 is returned.
        std::thread setter([&] { SetEvent(objects[count - 1]); });
        EXPECT_EQ(WaitForMultipleObjects(count, objects, false, INFINITE), WAIT_OBJECT_0 + count - 1);
        setter.join();
    }
}

TEST(Wait, RefusesWhatItCannotDo)
{
    olixtest::TempDataRoot root;
    // Index 1 is null. The wait for all is refused as not supported, while the wait for any is
    // refused for the bad handle, and counts of 0 and MAXIMUM_WAIT_OBJECTS + 1 fail.
    Handle objects[] = {CreateEvent(true, true), nullptr};
    EXPECT_EQ(WaitForMultipleObjects(2, objects, true, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(WaitForMultipleObjects(2, objects, false, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForMultipleObjects(0, objects, false, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, objects, false, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Wait, ManySignallersManyWaitersNoLostWakeUp)
{
    olixtest::TempDataRoot root;
    constexpr int kRounds = 2000;
    // The semaphore's limit is 4, so a release fails while it is full and the loop yields and
    // retries. Each successful release must be taken by exactly one waiter, so taken equal to
    // kRounds shows no wake-up lost or counted twice.
    Handle semaphore = CreateSemaphore(0, 4);
    Handle stop = CreateEvent(true, false);
    std::atomic<int> taken{0};
    std::vector<std::thread> waiters;
    for (int w = 0; w < 3; ++w) {
        waiters.emplace_back([&] {
            Handle both[] = {stop, semaphore};
            // A waiter leaves its loop when stop (index 0) is set or the wait times out.
            while (WaitForMultipleObjects(2, both, false, 60000) == WAIT_OBJECT_0 + 1)
                ++taken;
        });
    }
    for (int i = 0; i < kRounds;) {
        if (ReleaseSemaphore(semaphore, 1))
            ++i;
        else
            std::this_thread::yield();
    }
    // Waiters get up to 60 s to take every count before stop ends them.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (taken < kRounds && Clock::now() < deadline)
        std::this_thread::yield();
    SetEvent(stop);
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(taken, kRounds);
}

// With RUSAGE_THREAD, ru_nvcsw counts the calling thread's voluntary context switches, and each
// sleep in a wait adds one.
long VoluntarySwitchesOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A wait sleeps through changes of objects it does not watch: two other threads hand an unnamed
// event back and forth thousands of times while a wait for a named and an unnamed event sleeps.
TEST(Wait, ChangesOfUnwatchedObjectsDoNotWakeAWait)
{
    olixtest::TempDataRoot root;
    constexpr int kHandOffs = 5000;
    Handle watched[] = {CreateEvent(false, false), CreateEvent(false, false, "Wake:Named")};
    std::atomic<long> wakeUps{-1};
    std::thread watcher([&] {
        const long before = VoluntarySwitchesOfThisThread();
        EXPECT_EQ(WaitForMultipleObjects(2, watched, false, 60000), WAIT_OBJECT_0 + 1);
        wakeUps = VoluntarySwitchesOfThisThread() - before;
    });
    Handle quit = CreateEvent(true, false);
    Handle ping = CreateEvent(false, false);
    Handle pong = CreateEvent(false, false);
    std::thread ponger([&] {
        Handle both[] = {quit, ping};
        while (WaitForMultipleObjects(2, both, false, 60000) == WAIT_OBJECT_0 + 1)
            SetEvent(pong);
    });
    // Each hand-off changes ping and pong, which the watcher does not watch; a wait woken by any
    // change would count thousands of switches.
    for (int i = 0; i < kHandOffs; ++i) {
        ASSERT_TRUE(SetEvent(ping));
        ASSERT_EQ(WaitForSingleObject(pong, 60000), WAIT_OBJECT_0);
    }
    SetEvent(quit);
    ponger.join();
    // Only now does a watched object change: the named event at index 1.
    SetEvent(watched[1]);
    watcher.join();
    EXPECT_LT(wakeUps, 25); // its one wake-up, and what the scheduler adds
}

} // namespace
