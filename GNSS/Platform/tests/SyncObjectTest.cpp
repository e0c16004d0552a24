/*
 * Tests the synchronisation objects. Mutexes may be held again by their owner, must be released
 * once per hold, can be released only by their owner, and are abandoned to the next waiter when
 * the owning thread ends. Semaphores never pass their maximum count. A critical section may be
 * entered twice by one thread. The Interlocked calls return new values for increment and decrement
 * and old values for the exchanges. Most tests create a TempDataRoot before making a mutex,
 * semaphore or event.
 */
#include "Platform/CriticalSection.h"
#include "Platform/Event.h"
#include "Platform/Interlocked.h"
#include "Platform/LastError.h"
#include "Platform/Mutex.h"
#include "Platform/Semaphore.h"
#include "Platform/Wait.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plat;

TEST(Mutex, OwnerMayTakeItAgainAndMustReleaseEachTime)
{
    olixtest::TempDataRoot root;
    // true makes the calling thread the first owner, with one hold.
    Handle mutex = CreateMutex(true);
    ASSERT_TRUE(mutex);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // second hold by the owner
    std::atomic<uint32_t> other{0};
    // Tries the mutex from a new thread with a zero wait. If the thread gets it, it releases at
    // once, so the main thread's holds are left as they were.
    auto tryFromOtherThread = [&] {
        std::thread([&] {
            other = WaitForSingleObject(mutex, 0);
            if (other == WAIT_OBJECT_0)
                ReleaseMutex(mutex);
        }).join();
        return other.load();
    };
    EXPECT_EQ(tryFromOtherThread(), WAIT_TIMEOUT);
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryFromOtherThread(), WAIT_TIMEOUT); // one hold left
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryFromOtherThread(), WAIT_OBJECT_0);
    // Both holds are released and the other thread gave its hold back, so a third release fails.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(Mutex, OnlyTheOwnerReleases)
{
    olixtest::TempDataRoot root;
    Handle mutex = CreateMutex(true);
    // A thread that never took the mutex cannot release it, even while it is held.
    std::thread([&] {
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    }).join();
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Mutex, ReleaseWakesAWaiter)
{
    olixtest::TempDataRoot root;
    Handle mutex = CreateMutex(true);
    std::atomic<uint32_t> result{WAIT_FAILED};
    // The waiter may start before or after the release. Either way it gets the mutex within 60 s,
    // and it releases it before ending.
    std::thread waiter([&] {
        result = WaitForSingleObject(mutex, 60000);
        ReleaseMutex(mutex);
    });
    ASSERT_TRUE(ReleaseMutex(mutex));
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

// Threads that find the mutex held sleep and are woken by its release; none may ever hold it together.
TEST(Mutex, ExcludesAndWakesUnderContention)
{
    olixtest::TempDataRoot root;
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    Handle mutex = CreateMutex(false);
    int guarded = 0; // a plain word: only the owner touches it
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // An ASSERT here ends only this thread's lambda, and a failure is still recorded.
                ASSERT_EQ(WaitForSingleObject(mutex, 60000), WAIT_OBJECT_0);
                ++guarded;
                ASSERT_TRUE(ReleaseMutex(mutex));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Any increment made without exclusion could be lost, leaving fewer than 4 × 5000 = 20000.
    EXPECT_EQ(guarded, kThreads * kRounds);
}

// A thread that ends while it owns a mutex abandons it to the next waiter, unnamed or named, whether
// the waiter was asleep already or comes later.
TEST(Mutex, ThreadThatEndsOwningItAbandonsIt)
{
    olixtest::TempDataRoot root;
    // An empty name makes an unnamed mutex. The loop runs the same checks for the unnamed and the
    // named case.
    for (const char* name : {"", "Abandon:Thread"}) {
        Handle mutex = CreateMutex(false, name);
        Handle owned = CreateEvent(true, false);
        Handle end = CreateEvent(true, false);
        std::thread owner([&] {
            EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
            EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // held twice
            SetEvent(owned);
            WaitForSingleObject(end, 60000);
        });
        ASSERT_EQ(WaitForSingleObject(owned, 60000), WAIT_OBJECT_0);
        std::atomic<uint32_t> asleep{WAIT_FAILED};
        // The waiter races the owner's end, so it may be asleep on the mutex before the owner ends
        // or arrive just after.
        std::thread waiter([&] {
            asleep = WaitForSingleObject(mutex, 60000);
            ReleaseMutex(mutex);
        });
        SetEvent(end);
        owner.join();
        waiter.join();
        EXPECT_EQ(asleep, WAIT_ABANDONED_0) << name;
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << name; // one release freed it
        EXPECT_TRUE(ReleaseMutex(mutex));
        // A second thread takes the mutex and ends without releasing it. The main thread's wait
        // then gets it as abandoned.
        std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
        EXPECT_EQ(WaitForSingleObject(mutex, 60000), WAIT_ABANDONED_0) << name; // the later waiter
        EXPECT_TRUE(ReleaseMutex(mutex));
    }
}

// One semaphore case: its counts, the release to try, whether that release must succeed, and how
// many zero-time waits must succeed after it.
struct ReleaseCase {
    const char* name;
    int32_t initial, maximum, release;
    bool ok;
    int32_t countAfter;
};

// Lets the test framework print a case by its name.
void PrintTo(const ReleaseCase& c, std::ostream* out)
{
    *out << c.name;
}

class SemaphoreRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(SemaphoreRelease, NeverPassesTheMaximum)
{
    olixtest::TempDataRoot root;
    const ReleaseCase& c = GetParam();
    Handle semaphore = CreateSemaphore(c.initial, c.maximum);
    ASSERT_TRUE(semaphore);
    int32_t previous = -1;
    // For example, ToTheMaximum has 2 + 3 = 5 ≤ 5, so previous is 2 and 5 takes follow.
    // PastTheMaximum has 2 + 4 = 6 > 5, which fails and leaves 2.
    EXPECT_EQ(ReleaseSemaphore(semaphore, c.release, &previous), c.ok);
    if (c.ok)
        EXPECT_EQ(previous, c.initial);
    else
        EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    int32_t taken = 0;
    // Counts the remaining permits by taking them with zero-time waits until one fails.
    while (WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0)
        ++taken;
    EXPECT_EQ(taken, c.countAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, SemaphoreRelease,
                         ::testing::Values(ReleaseCase{"BinaryUp", 0, 1, 1, true, 1},
                                           ReleaseCase{"BinaryAtMaximum", 1, 1, 1, false, 1},
                                           ReleaseCase{"ToTheMaximum", 2, 5, 3, true, 5},
                                           ReleaseCase{"PastTheMaximum", 2, 5, 4, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Semaphore, RejectsImpossibleCounts)
{
    olixtest::TempDataRoot root;
    // A maximum of 0, an initial count above the maximum and a negative initial count are each
    // refused.
    for (auto [initial, maximum] : {std::pair{0, 0}, std::pair{2, 1}, std::pair{-1, 1}}) {
        EXPECT_FALSE(CreateSemaphore(initial, maximum)) << initial << "/" << maximum;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    Handle semaphore = CreateSemaphore(0, 3);
    // A release of 0 is refused.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Each thread enters twice and leaves twice, so the section must count the owner's holds. 4 ×
// 10000 = 40000.
TEST(CriticalSection, GuardsAndMayBeReentered)
{
    CriticalSection section;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                section.Enter();
                section.Enter();
                ++counter;
                section.Leave();
                section.Leave();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
}

// Increment and Decrement return the new value, while Exchange, ExchangeAdd and CompareExchange
// return the old one. For example, 9 + 3 returns 9 and leaves 12.
TEST(Interlocked, ReturnsNewOrOldValuesAsThePlatformDoes)
{
    int32_t word = 5;
    EXPECT_EQ(InterlockedIncrement(&word), 6);
    EXPECT_EQ(InterlockedDecrement(&word), 5);
    EXPECT_EQ(InterlockedExchange(&word, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&word, 3), 9);
    // The arguments are the new value and then the comparand. 12 is not 0, so nothing changes.
    EXPECT_EQ(InterlockedCompareExchange(&word, 1, 0), 12); // no match: unchanged
    EXPECT_EQ(word, 12);
    EXPECT_EQ(InterlockedCompareExchange(&word, 1, 12), 12);
    EXPECT_EQ(word, 1);
}

// Both the signed and unsigned versions wrap at their ends.
TEST(Interlocked, IncrementAndDecrementWrapAround)
{
    int32_t top = INT32_MAX;
    EXPECT_EQ(InterlockedIncrement(&top), INT32_MIN);
    EXPECT_EQ(InterlockedDecrement(&top), INT32_MAX);
    uint32_t zero = 0;
    EXPECT_EQ(InterlockedDecrement(&zero), UINT32_MAX);
    EXPECT_EQ(InterlockedIncrement(&zero), 0u);
}

// Each thread counts every attempt and claims `slot` by swapping 0 for 1. `inside` counts holders,
// and `overlaps` records any moment with more than one.
TEST(Interlocked, ClaimsFromManyThreadsAreExclusive)
{
    int32_t slot = 0;
    int32_t count = 0;
    std::atomic<int> claims{0};
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                InterlockedIncrement(&count);
                if (InterlockedCompareExchange(&slot, 1, 0) == 0) {
                    ++claims;
                    // ++inside above 1 would mean two threads had both seen 0 in the swap.
                    overlaps += ++inside != 1;
                    --inside;
                    InterlockedExchange(&slot, 0);
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(count, 80000);
    EXPECT_GT(claims, 0);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(slot, 0);
}

} // namespace
