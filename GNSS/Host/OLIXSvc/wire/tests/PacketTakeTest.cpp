// Many port threads take packets from one pool at once: no two may get the same packet.
#include "Host/OLIXSvc/wire/ReferenceCount.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(PacketTake, ConcurrentTakersNeverShareAnObject)
{
    // Sixteen threads each take the first free object in every round. holders[i] counts the
    // threads that believe they hold object i, so an increment seen from a nonzero value means two
    // takers won the same object.
    std::array<CReferenceCount, 10> pool;
    std::array<std::atomic<int>, 10> holders{};
    std::atomic<bool> shared{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 2000; ++round) {
                for (size_t i = 0; i < pool.size(); ++i) {
                    if (!pool[i].TryTake())
                        continue;
                    if (holders[i].fetch_add(1) != 0)
                        shared = true;
                    // holders is lowered before Release, so the next taker of this object never
                    // sees the previous holder still counted.
                    holders[i].fetch_sub(1);
                    pool[i].Release();
                    break;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(shared);
    for (const auto& count : pool)
        EXPECT_EQ(count.Count(), 0);
}

} // namespace
