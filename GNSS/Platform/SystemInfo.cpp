/*
 * Answers small system queries with Linux and glibc calls: localtime_r for the zone, malloc_trim
 * and mallinfo2 for the heap, sysinfo and getrlimit for memory, and dladdr for a module's path.
 */
#include "Platform/SystemInfo.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <time.h>

#include <cstdio>

namespace plat {

uint32_t GetTimeZoneInformation(TimeZoneInformation& info)
{
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    info = TimeZoneInformation{};
    // tm_gmtoff is seconds east of UTC, so UTC+2 gives 7200 s and a bias of -120 minutes.
    info.bias = static_cast<int32_t>(-local.tm_gmtoff / 60);
    return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

uint64_t CompactHeap()
{
    ::malloc_trim(0);
    const struct mallinfo2 info = ::mallinfo2();
    return info.fordblks;
}

bool GlobalMemoryStatus(MemoryStatus& status)
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return false;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    status.totalPhysical = info.totalram * unit;
    status.availablePhysical = info.freeram * unit;
    // For example, 8 GiB total with 2 GiB free gives a load of 75.
    status.memoryLoad = status.totalPhysical
                            ? static_cast<uint32_t>(100 - status.availablePhysical * 100 / status.totalPhysical)
                            : 0;
    struct rlimit limit {};
    const bool bounded = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    // With an address-space limit, both totals are that limit. Without one, they are physical
    // memory plus swap.
    status.totalVirtual = bounded ? limit.rlim_cur : status.totalPhysical + info.totalswap * unit;
    status.availableVirtual = bounded ? limit.rlim_cur : status.availablePhysical + info.freeswap * unit;
    return true;
}

void OutputDebugString(const char* text)
{
    std::fputs(text, stderr);
}

std::string ModuleFileName(const void* address)
{
    Dl_info info {};
    if (::dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

} // namespace plat
