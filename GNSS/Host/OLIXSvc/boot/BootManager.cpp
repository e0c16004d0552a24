/*
 * Boots, validates and invalidates the module over the boot port. Initialize boots it either from
 * flash, or by playing a boot ROM script through CAisBootHost and then having the monitor load the
 * application file into RAM; it then opens the client ports. ValidateRxFlash boots the full
 * monitor, checks the boot loader and the application against the module's boot report, and
 * re-flashes whichever differs. It retries up to kValidationAttempts times. The flags m_appValid,
 * m_bootLoaderValid and m_flashBootSupported are set here and by MonitorFlash and InvalidateFlash,
 * and Initialize reads them to choose the boot path. m_pathOverridden is set by
 * SelectFirmwareImage, so that call must come before OpenFirmware.
 */
#include "Host/OLIXSvc/boot/BootManager.h"

#include "Host/OLIXSvc/boot/AisBootHost.h"
#include "Host/OLIXSvc/boot/BootResources.h"
#include "Host/OLIXSvc/boot/MonitorSession.h"
#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Platform/Intervals.h"
#include "Platform/PathMapper.h"

#include <algorithm>
#include <cstdarg>
#include <sys/stat.h>

namespace {

// The module starts from its flash (1) or in its boot ROM, ready for a download (0).
constexpr uint32_t kBootSourceLine = 5;

// Indices into settings.scriptResources, in its order: full monitor, mini monitor, boot loader.
enum ScriptResource { eFullMonitor = 0, eMiniMonitor = 1, eBootLoaderImage = 2 };

// The bytes of a resource; nothing when it is missing or empty.
std::optional<std::span<const uint8_t>> Resource(const BootManagerSettings& settings, ScriptResource which)
{
    // The resource id is read at the enum's index, so with the default settings eBootLoaderImage
    // looks up 105.
    auto bytes = FindResource(settings.module, settings.scriptResources[which], kBootResourceType);
    if (!bytes || bytes->empty())
        return std::nullopt;
    return bytes;
}

// The pause after switching one of the module's lines; tests shorten them all by one name.
uint32_t LinePause(uint32_t defaultMs)
{
    // Every call passes the same name, so one setting changes the 25 ms and the 10 ms pauses
    // alike.
    return plat::IntervalMs("ModuleLinePause", defaultMs);
}

uint32_t FileSize(std::FILE* file)
{
    struct stat status {};
    // Returns 0 when fstat fails; Initialize treats a size of 0 as no image.
    return ::fstat(fileno(file), &status) == 0 ? static_cast<uint32_t>(status.st_size) : 0;
}

// Holds a reference to the caller's pointer rather than its value, so it closes whatever file the
// variable holds at scope end, even one assigned after the closer was built.
class FileCloser {
public:
    explicit FileCloser(std::FILE*& file) : m_file(file) {}
    ~FileCloser()
    {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }

private:
    std::FILE*& m_file;
};

} // namespace

CBootManager::CBootManager(CCommManager* ports, CMonitorSession* session) : m_ports(ports), m_session(session) {}

void CBootManager::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    BootLogV(m_settings.log, format, args);
    va_end(args);
}

void CBootManager::LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    BootLogV(m_settings.logError, format, args);
    va_end(args);
}

const FirmwareChoice* CBootManager::FirmwareOfFamily(uint32_t family)
{
    static const FirmwareChoice kFamilies[] = {
        {"\\OLIXAppN.b0", 0, 0x400000},         {"\\OLIXAppV.b0", 0, 0x400000},
        {"\\Quenbase.b0", 0x1000000, 0x400000}, {nullptr, 0, 0},
        {"\\OLIXAppK.b0", 0x1000000, 0x2000000}, {"\\OLIXAppV.b0", 0x1000000, 0x2000000},
        {"\\Quenbase.b0", 0x1000000, 0x2000000},
    };
    // Families are numbered from 1. Family 3 gives kFamilies[2]. Family 0 (no host), family 4
    // (null file name) and anything above 7 give null.
    if (family < 1 || family > std::size(kFamilies) || !kFamilies[family - 1].fileName)
        return nullptr;
    return &kFamilies[family - 1];
}

