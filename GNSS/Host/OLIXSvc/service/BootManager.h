#pragma once
// The module boot manager as the service uses it: one boot attempt, flash validation and flash
// invalidation, plus the settings the service gives it when it is built.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CCommManager;
class COLIXService;

// The boot-monitor session: a plain record handed to the boot manager.
struct CMonitorSession {
    uint64_t counterFrequency = 0;
    uint8_t hasCounter = 0;
};

class CBootManager {
public:
    virtual ~CBootManager() = default;
    // One boot attempt; 1 when the module runs its application.
    virtual uint32_t Initialize() = 0;
    // 1 when the flash is valid; `notInstalled` 1 when the service or the firmware is missing.
    virtual uint32_t ValidateRxFlash(uint8_t* notInstalled) = 0;
    virtual uint32_t InvalidateFlash(uint32_t address) = 0;
};

struct BootManagerSettings {
    const void* module = nullptr;
    void (*log)(const char* text) = nullptr;
    void (*progress)(uint32_t stage, uint32_t percent) = nullptr;
    uint32_t scriptResources[3] = {};
    std::string folder;
};

// Interim: stands in for the module boot and upgrade subsystem until it is built. A boot powers the
// module on through "GNS1:" and succeeds unless a test told it to fail; validation answers as told;
// invalidations are recorded.
class CPlatformBootManager : public CBootManager {
public:
    enum Validation : uint32_t { eFlashValid, eFlashInvalid, eNotInstalled };

    CPlatformBootManager(CCommManager* ports, CMonitorSession* session, COLIXService* owner);

    uint32_t Initialize() override;
    uint32_t ValidateRxFlash(uint8_t* notInstalled) override;
    uint32_t InvalidateFlash(uint32_t address) override;
    void Configure(const BootManagerSettings& settings) { m_Settings = settings; }

    // What a test tells it: the next `bootFailures` boots fail; validations answer `validation`.
    std::atomic<uint32_t> m_BootFailures{0};
    std::atomic<uint32_t> m_Validation{eFlashValid};
    // What happened.
    std::atomic<uint32_t> m_BootAttempts{0};
    std::vector<uint32_t> InvalidatedAddresses() const;

private:
    [[maybe_unused]] CCommManager* m_pPorts; // used by the real boot sequence
    [[maybe_unused]] CMonitorSession* m_pSession;
    [[maybe_unused]] COLIXService* m_pOwner;
    BootManagerSettings m_Settings;
    mutable std::mutex m_lock;
    std::vector<uint32_t> m_Invalidated;
};
