/*
 * Drives the loaded library as one client process would, then checks the shared section it leaves
 * behind. It covers slot claiming and the high-water count, polling waits, and refusal of slots
 * the process does not hold. It also covers release of pool entries, the engine events of first
 * and last subscribers, and spoiled ring indices.
 */
#include "SenslinkFixture.h"

#include "Platform/Event.h"
#include "Platform/Wait.h"

#include <functional>
#include <string>

namespace senslink::test {
namespace {

using ClientTest = SenslinkFixture;

TEST_F(ClientTest, ThirtyTwoSlotsAndNoMore)
{
    for (int32_t expected = 0; expected < kSlotCount; ++expected)
        ASSERT_EQ(lib.ClientInit(), expected);
    EXPECT_EQ(lib.ClientInit(), -1);
    // The high-water count sits one above the top claimed slot, so 32 claims give 32.
    EXPECT_EQ(section->slotHighWater, 32);
    EXPECT_EQ(lib.ClientDeinit(5), 0);
    EXPECT_EQ(lib.ClientInit(), 5);
}

TEST_F(ClientTest, HighWaterFallsOnlyWithTheTopSlot)
{
    for (int i = 0; i < 3; ++i)
        lib.ClientInit();
    EXPECT_EQ(section->slotHighWater, 3);
    // Freeing slot 1 leaves the count at 3 because slot 2 is still claimed; freeing slot 2 then
    // takes it to 2, not 1, though slot 1 is free too.
    lib.ClientDeinit(1);
    EXPECT_EQ(section->slotHighWater, 3);
    lib.ClientDeinit(2);
    EXPECT_EQ(section->slotHighWater, 2);
}

TEST_F(ClientTest, WaitWithoutTimeOutTellsWhetherEventsAreQueued)
{
    lib.ServerInit();
    const int32_t slot = Subscribe(0x1);
    // A zero timeout only polls: 0 while nothing is queued and 1 while anything is, so after two
    // posts it takes two events before it reads 0 again.
    EXPECT_EQ(lib.ClientWaitEventData(0), 0);
    lib.Post(SENSOR_MAGNETIC_FIELD, 1);
    lib.Post(SENSOR_MAGNETIC_FIELD, 2);
    EXPECT_EQ(lib.ClientWaitEventData(0), 1);
    lib.ClientReleaseEventData(lib.ClientGetNextEventData(slot));
    EXPECT_EQ(lib.ClientWaitEventData(0), 1); // one left
    lib.ClientReleaseEventData(lib.ClientGetNextEventData(slot));
    EXPECT_EQ(lib.ClientWaitEventData(0), 0);
}

TEST_F(ClientTest, CallsForASlotThisProcessDoesNotHoldAreRefused)
{
    lib.ServerInit();
    const int32_t mine = Subscribe(0x4);
    lib.Post(SENSOR_ACCELEROMETER, 1);
    // A slot this process did not claim, a negative number, kSlotCount and a number far beyond it
    // all get 0, nullptr and -1.
    for (int32_t slot : {mine + 1, -1, kSlotCount, 1000}) {
        EXPECT_EQ(lib.ClientSetSensorMask(slot, 0xFF), 0) << slot;
        EXPECT_EQ(lib.ClientGetNextEventData(slot), nullptr) << slot;
        EXPECT_EQ(lib.ClientDeinit(slot), -1) << slot;
    }
    EXPECT_EQ(lib.ClientDeinit(mine), 0);
    EXPECT_EQ(lib.ClientDeinit(mine), -1);
    EXPECT_EQ(lib.ClientSetSensorMask(mine, 0x4), 0);
    EXPECT_EQ(section.HeldEntries(), 0); // freeing the slot gave back what its ring held
}

TEST_F(ClientTest, ReleaseTakesOnlyPoolEntriesAndNeverGoesBelowZero)
{
    lib.ServerInit();
    const int32_t slot = Subscribe(0x4);
    lib.Post(SENSOR_ACCELEROMETER, 1);
    SensorEvtData* event = lib.ClientGetNextEventData(slot);
    ASSERT_NE(event, nullptr);
    SensorEvtData outside{};
    // Only an exact pool entry address is accepted: an outside object, null and a pointer 4 bytes
    // into the entry give -1, and a second release leaves the count at 0.
    EXPECT_EQ(lib.ClientReleaseEventData(&outside), -1);
    EXPECT_EQ(lib.ClientReleaseEventData(nullptr), -1);
    EXPECT_EQ(lib.ClientReleaseEventData(reinterpret_cast<SensorEvtData*>(reinterpret_cast<char*>(event) + 4)), -1);
    EXPECT_EQ(lib.ClientReleaseEventData(event), 0);
    EXPECT_EQ(lib.ClientReleaseEventData(event), 0);
    EXPECT_EQ(event->refCount, 0);
}

// Each engine event is observed by holding it, as its host does.
class EngineEvents {
public:
    EngineEvents()
    {
        // Holding each named event open here keeps a set event from being lost, as it is when no
        // one holds the event.
        for (const char* name : kNames)
            m_events.push_back(plat::CreateEvent(false, false, name));
    }