bool CBootManager::SelectFirmwareImage(uint32_t* flashAddress, uint32_t* timeoutMs, uint32_t* maxSize,
                                       std::string* path)
{
    // Reset even when no path is asked for, so OpenFirmware then treats the path as a host folder
    // path.
    m_pathOverridden = false;
    if (path) {
        path->clear();
        m_pathOverridden = GetFirmwarePath(*path);
        if (!m_pathOverridden)
            *path = m_settings.folder.substr(0, kPathChars);
        // A trailing backslash is dropped, because the appended file name starts with one. Paths
        // of 3 characters or fewer, such as a bare drive root, keep it.
        if (path->size() > 3 && path->back() == '\\')
            path->pop_back();
    }
    *flashAddress = kDefaultFlashAddress;
    *timeoutMs = kFlashTimeoutMs;
    *maxSize = 0;
    // The defaults are written first, so a caller still gets them, with maxSize 0, when the family
    // has no image.
    const FirmwareChoice* choice = FirmwareOfFamily(m_settings.host ? m_settings.host->GetModelFamily() : 0);
    if (!choice)
        return false;
    *flashAddress = choice->flashAddress;
    *maxSize = choice->maxSize;
    // A path that already contains ".b0" anywhere is taken as the whole file path and gets no file
    // name.
    if (path && path->find(".b0") == std::string::npos) {
        // A folder too long for the file name fails rather than naming a cut-off file.
        if (path->size() + std::char_traits<char>::length(choice->fileName) > kPathChars)
            return false;
        *path += choice->fileName;
    }
    return true;
}

std::FILE* CBootManager::OpenFirmware(const std::string& path)
{
    if (!m_pathOverridden) {
        // The library's own folder is a host folder; the file name came with the platform's separator.
        std::string host = path;
        // Host paths use '/', so the backslash that starts the file name becomes one.
        std::replace(host.begin(), host.end(), '\\', '/');
        return std::fopen(host.c_str(), "rb");
    }
    // A platform-named path that MapPath refuses is logged and not opened.
    if (!plat::MapPath(path)) {
        LogError("BM:Firmware path refused: %s", path.c_str());
        return nullptr;
    }
    return plat::OpenStream(path, "rb");
}

bool CBootManager::LoadImageHeader(FirmwareImageHeader* header, bool isApplication)
{
    bool loaded = false;
    if (isApplication) {
        uint32_t address, timeout, maxSize;
        std::string path;
        (void)SelectFirmwareImage(&address, &timeout, &maxSize, &path);
        std::FILE* file = OpenFirmware(path);
        FileCloser closer(file);
        // A null file short-circuits before ReadImageHeader.
        loaded = file && ReadImageHeader(file, nullptr, 512, header) == 0;
    } else if (const auto bytes = Resource(m_settings, eBootLoaderImage)) {
        // The boot loader's header is found inside the embedded boot loader resource, not in a
        // file.
        if (const uint8_t* at = FindImageHeader(*bytes)) {
            *header = FirmwareImageHeader::Decode(at);
            loaded = true;
        }
    }
    if (!loaded) {
        LogError("BM:Unable to load Image Hdr!");
        return false;
    }
    // A header that loaded is still refused when FitsBootReport rejects it; the log shows its
    // identifier and date words.
    if (!header->FitsBootReport(isApplication)) {
        LogError("BM:Image Hdr refused, wider than the boot report (id 0x%X, date 0x%X 0x%X 0x%X)!", header->identifier,
                 header->date1, header->date2, header->date3);
        return false;
    }
    return true;
}

bool CBootManager::ImageSizeAgrees(std::FILE* file, uint32_t size)
{
    FirmwareImageHeader header;
    if (ReadImageHeader(file, nullptr, 512, &header) != 0) {
        LogError("BM:Unable to load Image Hdr!");
        return false;
    }
    // For example, a 0x3A000-byte file passes only if its header also gives 0x3A000.
    if (header.ImageSize() == size)
        return true;
    LogError("BM:Image size error (file 0x%X vs header 0x%X)!", size, header.ImageSize());
    return false;
}

