/*
 * Keeps one error code per thread; each thread starts at ERROR_SUCCESS.
 */
#include "Platform/LastError.h"

namespace plat {
namespace {
thread_local uint32_t t_lastError = ERROR_SUCCESS;
} // namespace

uint32_t GetLastError()
{
    return t_lastError;
}

void SetLastError(uint32_t code)
{
    t_lastError = code;
}

} // namespace plat