    // The names of the engine events set since the last call.
    std::string Taken()
    {
        std::string set;
        for (size_t i = 0; i < m_events.size(); ++i) {
            // A zero-timeout wait takes the auto-reset signal, so each call reports only what was
            // set since the previous call.
            if (plat::WaitForSingleObject(m_events[i], 0) == plat::WAIT_OBJECT_0) {
                if (!set.empty())
                    set += ' ';
                set += kNames[i];
            }
        }
        return set;
    }

    static constexpr const char* kNames[] = {"SENSORHOST:EnableSensorEngine", "SENSORHOST:DisableSensorEngine",
                                             "LASERHOST:EnableLaserEngine", "LASERHOST:DisableLaserEngine"};

private:
    std::vector<plat::Handle> m_events;
};

TEST_F(ClientTest, FirstAndLastSubscriberOfAnEngineSetItsEvents)
{
    EngineEvents engines;
    const int32_t a = lib.ClientInit();
    const int32_t b = lib.ClientInit();
    // Traced: at {b, 0x180} slot a holds 0x4, so the range count goes from 0 to 1 while the sensor
    // count silently goes from 1 to 2. Then a's 0x0 takes the sensor count to 1, and b's 0x80
    // takes it to 0 and sets the disable event.
    const struct {
        int32_t slot;
        uint32_t mask;
        std::string expected;
    } steps[] = {
        {a, 0x4, "SENSORHOST:EnableSensorEngine"},
        {b, 0x4, ""},
        {a, 0x0, ""},
        {b, 0x0, "SENSORHOST:DisableSensorEngine"},
        {a, 0x80, "LASERHOST:EnableLaserEngine"},
        {a, 0x84, "SENSORHOST:EnableSensorEngine"},
        {a, 0x4, "LASERHOST:DisableLaserEngine"},
        {b, 0x180, "LASERHOST:EnableLaserEngine"},
        {a, 0x0, ""},
        {b, 0x80, "SENSORHOST:DisableSensorEngine"},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(lib.ClientSetSensorMask(step.slot, step.mask), 1);
        EXPECT_EQ(engines.Taken(), step.expected) << "slot " << step.slot << " mask " << step.mask;
    }
    EXPECT_EQ(section->sensorSubscribers, 0);
    EXPECT_EQ(section->rangeSubscribers, 1);
    EXPECT_EQ(lib.ClientDeinit(b), 0); // leaving unsubscribes
    EXPECT_EQ(engines.Taken(), "LASERHOST:DisableLaserEngine");
    EXPECT_EQ(section->rangeSubscribers, 0);
}

// Any process of the user can write the section; spoiled indices must not lead the library astray.
TEST_F(ClientTest, SpoiledSectionValuesAreNotFollowed)
{
    lib.ServerInit();
    const int32_t slot = Subscribe(0x4);
    ClientSlot& client = section->slots[slot];
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"write index", [&] { client.write = 777; }},
        {"read index", [&] { client.read = -3; }},
        {"high-water count", [&] { section->slotHighWater = 1000; }},
    };
    int64_t ms = 0;
    for (const auto& c : cases) {
        c.spoil();
        lib.Post(SENSOR_ACCELEROMETER, ++ms);
        EXPECT_EQ(Drain(slot), Stamps({ms})) << c.what;
    }
    lib.Post(SENSOR_ACCELEROMETER, ++ms);
    // An index beyond the pool is not followed: the ring is emptied, so nothing is taken and the
    // wait reports nothing queued.
    client.ring[client.read] = 99999;
    EXPECT_EQ(lib.ClientGetNextEventData(slot), nullptr);
    EXPECT_EQ(lib.ClientWaitEventData(0), 0);
}

} // namespace
} // namespace senslink::test