bool CBootManager::PowerCycleModule(bool fromFlash)
{
    Log("AB:Power cycling GNSS module");
    // The boot source line is set before power drops, so its level is in place when the module
    // powers back up.
    SetGNSSIO(kBootSourceLine, fromFlash ? 1 : 0);
    SetGNSSIO(ePowerControl, 0);
    (void)m_settings.stop.Sleep(LinePause(25));
    SetGNSSIO(eSecondModuleLine, 0);
    (void)m_settings.stop.Sleep(LinePause(25));
    SetGNSSIO(ePowerControl, 1);
    (void)m_settings.stop.Sleep(LinePause(25));
    SetGNSSIO(eSecondModuleLine, 1);
    (void)m_settings.stop.Sleep(LinePause(25));
    return true;
}

bool CBootManager::AisBoot(bool fullMonitor, bool fromFlash)
{
    // Only the full monitor gets a power cycle. The mini monitor path only raises power and the
    // second line, with shorter pauses.
    if (fullMonitor) {
        (void)PowerCycleModule(fromFlash);
    } else {
        SetGNSSIO(kBootSourceLine, fromFlash ? 1 : 0);
        SetGNSSIO(ePowerControl, 1);
        (void)m_settings.stop.Sleep(LinePause(10));
        SetGNSSIO(eSecondModuleLine, 1);
        (void)m_settings.stop.Sleep(LinePause(10));
    }
    // Booting from flash needs no script; the lines alone start the module.
    if (fromFlash)
        return true;
    const auto script = Resource(m_settings, fullMonitor ? eFullMonitor : eMiniMonitor);
    if (!script) {
        LogError("BM:No AIS/Monitor to download!");
        return false;
    }
    Log("BM:Connecting to boot ROM");
    CPort* port = m_ports->Endpoint(m_ports->GetBootPortIndex()).GetPort();
    if (!port) {
        LogError("BM:AIS boot failed");
        return false;
    }
    CAisBootHost host(*port, m_settings.log, m_settings.stop);
    // Boot returns 1 only when the script reached jump-and-close.
    if (host.Boot(script->data(), static_cast<uint32_t>(script->size())) != 1) {
        LogError("BM:AIS boot failed");
        return false;
    }
    return true;
}

bool CBootManager::ConnectMonitor(bool fullMonitor)
{
    // The cast gives null for a port that is not a serial handler, and that fails the connection.
    auto* port = dynamic_cast<CSerialHandler*>(m_ports->Endpoint(m_ports->GetBootPortIndex()).GetPort());
    if (!port || !m_session->Open(port, m_settings.log, m_settings.progress, m_settings.stop))
        return false;
    if (fullMonitor) {
        Log("BM:Connecting to Monitor");
        // The full monitor counts as connected only when its memory report returns 0.
        return m_session->GetMemoryReport() == 0;
    }
    Log("BM:Connecting to Mini Monitor");
    return m_session->Link()->ConnectMini(5000) == 0;
}

void CBootManager::DropLink()
{
    if (CSerialMonitorLink* link = m_session->Link()) {
        (void)link->Disconnect();
        m_session->CloseLink();
    }
}

bool CBootManager::MonitorBoot(std::FILE* file, const uint8_t* data, uint32_t size, uint32_t address)
{
    // With a valid application, only the mini monitor is connected and nothing is downloaded.
    // Otherwise the full monitor loads the image into RAM. The link is dropped either way.
    bool booted = ConnectMonitor(!m_appValid);
    if (booted && !m_appValid)
        booted = m_session->BootImage(file, data, size, address) == 0;
    if (!booted)
        LogError("BM:Monitor boot failed!");
    DropLink();
    return booted;
}

bool CBootManager::MonitorFlash(std::FILE* file, const uint8_t* data, uint32_t size, uint32_t flashAddress,
                                uint32_t timeoutMs, bool isApplication)
{
    ShowProgress(isApplication);
    const bool flashed = m_session->FlashImage(file, data, size, isApplication, flashAddress, timeoutMs) == 0;
    if (isApplication) {
        // The validity flags follow the flash result. Flashing the boot loader also marks flash
        // boot as supported.
        m_appValid = flashed;
    } else {
        m_flashBootSupported = true;
        m_bootLoaderValid = flashed;
    }
    HideProgress(isApplication);
    if (!flashed)
        LogError("BM:Monitor flash failed");
    return flashed;
}

