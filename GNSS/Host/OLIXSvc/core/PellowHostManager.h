#pragma once
// The one platform manager of the service: product identity and factory data read once at creation,
// LED patterns to "LedNotifications", reset requests into the service's own queue, the last known
// position and UTC-GPS offset in the registry, receiver information and status plug-in values.
// Made on first use; deleted by the service's de-initialisation after every thread that uses it has
// stopped. Fields that several threads touch are atomics.
#include "Host/OLIXSvc/core/HostManager.h"
#include "Platform/Handle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct ProductIdentity {
    uint32_t productCode = 0;
    uint32_t modelFamily = 0;
};

// The product code and model family of the handheld's product number N (a product code or a family).
ProductIdentity DetectProduct(uint32_t productNumber, uint32_t boardRevision);
// "UNKNOWN" for a product code outside the model table.
const char* ModelNameOf(uint32_t productCode);
int32_t HardwareCodeOf(uint32_t productCode);

// Whether the board keeps the service's files in its persistent store: not on this system's boards
// unless the data root's platform says so (Platform/PersistentStore.h). The file functions ask this
// directly, since they run before the manager is made and after it is gone.
bool PlatformUsesPersistentStore();

class CPellowHostManager : public CHostManager {
public:
    static constexpr uint32_t kFactoryWords = 22;

    static CPellowHostManager* GetInstance();
    static void DeleteInstance();

    bool RequestReceiverReset(bool clearState) override;
    void SetStatus(uint32_t status, uint32_t gps, uint32_t glonass, uint32_t sbas) override;
    bool UpgradeOS(const char* path) override;
    uint8_t GetConfigMissingFlag() override { return m_ConfigMissing; }
    void SetConfigMissingFlag(uint8_t value) override { m_ConfigMissing = value; }
    void SetLedPattern(uint32_t pattern) override;
    void ResetLedPattern() override { m_LastLedPattern = 0; }
    uint32_t SaveLastKnownPosition(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5, uint32_t w6,
                                   uint32_t w7, uint32_t w8, uint32_t w9) override;
    void PublishReceiverInfo() override;
    void GetDeviceSerial(char serial[11]) override;
    uint32_t GetBuildDate(uint32_t* day, uint32_t* month, uint32_t* year) override;
    uint32_t GetServiceVersion(uint32_t* major, uint32_t* minor, uint32_t* build) override;
    void GetFirmwareDate(uint32_t* a, uint32_t* b, uint32_t* c) override;
    void SetFirmwareDate(uint32_t a, uint32_t b, uint32_t c) override;
    void GetFirmwareVersion(uint32_t* major, uint32_t* minor, uint32_t* build) override;
    void SetFirmwareVersion(uint32_t major, uint32_t minor, uint32_t build) override;
    const void* SetModulePlatformInfo(const void* data, uint16_t) override { return data; }
    void GetTimeZoneOffset(int32_t* hours, int32_t* minutes) override;
    uint32_t GetLastUTCGPSOffset() override;
    uint32_t SetLastUTCGPSOffset(uint32_t seconds) override;
    bool IsBoardRevisionInRange() override;
    bool IsHostModeModel() override;
    uint32_t UsesPersistentStore() override { return PlatformUsesPersistentStore() ? 1 : 0; }
    uint32_t GetMonitorVersionText(char*, uint32_t) override { return 0; }
    uint32_t GetMonitorConfigText(char*, uint32_t) override { return 0; }
    uint32_t NotifyBreakPort(const char*) override { return 0; }
    uint32_t GetPlatformVariant() override { return 0; }
    uint32_t GetPowerStatus(float* voltage, float* acLine, float* current, float* life, float* temperature,
                            float* reserved, uint32_t* chargeState, uint32_t* batteryPresent) override;
    uint32_t GetModelName(char* buffer, uint32_t length) override;
    uint32_t GetModelFamily() override { return m_Identity.modelFamily; }
    uint32_t GetProductCode() override { return m_Identity.productCode; }
    int32_t GetHardwareCode() override { return HardwareCodeOf(m_Identity.productCode); }
    uint32_t GetStatusWord() override { return m_StatusWord; }
    void SetStatusWord(uint32_t value) override { m_StatusWord = value; }

    // Formats the plug-in template `templateName` of both plug-in pages with the inserts and signals
    // a change through "Updated".
    void UpdateStatusPlugin(const char* templateName, const uint32_t* inserts, uint32_t insertCount);

    uint32_t FactoryValue(uint32_t word) const { return m_FactoryValueTable[word]; }

private:
    CPellowHostManager();
    ~CPellowHostManager() override;
    void ReadFactoryValues();

    std::atomic<uint8_t> m_ConfigMissing{0};
    std::atomic<uint32_t> m_FirmwareDate[3] = {};
    std::atomic<uint32_t> m_FirmwareVersion[3] = {};
    std::atomic<uint32_t> m_StatusWord{0};
    ProductIdentity m_Identity;
    plat::Handle m_hEventQueue;
    std::atomic<uint32_t> m_LastLedPattern{0};
    uint32_t m_FactoryValueTable[kFactoryWords] = {};
};

// Factory item 0, the serial number: at most 20 characters; "??????????" when it cannot be read.
constexpr size_t kSerialCharacters = 20;
std::string ReadSerialNumber();
// The fifth word of the board record; 0 when it cannot be read.
uint32_t GetBoardRevision();
