/*
 * Tests of the server side of the shared sensor event section: after `ServerInit`, each `Post`
 * puts an event into the section's pool, and every client slot whose mask covers the event's
 * sensor receives it. Clients take events with `ClientGetNextEventData` and give them back with
 * `ClientReleaseEventData`, and the fixture's `HeldEntries` counts the pool entries that are still
 * referenced. The tests check the event fields, how pool entries are reused and dropped, the
 * routing by mask, the full-pool path, and that posts outside `ServerInit`/`ServerDeinit` are
 * ignored.
 */
#include "SenslinkFixture.h"

#include <cstring>
#include <numeric>
#include <set>

namespace senslink::test {
namespace {

using ServerTest = SenslinkFixture;

TEST_F(ServerTest, EventCarriesItsFieldsAndNanosecondTimeStamp)
{
    lib.ServerInit();
    const int32_t slot = Subscribe(0x4);
    lib.Post(SENSOR_ACCELEROMETER, 1234, 1.5f);
    SensorEvtData* event = lib.ClientGetNextEventData(slot);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->sensorIndex, SENSOR_ACCELEROMETER);
    // The post's milliseconds become nanoseconds: 1234 ms times 1'000'000 is 1'234'000'000.
    EXPECT_EQ(event->timestamp, 1'234'000'000);
    EXPECT_EQ(event->values[0], 1.5f);
    EXPECT_EQ(event->values[3], 4.5f);
    EXPECT_EQ(event->valueCount, 4);
    EXPECT_EQ(event->accuracy, 3);
    // With exactly one subscriber the entry starts with one reference, so releasing it leaves no
    // entry held.
    EXPECT_EQ(event->refCount, 1);
    EXPECT_EQ(lib.ClientReleaseEventData(event), 0);
    EXPECT_EQ(section.HeldEntries(), 0);
}

TEST_F(ServerTest, WithoutSubscribersEveryEventReusesTheSameEntry)
{
    lib.ServerInit();
    lib.Post(SENSOR_GYROSCOPE, 10);
    lib.Post(SENSOR_GYROSCOPE, 20);
    // With no subscriber nothing holds entry 0, so the second post overwrites it (20 ms, or
    // 20'000'000 ns) and entry 1 is never written.
    EXPECT_EQ(section->pool[0].timestamp, 20'000'000);
    EXPECT_EQ(section->pool[1].timestamp, 0);
}

TEST_F(ServerTest, FullRingDropsTheOldestEvent)
{
    lib.ServerInit();
    const int32_t slot = Subscribe(0x4);
    // 49 events fill the ring, so the 50th post leaves the held count at 49 by dropping the oldest
    // event.
    for (int64_t ms = 1; ms <= 49; ++ms)
        lib.Post(SENSOR_ACCELEROMETER, ms);
    EXPECT_EQ(section.HeldEntries(), 49);
    lib.Post(SENSOR_ACCELEROMETER, 50);
    EXPECT_EQ(section.HeldEntries(), 49);
    EXPECT_EQ(section->pool[0].refCount, 0); // the first event, dropped
    EXPECT_EQ(section->slots[slot].inUse, 1); // still there: its process holds the event
    std::vector<int64_t> expected(49);
    // The survivors are the posts from 2 ms to 50 ms, so the expected stamps run from 2'000'000 to
    // 50'000'000 ns.
    std::iota(expected.begin(), expected.end(), 2);
    for (int64_t& stamp : expected)
        stamp *= 1000000;
    EXPECT_EQ(Drain(slot), expected);
    EXPECT_EQ(section.HeldEntries(), 0);
}

TEST_F(ServerTest, EventsReachExactlyTheClientsWhoseMaskHasTheirSensor)
{
    lib.ServerInit();
    // Only the masks containing a sensor's bit receive its event, so mask 0 gets nothing, and the
    // indices 32 and -1 lie outside any 32-bit mask.
    const std::vector<uint32_t> masks = {0x4, 0x80, 0x84, 0x1FF, 0x0};
    std::vector<int32_t> slots;
    for (uint32_t mask : masks)
        slots.push_back(Subscribe(mask));
    const struct {
        int32_t sensor;
        std::set<size_t> receivers; // by position in masks
    } cases[] = {
        {SENSOR_ACCELEROMETER, {0, 2, 3}},
        {SENSOR_RANGE, {1, 2, 3}},
        {SENSOR_MAGNETIC_DIP, {3}},
        {32, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        lib.Post(c.sensor, 7);
        for (size_t i = 0; i < slots.size(); ++i)
            EXPECT_EQ(Drain(slots[i]).size(), c.receivers.count(i)) << "sensor " << c.sensor << ", mask " << masks[i];
    }
}

TEST_F(ServerTest, FullPoolDropsEachEventWithADebugLineAndKeepsItsCursor)
{
    lib.ServerInit();
    const int32_t slot = Subscribe(0x4);
    std::vector<SensorEvtData*> taken; // kept, never released
    // Each event is taken and kept, so all kPoolSize entries stay referenced.
    for (int64_t ms = 1; ms <= kPoolSize; ++ms) {
        lib.Post(SENSOR_ACCELEROMETER, ms);
        taken.push_back(lib.ClientGetNextEventData(slot));
        ASSERT_NE(taken.back(), nullptr);
    }
    ::testing::internal::CaptureStderr();
    lib.Post(SENSOR_ACCELEROMETER, 5000);
    lib.Post(SENSOR_ACCELEROMETER, 5001);
    // Each post that finds no free entry writes one debug line, so two dropped posts give two
    // lines.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Sensor Event Pool is full\r\nSensor Event Pool is full\r\n");
    EXPECT_EQ(lib.ClientGetNextEventData(slot), nullptr);

    // The cursor still stands on the last entry handed out: with the first and the last entry free,
    // the next event takes the last.
    lib.ClientReleaseEventData(taken.front());
    lib.ClientReleaseEventData(taken.back());
    lib.Post(SENSOR_ACCELEROMETER, 6000);
    EXPECT_EQ(section->pool[kPoolSize - 1].timestamp, 6'000'000'000);
    // Entry 0 is also free but is not chosen, so it keeps its first stamp, 1 ms.
    EXPECT_EQ(section->pool[0].timestamp, 1'000'000);
}

TEST_F(ServerTest, PostsBeforeInitAndAfterDeinitAreIgnored)
{
    // Subscribing works before init, but the post at 1 ms is ignored, and so is the one at 3 ms
    // after deinit, which leaves only the 2 ms event.
    const int32_t slot = Subscribe(0x4);
    lib.Post(SENSOR_ACCELEROMETER, 1);
    lib.ServerInit();
    lib.Post(SENSOR_ACCELEROMETER, 2);
    EXPECT_EQ(lib.ServerDeinit(), 1);
    lib.Post(SENSOR_ACCELEROMETER, 3);
    EXPECT_EQ(Drain(slot), Stamps({2}));
}

TEST_F(ServerTest, AssignmentExportCopiesTheWholeRecord)
{
    SensorEvtData from{5, SENSOR_RANGE, 42, {1, 2, 3, 4}, 2, 1};
    SensorEvtData to{};
    EXPECT_EQ(lib.Assign(&to, &from), &to);
    // The whole record, every byte of the struct, must match the source.
    EXPECT_EQ(std::memcmp(&to, &from, sizeof to), 0);
}

} // namespace
} // namespace senslink::test