void CBootManager::StoreFirmwareIdentity(const FirmwareImageHeader& header)
{
    if (!m_settings.host)
        return;
    m_settings.host->SetFirmwareVersion(header.Major(), header.Minor(), header.Build());
    // The date words are passed in reverse: date3 first, date1 last.
    m_settings.host->SetFirmwareDate(header.date3, header.date2, header.date1);
}

bool CBootManager::OpenBootPort(const char* failure)
{
    if (m_ports->OpenBootPort())
        return true;
    // The caller's text is logged through "%s", so a '%' inside it is not read as a format.
    LogError("%s", failure);
    return false;
}

void CBootManager::CloseBootPort()
{
    Log("CM:CloseBootPort");
    (void)m_ports->ClosePort(m_ports->GetBootPortIndex());
}

uint32_t CBootManager::Initialize()
{
    const bool opened = OpenBootPort("BM:Unable to open OLIX port");
    // Flash boot needs all three flags, which only validation and flashing set.
    const bool fromFlash = m_appValid && m_bootLoaderValid && m_flashBootSupported;
    if (fromFlash)
        Log("BM:Booting from Flash");
    std::FILE* file = nullptr;
    FileCloser closer(file);
    bool booted = opened;
    uint32_t size = 0;
    uint32_t flashAddress = kDefaultFlashAddress;
    // With a valid application, no file is opened: file stays null and size 0. MonitorBoot then
    // takes the mini monitor path, which does not use them.
    if (booted && !m_appValid) {
        Log("BM:Validate:Load App Hdr...");
        FirmwareImageHeader header;
        uint32_t timeout, maxSize;
        std::string path;
        // LoadImageHeader runs its own SelectFirmwareImage; calling it again here is what yields
        // the flash address.
        booted = LoadImageHeader(&header, true) && SelectFirmwareImage(&flashAddress, &timeout, &maxSize, &path);
        if (booted) {
            StoreFirmwareIdentity(header);
            file = OpenFirmware(path);
            size = file ? FileSize(file) : 0;
            booted = size > 0;
        }
        if (!booted)
            LogError("BM:Initialize:No App image!");
        else
            booted = ImageSizeAgrees(file, size);
    }
    if (booted)
        booted = AisBoot(!m_appValid, fromFlash) && MonitorBoot(file, nullptr, size, flashAddress);
    // The boot port is closed on every path before the client ports are opened, including when it
    // failed to open.
    CloseBootPort();
    if (!booted)
        return 0;
    if (!m_ports->OpenRemainingPorts()) {
        LogError("BM:Unable to open remaining ports");
        return 0;
    }
    return 1;
}

uint32_t CBootManager::ValidateRxFlash(uint8_t* notInstalled)
{
    // The flags are cleared first, so an early return leaves both false and the next Initialize
    // will not boot from flash.
    m_appValid = false;
    m_bootLoaderValid = false;
    *notInstalled = 0;
    Log("BM:Validate:Load Boot Hdr...");
    FirmwareImageHeader bootLoader, application;
    if (!LoadImageHeader(&bootLoader, false))
        return 0;
    Log("BM:Validate:Load App Hdr...");
    if (LoadImageHeader(&application, true)) {
        StoreFirmwareIdentity(application);
    } else if (m_settings.host && m_settings.host->GetModelFamily() == 7 && !m_pathOverridden) {
        *notInstalled = 1;
    } else {
        return 0;
    }
    OnHeadersLoaded(bootLoader, application);

    bool good = false;
    bool stop = false;
    // Three failed attempts log retries #1 to #3, with a 500 ms pause after each, including the
    // last. A stop request or an interrupted pause ends the loop early.
    for (uint32_t failures = 0; failures < kValidationAttempts && !stop;) {
        good = ValidationAttempt(bootLoader, application, *notInstalled != 0, stop);
        if (good || stop)
            break;
        ++failures;
        LogError("BM:ValidateRxFlash() failed!  Retry #%d", static_cast<int>(failures));
        if (!m_settings.stop.Sleep(500))
            break;
    }
    return good ? 1 : 0;
}

