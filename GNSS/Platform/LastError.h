#pragma once
// The calling thread's last error, set by the platform calls that fail (and by a few that succeed, such
// as creating a named object that already existed). Codes keep the platform's numbers, which callers
// compare against and write into their log lines.
#include "Platform/ErrorCodes.h"

#include <cstdint>

namespace plat {

uint32_t GetLastError();
void SetLastError(uint32_t code);

} // namespace plat
