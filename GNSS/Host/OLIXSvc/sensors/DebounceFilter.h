#pragma once
// A value that follows its input only after the input has stayed away from it for a number of
// consecutive steps; the grades and the board temperature are smoothed this way.
#include <cstdint>

template <typename T>
struct DebounceFilter {
    T value;
    T tolerance;
    int32_t threshold;
    int32_t counter = 0;
    uint8_t changed = 0;
    // Set from outside, it makes the next step report a change.
    uint8_t pending = 0;

    void Step(T x)
    {
        changed = pending;
        pending = 0;
        if (x > value + tolerance || x < value - tolerance)
            ++counter;
        else
            counter = 0;
        if (counter >= threshold) {
            value = x;
            counter = 0;
            changed = 1;
        }
    }
};
