#pragma once
// The calling thread's last error, set by the platform calls that fail (and by a few that succeed, such
// as creating a named object that already existed). Codes keep the platform's numbers, which callers
// compare against and write into their log lines.
#include <cstdint>

namespace plat {

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_OUTOFMEMORY = 14;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t ERROR_NOT_OWNER = 288;
constexpr uint32_t ERROR_TOO_MANY_POSTS = 298;
constexpr uint32_t ERROR_ALREADY_INITIALIZED = 1247;
constexpr uint32_t ERROR_TIMEOUT = 1460;

uint32_t GetLastError();
void SetLastError(uint32_t code);

} // namespace plat
