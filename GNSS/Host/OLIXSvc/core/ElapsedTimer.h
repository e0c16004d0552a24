#pragma once
// A stopwatch on the platform's performance counter, started at construction.
#include <cstdint>

class CElapsedTimer {
public:
    CElapsedTimer();

    // Seconds since construction; 0.0 when the platform has no performance counter.
    double GetElapsedSeconds() const;

private:
    uint32_t m_Valid = 0;
    uint64_t m_Frequency = ~0ull;
    uint64_t m_StartCount = ~0ull;
};
