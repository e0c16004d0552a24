/*
 * Reads and writes the stored UTC-GPS offset under one registry key; both operations go through
 * RegKey::Create and give up when it does not succeed.
 */
#include "Host/OLIXSvc/core/LastUtcGpsOffset.h"

#include "Platform/Registry.h"

#include <cmath>

namespace {
constexpr const char* kReceiverKey = "SYSTEM\\RECEIVER";
constexpr const char* kValueName = "Last Known UTCGPS Offset";
} // namespace

uint32_t GetLastUTCGPSOffset()
{
    plat::RegKey key;
    if (key.Create(plat::HKEY_LOCAL_MACHINE, kReceiverKey) != plat::ERROR_SUCCESS)
        return 0;
    float seconds = 0.0f;
    uint32_t size = sizeof seconds;
    // A stored value of any size other than four bytes reads as 0.
    if (key.QueryValue(kValueName, nullptr, &seconds, &size) != plat::ERROR_SUCCESS || size != sizeof seconds)
        return 0;
    // A value that is no whole count of seconds in range reads as unknown rather than as garbage.
    if (!std::isfinite(seconds) || seconds < 0.0f || seconds >= 4294967296.0f)
        return 0;
    // The float is truncated toward zero, so 18.0 gives 18.
    return static_cast<uint32_t>(seconds);
}

uint32_t SetLastUTCGPSOffset(int32_t seconds)
{
    plat::RegKey key;
    if (uint32_t result = key.Create(plat::HKEY_LOCAL_MACHINE, kReceiverKey); result != plat::ERROR_SUCCESS)
        return result;
    // The count is stored as a float, so a negative count is written but reads back as 0.
    const float value = static_cast<float>(seconds);
    return key.SetBinary(kValueName, &value, sizeof value);
}
