/*
 * Keeps per slot the key and lock value last seen and an 8-bit change counter. A table is seeded
 * once, then updated for each signal of each epoch, after which counter and changed are read;
 * CountActiveStates works apart from the table.
 */
#include "Host/OLIXSvc/recording/ChangeCounters.h"

#include <cstdlib>

namespace olixconv {

void SeedChangeCounters(ChangeCounterTable& table, int (*random)())
{
    if (!random)
        random = &std::rand;
    for (uint32_t slot = 0; slot < ChangeCounterTable::kSlots; ++slot) {
        table.lastLock[slot] = ChangeCounterTable::kNoLock;
        table.counter[slot] = static_cast<uint8_t>(random() % 256);
        table.changed[slot] = 1;
    }
}

uint32_t UpdateChangeCounter(ChangeCounterTable& table, uint32_t block, uint32_t signal, uint32_t lock,
                             uint8_t satellite, uint8_t system, uint8_t signalCode, uint8_t attribute)
{
    if (block >= ChangeCounterTable::kBlocks || signal >= ChangeCounterTable::kSignals)
        return 0;
    // Slot = 3 × block + signal, e.g. block 5, signal 2 gives 17; the check above keeps it under
    // 132.
    const uint32_t slot = block * ChangeCounterTable::kSignals + signal;
    const bool sameKey = table.satellite[slot] == satellite && table.system[slot] == system &&
                         table.signalCode[slot] == signalCode && table.attribute[slot] == attribute;
    // A seeded slot still holds kNoLock, so its first update takes the new-key path below.
    if (sameKey && table.lastLock[slot] != ChangeCounterTable::kNoLock) {
        if (table.lastLock[slot] == lock) {
            table.changed[slot] = 0;
        } else {
            // The counter wraps from 255 to 0.
            ++table.counter[slot];
            table.changed[slot] = 1;
            table.lastLock[slot] = lock;
        }
        return 0;
    }
    ++table.counter[slot];
    table.changed[slot] = 1;
    table.satellite[slot] = satellite;
    table.system[slot] = system;
    table.signalCode[slot] = signalCode;
    table.attribute[slot] = attribute;
    table.lastLock[slot] = lock;
    return 1;
}

uint32_t CountActiveStates(const uint8_t (&states)[5], int8_t excluded)
{
    uint32_t count = 0;
    // An excluded index outside 0..4 excludes nothing; states {2,5,2,0,5} with excluded 1 give 3.
    for (int k = 0; k < 5; ++k)
        if (k != excluded && (states[k] == 2 || states[k] == 5))
            ++count;
    return count;
}

} // namespace olixconv
