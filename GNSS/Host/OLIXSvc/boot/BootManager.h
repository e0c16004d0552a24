#pragma once
// The module's boot manager: at each start of the receiver it boots the module (from its flash, or
// through a boot monitor downloaded into the boot ROM that loads the application into RAM); on
// initialisation it checks the boot loader and the application in the module's flash against the
// images the handheld carries and re-flashes what differs; it can invalidate the flash application.
// All module traffic runs over the boot port, opened for each operation and closed at its end. The
// platform supplies the hooks (progress, firmware path, keeping awake, the board's tables).
#include "Host/OLIXSvc/boot/BootSinks.h"
#include "Host/OLIXSvc/boot/FirmwareImageHeader.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CCommManager;
class CHostManager;
class CMonitorSession;

struct BootManagerSettings {
    CHostManager* host = nullptr; // model family, firmware version and date
    const void* module = nullptr; // the library whose resources hold the scripts and the boot loader
    BootLogSink log;              // info lines
    BootLogSink logError;         // error lines
    BootProgressSink progress;    // installation progress (stage, percent)
    uint32_t scriptResources[3] = {101, 104, 105}; // full monitor, mini monitor, boot loader
    std::string folder;           // the library's folder: where the firmware lies when no path is set
    BootStop stop;                // a stopping service ends every wait
};

// The firmware image of a model family.
struct FirmwareChoice {
    const char* fileName; // appended to the folder
    uint32_t flashAddress;
    uint32_t maxSize;
};

class CBootManager {
public:
    static constexpr uint32_t kFlashTimeoutMs = 240000;
    static constexpr uint32_t kBootLoaderTimeoutMs = 10000;
    static constexpr uint32_t kDefaultFlashAddress = 0x1000000;
    static constexpr size_t kPathChars = 260;
    static constexpr uint32_t kValidationAttempts = 3;

    // Null for a boot manager that a test scripts whole.
    explicit CBootManager(CCommManager* ports = nullptr, CMonitorSession* session = nullptr);
    virtual ~CBootManager() = default;
    CBootManager(const CBootManager&) = delete;
    CBootManager& operator=(const CBootManager&) = delete;

    virtual void Configure(const BootManagerSettings& settings) { m_settings = settings; }
    // One boot attempt; 1 when the module runs its application and the client ports are open.
    virtual uint32_t Initialize();
    // 1 when the flash holds (or now holds) the carried images; `notInstalled` 1 when a family-7
    // handheld carries no application.
    virtual uint32_t ValidateRxFlash(uint8_t* notInstalled);
    virtual uint32_t InvalidateFlash(uint32_t address);

    // The family's image, or nothing for a family without one.
    static const FirmwareChoice* FirmwareOfFamily(uint32_t family);
    bool SelectFirmwareImage(uint32_t* flashAddress, uint32_t* timeoutMs, uint32_t* maxSize, std::string* path);
    bool LoadImageHeader(FirmwareImageHeader* header, bool isApplication);
    bool PowerCycleModule(bool fromFlash);
    bool AisBoot(bool fullMonitor, bool fromFlash);
    bool ConnectMonitor(bool fullMonitor);
    bool MonitorBoot(std::FILE* file, const uint8_t* data, uint32_t size, uint32_t address);
    bool MonitorFlash(std::FILE* file, const uint8_t* data, uint32_t size, uint32_t flashAddress, uint32_t timeoutMs,
                      bool isApplication);

    bool ApplicationValid() const { return m_appValid; }
    bool BootLoaderValid() const { return m_bootLoaderValid; }
    bool FlashBootSupported() const { return m_flashBootSupported; }

protected:
    virtual void OnHeadersLoaded(const FirmwareImageHeader& /*bootLoader*/, const FirmwareImageHeader& /*application*/) {}
    virtual bool OnImageFlashed(const FirmwareImageHeader& /*header*/, bool /*isApplication*/) { return true; }
    virtual void Validate() {}
    virtual void ShowProgress(bool /*isApplication*/) {}
    virtual void HideProgress(bool /*isApplication*/) {}
    virtual void KeepAwake() {}
    // The firmware path the platform names (at most kPathChars); false when it names none.
    virtual bool GetFirmwarePath(std::string& /*path*/) { return false; }

    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CCommManager* m_ports;
    CMonitorSession* m_session;
    BootManagerSettings m_settings;

private:
    // Opens the firmware file: a path the platform named must stay under the data root.
    std::FILE* OpenFirmware(const std::string& path);
    // The monitor loads as many bytes as the image's header gives and flashes as many as the file
    // holds: before any byte goes to the module the two must agree.
    bool ImageSizeAgrees(std::FILE* file, uint32_t size);
    bool OpenBootPort(const char* failure);
    void CloseBootPort();
    void DropLink();
    void StoreFirmwareIdentity(const FirmwareImageHeader& header);
    // One validation attempt; `stop` set when no further attempt may follow.
    bool ValidationAttempt(const FirmwareImageHeader& bootLoader, const FirmwareImageHeader& application,
                           bool notInstalled, bool& stop);
    bool RefreshApplication(const FirmwareImageHeader& application, bool& stop);

    bool m_appValid = false;
    bool m_bootLoaderValid = false;
    bool m_flashBootSupported = false;
    bool m_pathOverridden = false;
};
