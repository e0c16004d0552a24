#pragma once
// Counting semaphores with a maximum. A release that would pass the maximum fails and changes nothing.
#include "Platform/Handle.h"

#include <cstdint>
#include <string_view>

namespace plat {

// Null with ERROR_INVALID_PARAMETER unless 0 <= initial <= maximum and maximum > 0. For an existing
// named semaphore the counts are ignored and the last error is ERROR_ALREADY_EXISTS.
Handle CreateSemaphore(int32_t initial, int32_t maximum, std::string_view name = {});
// Raises the count by `count` (> 0); `previous`, when given, receives the count before. False with
// ERROR_TOO_MANY_POSTS, count unchanged, when that would pass the maximum.
bool ReleaseSemaphore(const Handle& semaphore, int32_t count, int32_t* previous = nullptr);

} // namespace plat
