#pragma once
// The system's own waits (thread join time-outs, retry periods, break time-outs, ...) are read here by
// name, so that a test can shorten one of them instead of waiting for it.
#include <cstdint>
#include <string_view>

namespace plat {

// The interval `name` in milliseconds: the override when a test set one, else `defaultMs`.
uint32_t IntervalMs(std::string_view name, uint32_t defaultMs);

// Overrides one interval for this process (tests); ClearIntervals() restores every default.
void SetIntervalMs(std::string_view name, uint32_t ms);
void ClearIntervals();

} // namespace plat
