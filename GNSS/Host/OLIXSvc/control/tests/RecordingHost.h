/*
 * Each recording call appends under the one mutex, and each reader returns a copy taken under it,
 * so a test can read while the receiver's threads are still reporting. Lists only grow, so a test
 * compares sizes before and after an action to see what that action added. The setters that do not
 * record are empty, and the questions get constant answers.
 */
#pragma once
// A platform manager that records what the receiver control tells the platform (LED patterns,
// tracking status, last known positions, reset requests) and answers every question with a fixed
// handheld's facts; an operating-system installation is the real one, into the data root's store.
#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/core/OSInstaller.h"

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace controltest {

class RecordingHost final : public CHostManager {
public:
    struct Status {
        uint32_t status, gps, glonass, sbas;
    };

    // Copies, not references, so a test keeps a stable snapshot while receiver threads go on
    // appending.
    std::vector<uint32_t> Leds() { return Copy(m_leds); }
    std::vector<Status> Statuses() { return Copy(m_statuses); }
    std::vector<std::array<uint32_t, 9>> LastKnownPositions() { return Copy(m_positions); }
    std::vector<bool> Resets() { return Copy(m_resets); }

    // The comma expression records the flag first and then reports the request as accepted, every
    // time.
    bool RequestReceiverReset(bool clearState) override { return Record(m_resets, clearState), true; }
    void SetStatus(uint32_t status, uint32_t gps, uint32_t glonass, uint32_t sbas) override
    {
        Record(m_statuses, Status{status, gps, glonass, sbas});
    }
    void SetLedPattern(uint32_t pattern) override { Record(m_leds, pattern); }
    // The nine words are kept in call order; the state manager test reads word 0 as the week and
    // each following pair as one double, low word first.
    uint32_t SaveLastKnownPosition(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5, uint32_t w6,
        uint32_t w7, uint32_t w8, uint32_t w9) override
    {
        Record(m_positions, std::array<uint32_t, 9>{w1, w2, w3, w4, w5, w6, w7, w8, w9});
        return 0;
    }

    // Not a fixed answer: the real installer runs on the given path, so its result is whatever the
    // installation gives.
    bool UpgradeOS(const char* path) override { return InstallOSUpdate(path); }
    uint8_t GetConfigMissingFlag() override { return 0; }
    void SetConfigMissingFlag(uint8_t) override {}
    void ResetLedPattern() override {}
    void PublishReceiverInfo() override {}
    // Ten digits plus the terminator fill the 11-byte buffer exactly.
    void GetDeviceSerial(char serial[11]) override { std::strcpy(serial, "1234567890"); }
    uint32_t GetBuildDate(uint32_t* day, uint32_t* month, uint32_t* year) override
    {
        *day = 14, *month = 12, *year = 2026;
        return 1;
    }
    uint32_t GetServiceVersion(uint32_t* major, uint32_t* minor, uint32_t* build) override
    {
        *major = 2, *minor = 5, *build = 7;
        return 1;
    }
    void GetFirmwareDate(uint32_t* a, uint32_t* b, uint32_t* c) override { *a = *b = *c = 0; }
    void SetFirmwareDate(uint32_t, uint32_t, uint32_t) override {}
    void GetFirmwareVersion(uint32_t* major, uint32_t* minor, uint32_t* build) override { *major = *minor = *build = 0; }
    void SetFirmwareVersion(uint32_t, uint32_t, uint32_t) override {}
    // Hands the caller's pointer back unchanged and keeps nothing of the data.
    const void* SetModulePlatformInfo(const void* data, uint16_t) override { return data; }
    void GetTimeZoneOffset(int32_t* hours, int32_t* minutes) override { *hours = *minutes = 0; }
    uint32_t GetLastUTCGPSOffset() override { return 18; }
    uint32_t SetLastUTCGPSOffset(uint32_t) override { return 0; }
    bool IsBoardRevisionInRange() override { return true; }
    bool IsHostModeModel() override { return true; }
    uint32_t UsesPersistentStore() override { return 0; }
    uint32_t GetMonitorVersionText(char*, uint32_t) override { return 0; }
    uint32_t GetMonitorConfigText(char*, uint32_t) override { return 0; }
    uint32_t NotifyBreakPort(const char*) override { return 0; }
    uint32_t GetPlatformVariant() override { return 0; }
    uint32_t GetPowerStatus(float*, float*, float*, float*, float*, float*, uint32_t*, uint32_t*) override { return 0; }
    uint32_t GetModelName(char* name, uint32_t length) override
    {
        std::strncpy(name, "Brevant-A", length);
        return 1;
    }
    uint32_t GetModelFamily() override { return 1; }
    uint32_t GetProductCode() override { return 161; }
    int32_t GetHardwareCode() override { return 319; }
    uint32_t GetStatusWord() override { return 0; }
    void SetStatusWord(uint32_t) override {}

private:
    // All appends go through here, so every list is guarded by m_lock.
    template <class T>
    void Record(std::vector<T>& list, T value)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        list.push_back(value);
    }
    template <class T>
    std::vector<T> Copy(const std::vector<T>& list)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return list;
    }

    // One lock for all four lists, so a recording and a copy never overlap.
    std::mutex m_lock;
    std::vector<uint32_t> m_leds;
    std::vector<Status> m_statuses;
    std::vector<std::array<uint32_t, 9>> m_positions;
    std::vector<bool> m_resets;
};

} // namespace controltest
