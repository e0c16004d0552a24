#pragma once
// The last known UTC-GPS offset (leap seconds), kept across restarts in HKLM "SYSTEM\RECEIVER" as the
// 4-byte REG_BINARY value "Last Known UTCGPS Offset" holding a 32-bit float. The platform manager owns
// these two operations; the time base uses them.
#include <cstdint>

// The stored offset in whole seconds; 0 when the key or the value is missing or unusable.
uint32_t GetLastUTCGPSOffset();
// Stores `seconds`; returns the registry's result (0 on success).
uint32_t SetLastUTCGPSOffset(int32_t seconds);
