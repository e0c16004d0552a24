#pragma once
// Refusals that come in bursts, logged once per burst with their count: a burst ends when nothing
// has been refused for the interval "RequestBurstQuiet". Not locked: its owner guards it.
#include <cstdint>

class CRefusalBurst {
public:
    // Counts `count` refusals now.
    void Add(uint32_t count = 1);
    // Refusals of the burst so far.
    uint32_t Count() const { return m_count; }
    // The count of a burst that has ended, which is then forgotten; 0 while none has.
    uint32_t TakeEnded();
    // The count of the burst, ended or not, which is then forgotten.
    uint32_t Take();

private:
    uint32_t m_count = 0;
    uint64_t m_lastNs = 0;
};
