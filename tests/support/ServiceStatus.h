#pragma once
// The receiver status that the service publishes for other programs: the first byte of "OLIXState"
// under HKLM "SYSTEM\RECEIVER". A process that started the service watches it to see the service
// reach its off state; the named initial-off signal is taken by the service's sensor board host.
#include "Platform/Registry.h"

#include <cstdint>

namespace olixtest {

inline constexpr uint8_t kServiceStatusOff = 1;

inline bool ServiceStatusIs(uint8_t status)
{
    plat::RegKey key;
    uint32_t word = 0;
    return key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER") == plat::ERROR_SUCCESS &&
           key.GetDword("OLIXState", word) == plat::ERROR_SUCCESS && (word & 0xFF) == status;
}

} // namespace olixtest
