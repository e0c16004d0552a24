// The lock-free ring of the log's copies: capacity and order, racing adders, the wake count, the stop.
#include "Host/OLIXSvc/core/CopyRing.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Fills a ring of N, checks the refusal at N + 1, then keeps it cycling so that the claims wrap
// several times; every entry comes out in order. Nothing here sleeps: the ring is never empty
// when taken from.
template <uint32_t N>
void CheckCapacityAndWrap()
{
    SCOPED_TRACE(N);
    CCopyRing<int, N> ring;
    int added = 0;
    int removed = 0;
    for (; added < static_cast<int>(N); ++added)
        ASSERT_TRUE(ring.Add(added));
    EXPECT_FALSE(ring.Add(-1));
    for (uint32_t round = 0; round < 3 * (N + 1); ++round) {
        int entry = -1;
        ASSERT_TRUE(ring.Remove(entry));
        EXPECT_EQ(entry, removed++);
        ASSERT_TRUE(ring.Add(added++));
        EXPECT_FALSE(ring.Add(-1));
    }
    while (!ring.IsEmpty()) {
        int entry = -1;
        ASSERT_TRUE(ring.Remove(entry));
        EXPECT_EQ(entry, removed++);
    }
    EXPECT_EQ(removed, added);
}

TEST(CopyRing, HoldsExactlyNEntriesInOrderAcrossTheWrap)
{
    CheckCapacityAndWrap<1>();
    CheckCapacityAndWrap<3>();
    CheckCapacityAndWrap<128>();
}

struct Entry {
    int adder;
    int sequence;
};

// Adders racing for the last slots of a ring nobody empties: exactly N entries get in, each once.
TEST(CopyRing, RacingAddersFillAFullRingExactly)
{
    constexpr uint32_t kCapacity = 64;
    constexpr int kAdders = 8;
    for (int round = 0; round < 50; ++round) {
        auto ring = std::make_unique<CCopyRing<Entry, kCapacity>>();
        std::atomic<int> accepted{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> adders;
        for (int a = 0; a < kAdders; ++a) {
            adders.emplace_back([&, a] {
                while (!go) {
                }
                for (int i = 0; i < 20; ++i) {
                    if (ring->Add(Entry{a, i}))
                        ++accepted;
                }
            });
        }
        go = true;
        for (auto& adder : adders)
            adder.join();
        ASSERT_EQ(accepted.load(), static_cast<int>(kCapacity));
        std::vector<int> next(kAdders, 0);
        for (uint32_t i = 0; i < kCapacity; ++i) {
            Entry entry{};
            ASSERT_TRUE(ring->Remove(entry));
            EXPECT_EQ(entry.sequence, next[entry.adder]) << "adder " << entry.adder; // each adder's in order
            next[entry.adder] = entry.sequence + 1;
        }
        EXPECT_TRUE(ring->IsEmpty());
    }
}

// Many adders into a small ring with a sleeping remover: nothing is lost, each adder's entries come
// out in its order. With a wake count above 1 the last few entries may wait in the ring; the stop
// lets the remover take them without sleeping.
void CheckManyAdders(uint32_t wakeAt)
{
    SCOPED_TRACE(wakeAt);
    constexpr int kAdders = 4;
    constexpr int kPerAdder = 20000;
    auto ring = std::make_unique<CCopyRing<Entry, 16>>();
    std::atomic<int> taken{0};
    std::atomic<bool> misordered{false};
    std::thread remover([&] {
        std::vector<int> next(kAdders, 0);
        while (taken < kAdders * kPerAdder) {
            Entry entry{};
            if (!ring->Remove(entry))
                continue;
            if (entry.sequence != next[entry.adder]++)
                misordered = true;
            ++taken;
        }
    });
    std::vector<std::thread> adders;
    for (int a = 0; a < kAdders; ++a) {
        adders.emplace_back([&, a] {
            for (int i = 0; i < kPerAdder;) {
                if (ring->Add(Entry{a, i}, wakeAt))
                    ++i;
                else
                    std::this_thread::yield();
            }
        });
    }
    for (auto& adder : adders)
        adder.join();
    ring->Stop();
    remover.join();
    EXPECT_EQ(taken.load(), kAdders * kPerAdder);
    EXPECT_FALSE(misordered);
}

TEST(CopyRing, ManyAddersOneRemoverLoseNothing)
{
    CheckManyAdders(1);
    CheckManyAdders(8);
}

// The remover, asleep on the empty ring, is woken as soon as `wakeAt` entries wait: they never sit
// there while that many wait. Rounds carry the claims across the wrap.
template <uint32_t N>
void CheckWakeAt(uint32_t wakeAt)
{
    SCOPED_TRACE(testing::Message() << "ring of " << N << ", wake at " << wakeAt);
    const uint32_t rounds = 3 * (N + 1) / wakeAt + 1;
    CCopyRing<int, N> ring;
    std::atomic<int> taken{0};
    std::atomic<bool> misordered{false};
    std::thread remover([&] {
        int entry = -1;
        for (;;) {
            if (!ring.Remove(entry))
                continue;
            if (entry < 0)
                return;
            if (entry != taken++)
                misordered = true;
        }
    });
    int added = 0;
    for (uint32_t round = 0; round < rounds; ++round) {
        for (uint32_t i = 0; i < wakeAt && added - taken < static_cast<int>(N); ++i)
            EXPECT_TRUE(ring.Add(added++, wakeAt));
        if (!olixtest::WaitFor([&] { return added - taken < static_cast<int>(wakeAt); })) {
            ADD_FAILURE() << "the remover slept on with " << added - taken << " entries in round " << round;
            break;
        }
    }
    EXPECT_TRUE(ring.Add(-1)); // the end marker
    remover.join();
    EXPECT_FALSE(misordered);
}

TEST(CopyRing, ASleepingRemoverWakesOnceTheAskedCountIsThere)
{
    CheckWakeAt<1>(1);
    CheckWakeAt<4>(2);
    CheckWakeAt<4>(4);
    CheckWakeAt<10>(3);
    CheckWakeAt<128>(64);
}

// A stop wakes a remover asleep on the empty ring; from then on an empty ring returns at once.
TEST(CopyRing, StopWakesTheRemoverAndKeepsItAwake)
{
    CCopyRing<int, 8> ring;
    bool got = true;
    std::thread remover([&] {
        int entry = 0;
        got = ring.Remove(entry);
    });
    ring.Stop();
    remover.join();
    EXPECT_FALSE(got);
    int entry = 0;
    EXPECT_FALSE(ring.Remove(entry));
    ASSERT_TRUE(ring.Add(5, 8));
    ASSERT_TRUE(ring.Remove(entry));
    EXPECT_EQ(entry, 5);
}

} // namespace
