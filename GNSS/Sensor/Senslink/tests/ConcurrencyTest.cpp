// Threads of one process playing the server and several clients at once.
#include "SenslinkFixture.h"

#include <atomic>
#include <thread>

namespace senslink::test {
namespace {

using ConcurrencyTest = SenslinkFixture;

// Clients that leave while events for them are being queued must not leave entries held for good.
TEST_F(ConcurrencyTest, ClientsLeavingDuringPostsLeaveNoEntryHeld)
{
    lib.ServerInit();
    std::atomic<bool> stop{false};
    std::thread server([&] {
        for (int64_t ms = 1; !stop.load(); ++ms)
            lib.Post(SENSOR_ACCELEROMETER, ms);
    });
    std::vector<std::thread> clients;
    for (int c = 0; c < 3; ++c) {
        clients.emplace_back([&] {
            for (int round = 0; round < 150; ++round) {
                const int32_t slot = lib.ClientInit();
                ASSERT_GE(slot, 0);
                lib.ClientSetSensorMask(slot, 0x4);
                for (int taken = 0; taken < 3;) {
                    if (SensorEvtData* event = lib.ClientGetNextEventData(slot)) {
                        lib.ClientReleaseEventData(event);
                        ++taken;
                    } else {
                        std::this_thread::yield();
                    }
                }
                lib.ClientDeinit(slot);
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    stop = true;
    server.join();
    EXPECT_EQ(section.HeldEntries(), 0);
    EXPECT_EQ(section->sensorSubscribers, 0);
}

// Claims racing each other must each leave the high-water count above their slot, or the server would
// never look at it.
TEST_F(ConcurrencyTest, RacingClaimsKeepEveryClaimedSlotBelowTheHighWaterCount)
{
    std::atomic<int> misses{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&] {
            for (int round = 0; round < 300; ++round) {
                const int32_t slot = lib.ClientInit();
                if (slot < 0)
                    continue;
                if (std::atomic_ref<int32_t>(section->slotHighWater).load() <= slot)
                    ++misses;
                lib.ClientDeinit(slot);
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(misses.load(), 0);
    for (const ClientSlot& slot : section->slots)
        EXPECT_EQ(slot.inUse, 0);
}

} // namespace
} // namespace senslink::test
