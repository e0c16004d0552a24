#pragma once
// The module boot manager as the service uses it: one boot attempt, flash validation and flash
// invalidation, plus the settings the service gives it once it is built. The service makes its boot
// manager through a factory, so that tests can give it one they script.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CCommManager;
class COLIXService;

// The boot-monitor session: a plain record handed to the boot manager.
struct CMonitorSession {
    uint64_t counterFrequency = 0;
    uint8_t hasCounter = 0;
};

struct BootManagerSettings {
    const void* module = nullptr;
    void (*log)(const char* text) = nullptr;
    void (*progress)(uint32_t stage, uint32_t percent) = nullptr;
    uint32_t scriptResources[3] = {};
    std::string folder;
};

class CBootManager {
public:
    virtual ~CBootManager() = default;
    virtual void Configure(const BootManagerSettings& settings) = 0;
    // One boot attempt; 1 when the module runs its application.
    virtual uint32_t Initialize() = 0;
    // 1 when the flash is valid; `notInstalled` 1 when the service or the firmware is missing.
    virtual uint32_t ValidateRxFlash(uint8_t* notInstalled) = 0;
    virtual uint32_t InvalidateFlash(uint32_t address) = 0;
};

// Makes the boot manager on the service's ports and monitor session, with the service as its owner.
using BootManagerFactory =
    std::function<std::unique_ptr<CBootManager>(CCommManager* ports, CMonitorSession* session, COLIXService* owner)>;
