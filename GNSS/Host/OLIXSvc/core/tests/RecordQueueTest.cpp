#include "Host/OLIXSvc/core/RecordQueue.h"

#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Fills a ring of capacity N, checks the refusal at N + 1, then keeps it cycling so that the write
// index wraps from slot N to slot 0 several times; every entry must come out in order.
template <int N>
void CheckCapacityAndWrap()
{
    SCOPED_TRACE(N);
    CRecordQueue<int, N> ring;
    int added = 0;
    int removed = 0;
    for (; added < N; ++added)
        ASSERT_TRUE(ring.Add(added));
    EXPECT_FALSE(ring.Add(-1));
    for (int round = 0; round < 3 * (N + 1); ++round) {
        int entry = -1;
        ASSERT_TRUE(ring.Remove(entry, 0));
        EXPECT_EQ(entry, removed++);
        ASSERT_TRUE(ring.Add(added++));
        EXPECT_FALSE(ring.Add(-1));
    }
    int entry = -1;
    while (ring.Remove(entry, 0))
        EXPECT_EQ(entry, removed++);
    EXPECT_EQ(removed, added);
}

TEST(RecordQueue, HoldsExactlyNEntriesInOrderAcrossTheWrap)
{
    olixtest::TempDataRoot root;
    CheckCapacityAndWrap<1>();
    CheckCapacityAndWrap<3>();
    CheckCapacityAndWrap<10>();
    CheckCapacityAndWrap<64>();
}

TEST(RecordQueue, LogRecordQueueHolds352)
{
    olixtest::TempDataRoot root;
    auto ring = std::make_unique<CLogRecordQueue<int>>();
    for (int i = 0; i < 352; ++i)
        ASSERT_TRUE(ring->Push(i));
    EXPECT_FALSE(ring->Push(352));
    int entry = -1;
    ASSERT_TRUE(ring->Pop(entry, 0));
    EXPECT_EQ(entry, 0);
}

// Across the wrap, RemoveIf takes the oldest entry that is wanted from wherever it stands; the others
// come out after it in their order, and a ring emptied so no longer wakes a remover.
TEST(RecordQueue, RemoveIfTakesTheOldestWantedEntryAndKeepsTheOthersInOrder)
{
    olixtest::TempDataRoot root;
    CRecordQueue<int, 5> ring;
    int entry = -1;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ring.Add(i));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ring.Remove(entry, 0));
    for (int i = 5; i < 8; ++i)
        ASSERT_TRUE(ring.Add(i)); // holds 3 4 5 6 7, the last ones past the ring's end
    const auto odd = [](int value) { return value % 2 == 1; };
    for (const int expected : {3, 5, 7}) {
        ASSERT_TRUE(ring.RemoveIf(entry, odd));
        EXPECT_EQ(entry, expected);
    }
    entry = -1;
    EXPECT_FALSE(ring.RemoveIf(entry, odd));
    EXPECT_EQ(entry, -1);
    for (const int expected : {4, 6}) {
        ASSERT_TRUE(ring.RemoveIf(entry, [](int) { return true; }));
        EXPECT_EQ(entry, expected);
    }
    EXPECT_FALSE(ring.Remove(entry, 0));
    ASSERT_TRUE(ring.Add(8));
    ASSERT_TRUE(ring.Remove(entry, 0));
    EXPECT_EQ(entry, 8);
}

TEST(RecordQueue, RemoveOnEmptyRingTimesOut)
{
    olixtest::TempDataRoot root;
    CRecordQueue<int, 4> ring;
    int entry = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(ring.Remove(entry, 200));
    EXPECT_GE(MsSince(start), 195);
}

TEST(RecordQueue, AddWakesAWaitingRemove)
{
    olixtest::TempDataRoot root;
    CRecordQueue<int, 4> ring;
    int entry = 0;
    bool got = false;
    std::thread consumer([&] { got = ring.Remove(entry, 60000); });
    ASSERT_TRUE(ring.Add(42));
    consumer.join(); // returns once the entry arrived, not after the time-out
    EXPECT_TRUE(got);
    EXPECT_EQ(entry, 42);
}

