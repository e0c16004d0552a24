#pragma once
// Small system queries: time-zone information, memory status, the debugger output and the file a
// loaded library came from.
#include <cstdint>
#include <string>

namespace plat {

constexpr uint32_t TIME_ZONE_ID_UNKNOWN = 0;
constexpr uint32_t TIME_ZONE_ID_STANDARD = 1;
constexpr uint32_t TIME_ZONE_ID_DAYLIGHT = 2;

// Biases in minutes to add to local time to get UTC. The host's zone gives its whole current offset
// as `bias`, the other two 0.
struct TimeZoneInformation {
    int32_t bias = 0;
    int32_t standardBias = 0;
    int32_t daylightBias = 0;
};
// TIME_ZONE_ID_STANDARD or TIME_ZONE_ID_DAYLIGHT as the host's zone is now.
uint32_t GetTimeZoneInformation(TimeZoneInformation& info);

// Gives free heap memory back to the system; the free bytes the heap keeps afterwards.
uint64_t CompactHeap();

struct MemoryStatus {
    uint32_t memoryLoad = 0; // percent in use
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
};
bool GlobalMemoryStatus(MemoryStatus& status);

// Text for a developer watching the process (standard error).
void OutputDebugString(const char* text);

// The host path of the library (or program) that holds `address`; empty when unknown.
std::string ModuleFileName(const void* address);

} // namespace plat
