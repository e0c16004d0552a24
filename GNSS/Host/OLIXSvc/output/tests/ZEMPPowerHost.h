/*
 * Implements the host manager interface for the ZEMP report tests so that only the power status
 * and the configuration-missing flag carry data. GetPowerStatus copies the public readings into
 * its out-parameters and returns 1 or 0 according to answers, and GetConfigMissingFlag returns
 * configMissing. Every other override does nothing or returns a fixed value: false, 0, true, or
 * the pointer it was given. Tests set the public fields before generating a report.
 */
#pragma once
// A platform for the ZEMP report tests that answers only the power question, with the readings it
// is given, and the configuration-missing flag.
#include "Host/OLIXSvc/core/HostManager.h"

class PowerReadingsHost : public CHostManager {
public:
    // When false, GetPowerStatus still fills every out-parameter but returns 0.
    bool answers = true;
    // Distinct defaults, so each reading can be recognised where it lands in a report; tests
    // overwrite them as needed.
    float voltage = 0.41f, externalPower = 1.5f, current = -120.0f, charge = 50.0f, temperature = 25.5f;
    uint32_t chargeState = 2;
    uint8_t configMissing = 0;

    uint32_t GetPowerStatus(float* v, float* ac, float* i, float* life, float* t, float* reserved, uint32_t* state,
                            uint32_t* present) override
    {
        *v = voltage;
        *ac = externalPower;
        *i = current;
        *life = charge;
        *t = temperature;
        *reserved = 99.0f; // never sent
        *state = chargeState;
        *present = 1;
        // The readings are written before this check, so a refused answer still leaves them in the
        // caller's variables.
        return answers ? 1 : 0;
    }
    bool RequestReceiverReset(bool) override { return false; }
    void SetStatus(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    bool UpgradeOS(const char*) override { return false; }
    uint8_t GetConfigMissingFlag() override { return configMissing; }
    void SetConfigMissingFlag(uint8_t) override {}
    void SetLedPattern(uint32_t) override {}
    void ResetLedPattern() override {}
    uint32_t SaveLastKnownPosition(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t) override { return 0; }
    void PublishReceiverInfo() override {}
    // Writes only the terminator, which gives an empty serial.
    void GetDeviceSerial(char serial[11]) override { serial[0] = 0; }
    uint32_t GetBuildDate(uint32_t*, uint32_t*, uint32_t*) override { return 0; }
    uint32_t GetServiceVersion(uint32_t*, uint32_t*, uint32_t*) override { return 0; }
    void GetFirmwareDate(uint32_t*, uint32_t*, uint32_t*) override {}
    void SetFirmwareDate(uint32_t, uint32_t, uint32_t) override {}
    void GetFirmwareVersion(uint32_t*, uint32_t*, uint32_t*) override {}
    void SetFirmwareVersion(uint32_t, uint32_t, uint32_t) override {}
    // Hands back the pointer it was given without reading the data.
    const void* SetModulePlatformInfo(const void* data, uint16_t) override { return data; }
    void GetTimeZoneOffset(int32_t*, int32_t*) override {}
    uint32_t GetLastUTCGPSOffset() override { return 0; }
    uint32_t SetLastUTCGPSOffset(uint32_t) override { return 0; }
    bool IsBoardRevisionInRange() override { return true; }
    bool IsHostModeModel() override { return false; }
    uint32_t UsesPersistentStore() override { return 0; }
    uint32_t GetMonitorVersionText(char*, uint32_t) override { return 0; }
    uint32_t GetMonitorConfigText(char*, uint32_t) override { return 0; }
    uint32_t NotifyBreakPort(const char*) override { return 0; }
    uint32_t GetPlatformVariant() override { return 0; }
    uint32_t GetModelName(char*, uint32_t) override { return 0; }
    uint32_t GetModelFamily() override { return 0; }
    uint32_t GetProductCode() override { return 0; }
    int32_t GetHardwareCode() override { return 0; }
    uint32_t GetStatusWord() override { return 0; }
    void SetStatusWord(uint32_t) override {}
};
