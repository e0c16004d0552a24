#pragma once
// Per satellite block and signal, whether a signal's lock value changed since the last epoch and how
// often: one table in each ".dat" converter and one per client port for the measurement reports.
// The table belongs to its caller and has no lock.
#include <cstdint>

struct ChangeCounterTable {
    static constexpr uint32_t kBlocks = 44;
    static constexpr uint32_t kSignals = 3;
    static constexpr uint32_t kSlots = kBlocks * kSignals; // slot = 3 x block + signal
    static constexpr uint32_t kNoLock = 0xFFFFFFFF;

    // The key last seen in each slot.
    uint8_t satellite[kSlots] = {};
    uint8_t system[kSlots] = {};
    uint8_t signalCode[kSlots] = {};
    uint8_t attribute[kSlots] = {};
    uint32_t lastLock[kSlots] = {};
    uint8_t counter[kSlots] = {}; // changes of the slot, modulo 256
    uint8_t changed[kSlots] = {}; // 1 when the last update counted a change
};

namespace olixconv {

// Every slot without a lock value, changed, its counter started at random() % 256 (rand() unless a
// test passes its own source).
void SeedChangeCounters(ChangeCounterTable& table, int (*random)() = nullptr);

// Counts a change of slot (block, signal) when its key is new or its lock value moved. Returns 1 when
// the key was new (or the slot unused), else 0; a slot outside the table is left alone and gives 0.
uint32_t UpdateChangeCounter(ChangeCounterTable& table, uint32_t block, uint32_t signal, uint32_t lock,
                             uint8_t satellite, uint8_t system, uint8_t signalCode, uint8_t attribute);

// The number of the five clock states equal to 2 or 5, the one at `excluded` (0..4) not counted.
uint32_t CountActiveStates(const uint8_t (&states)[5], int8_t excluded);

} // namespace olixconv
