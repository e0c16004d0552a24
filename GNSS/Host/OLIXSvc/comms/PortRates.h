#pragma once
// Byte counts and rates of one direction of a port, counted from the service start: the average
// over the whole time, the rate of the last completed window of at least a second, and the peak.
#include <cstdint>

struct PortRates {
    uint32_t totalBytes = 0;
    uint32_t windowBytes = 0;
    uint32_t averageRate = 0; // bytes per second since the time base started
    uint32_t windowRate = 0;  // bytes per second over the last completed window
    uint32_t peakRate = 0;
    double windowStart = 0.0; // seconds of the time base

    // Counts `bytes` at `seconds` of the time base.
    void Count(uint32_t bytes, double seconds)
    {
        totalBytes += bytes;
        windowBytes += bytes;
        if (seconds > 0.0)
            averageRate = Rate(totalBytes, seconds);
        if (seconds - windowStart >= 1.0) {
            windowRate = Rate(windowBytes, seconds - windowStart);
            windowStart = seconds;
            windowBytes = 0;
            if (windowRate > peakRate)
                peakRate = windowRate;
        }
    }

    // Bytes per second, held at the largest count: a moment after the time base began, a few bytes
    // make a rate beyond any 32-bit number.
    static uint32_t Rate(uint32_t bytes, double seconds)
    {
        const double rate = bytes / seconds;
        return rate < 4294967295.0 ? static_cast<uint32_t>(rate) : UINT32_MAX;
    }
};

struct PortStatistics {
    PortRates receive;
    PortRates send;
};