// Entries added with a wake count never sit in the ring while that many wait: the remover, asleep
// on the empty ring, is woken and takes them in order; rounds carry the indices across the wrap.
// Fewer may wait, when the remover took some before it fell asleep.
template <int N>
void CheckWakeAt(int wakeAt)
{
    SCOPED_TRACE(testing::Message() << "ring of " << N << ", wake at " << wakeAt);
    const int rounds = 3 * (N + 1) / wakeAt + 1;
    CRecordQueue<int, N> ring;
    std::atomic<int> taken{0};
    std::atomic<bool> misordered{false};
    std::atomic<bool> stop{false};
    std::thread remover([&] {
        int entry = -1;
        while (!stop) {
            if (ring.Remove(entry, 60000) && entry != taken++)
                misordered = true;
        }
    });
    int added = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < wakeAt && added - taken < N; ++i)
            EXPECT_TRUE(ring.Add(added++, wakeAt));
        if (!olixtest::WaitFor([&] { return added - taken < wakeAt; })) {
            ADD_FAILURE() << "the remover slept on with " << added - taken << " entries in round " << round;
            break;
        }
    }
    stop = true;
    (void)ring.Add(added++); // wakes it, so that it can end
    remover.join();
    EXPECT_FALSE(misordered);
}

TEST(RecordQueue, ASleepingRemoverWakesOnceTheAskedCountIsThere)
{
    olixtest::TempDataRoot root;
    CheckWakeAt<1>(1);
    CheckWakeAt<4>(2);
    CheckWakeAt<4>(4);
    CheckWakeAt<10>(3);
    CheckWakeAt<128>(64);
}

TEST(RecordQueue, ClearLeavesOneEmptyWakeUpThenWaitsAgain)
{
    olixtest::TempDataRoot root;
    CRecordQueue<int, 4> ring;
    ASSERT_TRUE(ring.Add(1));
    ASSERT_TRUE(ring.Add(2));
    ring.Clear();
    int entry = 0;
    auto start = Clock::now();
    EXPECT_FALSE(ring.Remove(entry, 60000)); // the signal was still up: false at once
    EXPECT_LT(MsSince(start), 30000);
    start = Clock::now();
    EXPECT_FALSE(ring.Remove(entry, 200)); // taken back: this one waits the whole time-out
    EXPECT_GE(MsSince(start), 195);
    ASSERT_TRUE(ring.Add(3));
    ASSERT_TRUE(ring.Remove(entry, 0));
    EXPECT_EQ(entry, 3);
}

TEST(RecordQueue, ManyAddersOneRemoverLoseNothing)
{
    olixtest::TempDataRoot root;
    constexpr int kAdders = 4;
    constexpr int kPerAdder = 25000;
    struct Entry {
        int adder;
        int sequence;
    };
    auto ring = std::make_unique<CRecordQueue<Entry, 16>>();
    std::vector<std::thread> adders;
    for (int a = 0; a < kAdders; ++a) {
        adders.emplace_back([&, a] {
            for (int i = 0; i < kPerAdder;) {
                if (ring->Add(Entry{a, i}))
                    ++i;
                else
                    std::this_thread::yield();
            }
        });
    }
    std::map<int, int> next;
    for (int taken = 0; taken < kAdders * kPerAdder;) {
        Entry entry{};
        ASSERT_TRUE(ring->Remove(entry, 30000)); // the only remover never sees a false wake-up
        ASSERT_EQ(entry.sequence, next[entry.adder]) << "adder " << entry.adder;
        ++next[entry.adder];
        ++taken;
    }
    for (auto& adder : adders)
        adder.join();
    Entry extra{};
    EXPECT_FALSE(ring->Remove(extra, 0));
}

} // namespace
