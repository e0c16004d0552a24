/*
 * Answers the handheld's power queries from the data root's settings and records policy
 * notifications. PowerPolicyNotify keeps a process-wide count of unattended-mode requests. It
 * appends each notification to "power.log" under a lock, so lines from concurrent callers do not
 * interleave. Without a data root it logs nothing but still reports success. The status queries
 * start from the SystemPowerStatus defaults and replace each field whose key platform.txt sets.
 */
#include "Platform/Power.h"

#include "Platform/DataRoot.h"
#include "Platform/PlatformData.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace plat {
namespace {

std::atomic<int32_t> g_unattendedDepth{0};
std::mutex g_logLock;

} // namespace

bool PowerPolicyNotify(uint32_t message, uint32_t data)
{
    if (message == PPN_UNATTENDEDMODE)
        g_unattendedDepth += data ? 1 : -1;
    const auto& root = DataRoot();
    if (root.empty())
        return true;
    std::lock_guard<std::mutex> guard(g_logLock);
    if (FILE* log = std::fopen((root / "power.log").c_str(), "a")) {
        std::fprintf(log, "PowerPolicyNotify %u %u\n", message, data);
        std::fclose(log);
    }
    return true;
}

int32_t UnattendedModeDepth()
{
    return g_unattendedDepth;
}

bool GetSystemPowerState(std::string& name, uint32_t& flags)
{
    // A longer configured name is cut to its first 31 characters.
    name = PlatformSetting("power-state").value_or("on").substr(0, 31);
    flags = static_cast<uint32_t>(PlatformNumber("power-flags", POWER_STATE_ON));
    return true;
}

bool GetSystemPowerStatusEx2(SystemPowerStatus& status)
{
    status = SystemPowerStatus{};
    status.acLineStatus = static_cast<uint8_t>(PlatformNumber("ac-line", status.acLineStatus));
    status.batteryFlag = static_cast<uint8_t>(PlatformNumber("battery-flag", status.batteryFlag));
    status.batteryLifePercent = static_cast<uint8_t>(PlatformNumber("battery-percent", status.batteryLifePercent));
    status.batteryVoltage = static_cast<uint32_t>(PlatformNumber("battery-voltage", 0));
    status.batteryCurrent = static_cast<int32_t>(PlatformNumber("battery-current", 0));
    status.batteryTemperature = static_cast<uint32_t>(PlatformNumber("battery-temperature", 0));
    return true;
}

} // namespace plat
