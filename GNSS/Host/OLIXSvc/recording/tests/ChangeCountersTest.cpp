// The change counters over sequences of epochs, and the count of active clock states.
#include "Host/OLIXSvc/recording/ChangeCounters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

namespace {

using namespace olixconv;

// The seed value goes into 8-bit counters, so 256 + 17 is stored as 17, as the seeding test
// expects.
int Seventeen() { return 256 + 17; }

// One call to UpdateChangeCounter with its arguments in order, the value it should return, and the
// slot's counter and changed flag expected after the call.
struct Epoch {
    uint32_t block, signal, lock;
    uint8_t satellite, system, code, attribute;
    uint32_t returned;
    uint8_t counter; // after the update
    uint8_t changed;
};

TEST(ChangeCounters, SeedingLeavesEverySlotChangedWithoutLock)
{
    auto table = std::make_unique<ChangeCounterTable>();
    SeedChangeCounters(*table, &Seventeen);
    for (uint32_t slot = 0; slot < ChangeCounterTable::kSlots; ++slot) {
        EXPECT_EQ(table->lastLock[slot], 0xFFFFFFFFu);
        EXPECT_EQ(table->counter[slot], 17);
        EXPECT_EQ(table->changed[slot], 1);
    }
}

TEST(ChangeCounters, SequenceOfEpochsInOneSlot)
{
    auto table = std::make_unique<ChangeCounterTable>();
    SeedChangeCounters(*table, &Seventeen);
    // Block 5 and signal 2 address slot 17 (block 43 with signal 2 addresses 131 below, which fits
    // block * 3 + signal). The call returns 1 on first use, or when the satellite, system, code or
    // attribute differs from the slot's last call. A lock change alone advances the counter and
    // sets the flag, but returns 0.
    const Epoch epochs[] = {
        {5, 2, 100, 12, 0, 3, 0, 1, 18, 1},  // first use
        {5, 2, 100, 12, 0, 3, 0, 0, 18, 0},  // unchanged lock: flag cleared, counter kept
        {5, 2, 101, 12, 0, 3, 0, 0, 19, 1},  // the lock moved
        {5, 2, 101, 12, 0, 3, 0, 0, 19, 0},
        {5, 2, 101, 13, 0, 3, 0, 1, 20, 1},  // another satellite in the slot
        {5, 2, 101, 13, 2, 3, 0, 1, 21, 1},  // another system
        {5, 2, 101, 13, 2, 7, 0, 1, 22, 1},  // another signal code
        {5, 2, 101, 13, 2, 7, 1, 1, 23, 1},  // another attribute byte
        {5, 2, 101, 13, 2, 7, 1, 0, 23, 0},
        {5, 2, 0xFFFFFFFF, 13, 2, 7, 1, 0, 24, 1}, // a lock of all ones is stored like any other
        {5, 2, 0xFFFFFFFF, 13, 2, 7, 1, 1, 25, 1}, // and then looks like an unused slot
    };
    for (size_t n = 0; n < std::size(epochs); ++n) {
        const Epoch& e = epochs[n];
        EXPECT_EQ(UpdateChangeCounter(*table, e.block, e.signal, e.lock, e.satellite, e.system, e.code, e.attribute),
                  e.returned) << "epoch " << n;
        EXPECT_EQ(table->counter[17], e.counter) << "epoch " << n;
        EXPECT_EQ(table->changed[17], e.changed) << "epoch " << n;
    }
    EXPECT_EQ(table->counter[16], 17) << "a neighbouring slot is untouched";
    EXPECT_EQ(table->counter[18], 17);
}

TEST(ChangeCounters, CounterWrapsAndSlotsOutsideTheTableAreIgnored)
{
    auto table = std::make_unique<ChangeCounterTable>();
    // Seeding at 254 means two lock changes show the 8-bit counter wrapping from 255 to 0.
    SeedChangeCounters(*table, [] { return 254; });
    UpdateChangeCounter(*table, 43, 2, 1, 9, 0, 3, 0);
    EXPECT_EQ(table->counter[131], 255);
    UpdateChangeCounter(*table, 43, 2, 2, 9, 0, 3, 0);
    EXPECT_EQ(table->counter[131], 0);

    // A full copy of the table is compared byte by byte afterwards, to show the three out-of-range
    // calls wrote nothing.
    const auto before = *table;
    EXPECT_EQ(UpdateChangeCounter(*table, 44, 0, 1, 9, 0, 3, 0), 0u);
    EXPECT_EQ(UpdateChangeCounter(*table, 0, 3, 1, 9, 0, 3, 0), 0u);
    EXPECT_EQ(UpdateChangeCounter(*table, 0xFFFFFFFF, 0xFFFFFFFF, 1, 9, 0, 3, 0), 0u);
    EXPECT_EQ(std::memcmp(&before, table.get(), sizeof before), 0);
}

TEST(ChangeCounters, CountActiveStatesSkipsTheReferenceClock)
{
    struct Case {
        uint8_t states[5];
        int8_t excluded;
        uint32_t count;
    };
    // Each row gives states, the excluded index and the expected count. Entries equal to 2 or 5
    // are counted. The entry at the excluded index is skipped only for indices 0 to 4, so -1, 5
    // and 127 exclude nothing.
    const Case cases[] = {
        {{2, 5, 2, 0, 5}, 1, 3}, {{2, 5, 2, 0, 5}, -1, 4}, {{2, 5, 2, 0, 5}, 4, 3}, {{2, 5, 2, 0, 5}, 3, 4},
        {{1, 3, 4, 6, 255}, -1, 0}, {{5, 5, 5, 5, 5}, 0, 4}, {{5, 5, 5, 5, 5}, 5, 5}, {{2, 2, 2, 2, 2}, 127, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountActiveStates(c.states, c.excluded), c.count) << int(c.excluded);
}

} // namespace
