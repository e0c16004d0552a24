#pragma once
// Power management of the handheld. Policy notifications (unattended mode around module work) are
// written to "power.log" in the data root, one line each, so that a person or a test sees them; the
// battery readings come from the data root's "platform.txt" (PlatformData.h):
//   ac-line 0|1   battery-flag F   battery-percent P   battery-voltage MV   battery-current MA
//   battery-temperature TENTHS   power-state NAME   power-flags F
// Without them the handheld is on mains power with no battery (flag 0x80).
#include <cstdint>
#include <string>

namespace plat {

constexpr uint32_t PPN_UNATTENDEDMODE = 3;

constexpr uint8_t AC_LINE_OFFLINE = 0;
constexpr uint8_t AC_LINE_ONLINE = 1;
constexpr uint8_t BATTERY_FLAG_CHARGING = 0x08;
constexpr uint8_t BATTERY_FLAG_NO_BATTERY = 0x80;
constexpr uint8_t BATTERY_FLAG_UNKNOWN = 0xFF;
constexpr uint8_t BATTERY_PERCENTAGE_UNKNOWN = 0xFF;

bool PowerPolicyNotify(uint32_t message, uint32_t data);

// How many unattended-mode requests of this process are on and not yet off.
int32_t UnattendedModeDepth();

struct SystemPowerStatus {
    uint8_t acLineStatus = AC_LINE_ONLINE;
    uint8_t batteryFlag = BATTERY_FLAG_NO_BATTERY;
    uint8_t batteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    uint32_t batteryVoltage = 0;     // millivolts
    int32_t batteryCurrent = 0;      // milliamperes
    uint32_t batteryTemperature = 0; // tenths of a degree Celsius
};

constexpr uint32_t POWER_STATE_ON = 0x00010000;

// The system power state's name (at most 31 characters; "on" unless set) and flags.
bool GetSystemPowerState(std::string& name, uint32_t& flags);

// The extended power status; false when the platform cannot tell.
bool GetSystemPowerStatusEx2(SystemPowerStatus& status);

} // namespace plat