bool CBootManager::ValidationAttempt(const FirmwareImageHeader& bootLoader, const FirmwareImageHeader& application,
                                     bool notInstalled, bool& stop)
{
    KeepAwake();
    const bool opened = OpenBootPort("BM:Validate:Unable to open OLIX port");
    bool good = opened;
    if (good) {
        Log("BM:Validate:Boot monitor...");
        good = AisBoot(true, false);
    }
    if (good) {
        Log("BM:Validate:Connect monitor...");
        good = ConnectMonitor(true);
    }
    if (good) {
        Log("BM:Validate:Validate Boot Hdr...");
        const uint32_t result = m_session->ValidateBootReport(bootLoader, m_session->Link()->BootReport().data(), false);
        m_bootLoaderValid = result == 0;
        bool bootLoaderGood = m_bootLoaderValid;
        // A result of 5 marks flash boot unsupported and counts the boot loader as good without
        // flashing it.
        if (result == 5) {
            Log("BM:BootFromFlash not supported");
            m_flashBootSupported = false;
            bootLoaderGood = true;
        } else {
            m_flashBootSupported = true;
        }
        if (!bootLoaderGood) {
            Log("BM:Validate:Load Boot image...");
            const auto image = Resource(m_settings, eBootLoaderImage);
            if (!image) {
                LogError("BM:Validate:No Boot image!");
                good = false;
            } else {
                Log("BM:Validate:Flash Boot image...");
                // A monitor that could not flash the boot loader is not trusted with the application.
                good = MonitorFlash(nullptr, image->data(), static_cast<uint32_t>(image->size()), 0,
                                    kBootLoaderTimeoutMs, false);
                if (good)
                    (void)OnImageFlashed(bootLoader, false);
            }
        }
    }
    // Called again because flashing the boot loader can take up to kBootLoaderTimeoutMs.
    KeepAwake();
    // When no application is carried, the application step is skipped.
    if (good && !notInstalled)
        good = RefreshApplication(application, stop);
    if (good)
        Validate();
    // A stopping service ends the validation; what it left undone is not valid.
    if (m_settings.stop.Requested()) {
        good = false;
        stop = true;
    }
    // The link and the boot port are released on every path, so the next attempt starts from a
    // closed port.
    DropLink();
    CloseBootPort();
    return good;
}

bool CBootManager::RefreshApplication(const FirmwareImageHeader& application, bool& stop)
{
    Log("BM:Validate:Validate App Hdr...");
    m_appValid = m_session->ValidateBootReport(application, m_session->Link()->BootReport().data(), true) == 0;
    if (m_appValid)
        return true;
    Log("BM:Validate:Load App image...");
    uint32_t flashAddress, timeout, maxSize;
    std::string path;
    if (!SelectFirmwareImage(&flashAddress, &timeout, &maxSize, &path))
        return true;
    std::FILE* file = OpenFirmware(path);
    FileCloser closer(file);
    if (!file) {
        LogError("BM:Validate:No App image!");
        return false;
    }
    const uint32_t size = FileSize(file);
    // For example, a maxSize of 0x400000 with a file of 0x400001 bytes fails. stop is set because
    // the next attempt would find the same file.
    if (size > maxSize) {
        LogError("BM:Validate:Flash App image size error (0x%X vs 0x%X)!", maxSize, size);
        stop = true;
        return false;
    }
    // The same file is there at the next attempt.
    if (!ImageSizeAgrees(file, size)) {
        stop = true;
        return false;
    }
    StoreFirmwareIdentity(application);
    Log("BM:Validate:Flash App image...");
    if (!MonitorFlash(file, nullptr, size, flashAddress, timeout, true))
        return true;
    (void)OnImageFlashed(application, true);
    return true;
}

uint32_t CBootManager::InvalidateFlash(uint32_t address)
{
    bool invalidated = false;
    if (OpenBootPort("BM:Unable to open OLIX port")) {
        Log("BM:Validate boot monitor...");
        if (AisBoot(true, false)) {
            if (ConnectMonitor(true)) {
                m_session->Log("PM:Invalidating Flash at 0x%08X", address);
                // Only a refusal fails: a monitor that went quiet has started invalidating.
                if (m_session->Link()->Command(eRequestInvalidateFlashApp, 2000, address) != 2) {
                    m_appValid = false;
                    m_bootLoaderValid = false;
                    invalidated = true;
                }
            }
            if (!invalidated)
                LogError("BM:Invalidate flash failed");
            DropLink();
        }
    }
    // Closed even when opening failed, matching Initialize.
    CloseBootPort();
    return invalidated ? 1 : 0;
}
