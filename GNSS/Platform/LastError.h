#pragma once
// The calling thread's last error, set by the platform calls that fail (and by a few that succeed, such
// as creating a named object that already existed). Codes keep the platform's numbers, which callers
// compare against and write into their log lines.
#include "Platform/ErrorCodes.h"

#include <cstdint>

namespace plat {

// The codes shared with the registry's results are in ErrorCodes.h.
constexpr uint32_t ERROR_OUTOFMEMORY = 14;
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t ERROR_NOT_OWNER = 288;
constexpr uint32_t ERROR_TOO_MANY_POSTS = 298;
constexpr uint32_t ERROR_ALREADY_INITIALIZED = 1247;
constexpr uint32_t ERROR_TIMEOUT = 1460;

uint32_t GetLastError();
void SetLastError(uint32_t code);

} // namespace plat
