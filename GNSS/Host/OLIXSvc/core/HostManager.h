#pragma once
// The platform questions the service asks without knowing the handheld: status and LEDs, reset
// requests, receiver information, firmware and model identity, time zone, battery.
#include <cstdint>

class CHostManager {
public:
    virtual ~CHostManager() = default;

    // Posts {6, 0} (clear state) or {6, 1} to the service's queue without waiting; the write result.
    virtual bool RequestReceiverReset(bool clearState) = 0;
    // Status 0 disconnected, 1 initialising, 2 tracking, 3 upgrading, 4 error; satellites tracked.
    virtual void SetStatus(uint32_t status, uint32_t gps, uint32_t glonass, uint32_t sbas) = 0;
    virtual bool UpgradeOS(const char* path) = 0;
    virtual uint8_t GetConfigMissingFlag() = 0;
    virtual void SetConfigMissingFlag(uint8_t value) = 0;
    virtual void SetLedPattern(uint32_t pattern) = 0;
    virtual void ResetLedPattern() = 0;
    virtual uint32_t SaveLastKnownPosition(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
                                           uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9) = 0;
    virtual void PublishReceiverInfo() = 0;
    // Ten characters and the terminator, or the empty text.
    virtual void GetDeviceSerial(char serial[11]) = 0;
    virtual uint32_t GetBuildDate(uint32_t* day, uint32_t* month, uint32_t* year) = 0;
    virtual uint32_t GetServiceVersion(uint32_t* major, uint32_t* minor, uint32_t* build) = 0;
    virtual void GetFirmwareDate(uint32_t* a, uint32_t* b, uint32_t* c) = 0;
    virtual void SetFirmwareDate(uint32_t a, uint32_t b, uint32_t c) = 0;
    virtual void GetFirmwareVersion(uint32_t* major, uint32_t* minor, uint32_t* build) = 0;
    virtual void SetFirmwareVersion(uint32_t major, uint32_t minor, uint32_t build) = 0;
    virtual const void* SetModulePlatformInfo(const void* data, uint16_t value) = 0;
    virtual void GetTimeZoneOffset(int32_t* hours, int32_t* minutes) = 0;
    virtual uint32_t GetLastUTCGPSOffset() = 0;
    virtual uint32_t SetLastUTCGPSOffset(uint32_t seconds) = 0;
    virtual bool IsBoardRevisionInRange() = 0;
    virtual bool IsHostModeModel() = 0;
    virtual uint32_t UsesPersistentStore() = 0;
    virtual uint32_t GetMonitorVersionText(char* buffer, uint32_t size) = 0;
    virtual uint32_t GetMonitorConfigText(char* buffer, uint32_t size) = 0;
    virtual uint32_t NotifyBreakPort(const char* deviceName) = 0;
    virtual uint32_t GetPlatformVariant() = 0;
    // Battery volts / 10, AC 1.5 or 0, current mA, life percent, temperature in degrees, 0, then the
    // charge state (0 battery, 1 charging, 2 mains, 3 unknown) and whether a battery was seen.
    virtual uint32_t GetPowerStatus(float* voltage, float* acLine, float* current, float* life, float* temperature,
                                    float* reserved, uint32_t* chargeState, uint32_t* batteryPresent) = 0;
    virtual uint32_t GetModelName(char* buffer, uint32_t length) = 0;
    virtual uint32_t GetModelFamily() = 0;
    virtual uint32_t GetProductCode() = 0;
    virtual int32_t GetHardwareCode() = 0;
    virtual uint32_t GetStatusWord() = 0;
    virtual void SetStatusWord(uint32_t value) = 0;
};
