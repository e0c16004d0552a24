/*
 * Builds the fresh test world that the spine's tests share, plus the helpers that read it back.
 * SpineEnvironment's constructor registers the virtual LED, module-line and board drivers,
 * installs the virtual module on "IUA2:", gives the service its module handle and zeroes the named
 * pauses; its destructor deletes the service singletons and clears the intervals. The other
 * members write configuration files and registry keys into the root before the service reads them.
 * The free functions look at events, the plug-in's status and the LED records. ScriptedBootManager
 * stands in for the service's boot manager, counting boots and answering validation from its
 * fields.
 */
#include "SpineFixture.h"

#include "Devices/BoardDriver.h"
#include "Devices/VirtualGnssLines.h"
#include "Devices/VirtualLed.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/service/OLIXService.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Host/OLIXSvc/core/ServiceModule.h"
#include "Platform/Event.h"
#include "Platform/Intervals.h"
#include "Platform/Registry.h"
#include "Platform/Wait.h"

#include <fstream>

namespace spinetest {

SpineEnvironment::SpineEnvironment()
{
    devices::VirtualLed::Register();
    devices::VirtualGnssLines::Register();
    devices::BoardDriver::Register(); // the client ports, opened once the module is booted
    m_module = devices::VirtualModuleBoot::Install("IUA2:");
    SetServiceModuleHandle(reinterpret_cast<const void*>(&ServiceModuleHandle));
    // With the pauses at zero, retries and resets run back to back; a test of four failing boots
    // would otherwise wait between each attempt.
    plat::SetIntervalMs("ReceiverResetPause", 0);
    plat::SetIntervalMs("BootRetryPause", 0);
    // The virtual module needs none of the pauses a real one takes to follow its lines and script.
    for (const char* pause : {"ModuleLinePause", "AisCommandPause", "AisChunkPause", "MonitorSpeedPause"})
        plat::SetIntervalMs(pause, 0);
}

SpineEnvironment::~SpineEnvironment()
{
    // Deleting the singletons makes the next test's service start without this test's instances;
    // clearing the intervals keeps these zeros from carrying over.
    COLIXService::DeleteSingletons();
    plat::ClearIntervals();
}

void SpineEnvironment::SetConfig(const std::string& lines)
{
    std::filesystem::create_directories(Root() / "Windows" / "OLIXData");
    std::ofstream(Root() / "Windows" / "OLIXData" / "Config.txt") << lines;
    // The cached configuration manager is deleted so that its next instance reads the new file.
    CConfigManager::DeleteInstance();
}

void SpineEnvironment::OnlyTheModulePort()
{
    std::filesystem::create_directories(Root() / "Windows" / "OLIXData");
    // The stream opens without append, so any earlier PortConfig.txt is replaced by the version
    // line and four port lines.
    std::ofstream file(Root() / "Windows" / "OLIXData" / "PortConfig.txt");
    file << "CONFIG_VERSION = \"1.04\"\n";
    for (const char* port : {"PORT1", "PORT2", "PORT3", "PORT4"})
        file << port << " = COM 1 Unknown UNKNOWN UNKNOWN e38400 8 N 1 NoFlowCtrl\n";
}

void SpineEnvironment::MapDevice(const std::string& name, const std::string& hostPath)
{
    // Lines are appended, so several mappings build up in devices.txt over one test.
    std::ofstream(Root() / "devices.txt", std::ios::app) << name << " serial " << hostPath << "\n";
}

void SpineEnvironment::InstallStatusPlugin(uint32_t updated)
{
    plat::RegKey root;
    ASSERT_EQ(root.Create(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\CHome\\TalvikHome"), plat::ERROR_SUCCESS);
    ASSERT_EQ(root.SetDword("Updated", updated), plat::ERROR_SUCCESS);
    // Each of the two pages gets its current-text value set to empty and the same five status
    // templates.
    for (const auto& [page, current] : {std::pair{"CondensedPage", "Status"}, std::pair{"GNSS_Status", "BottomText"}}) {
        plat::RegKey key;
        ASSERT_EQ(key.Create(root, page), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetString(current, ""), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("StatusDisconnected", "Disconnected"), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("StatusInitializing", "Initialising..."), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("StatusTracking", "Tracking: GPS %1!u!, GLN %2!u!, SBAS %3!u!"), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("StatusUpgrading", "Upgrading"), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("StatusError", "Error"), plat::ERROR_SUCCESS);
    }
}

bool Signalled(const char* name)
{
    // The event is opened again on each call; a zero timeout samples it without blocking.
    plat::Handle event = plat::OpenEvent(name);
    return plat::WaitForSingleObject(event, 0) == plat::WAIT_OBJECT_0;
}

std::string PluginStatus()
{
    plat::RegKey page;
    std::string text;
    if (page.Open(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\CHome\\TalvikHome\\CondensedPage") == plat::ERROR_SUCCESS)
        (void)page.GetString("Status", text, 128);
    return text;
}

uint8_t LastLedCode()
{
    const auto records = devices::VirtualLed::Records();
    // Byte 8 of the newest record is taken as the code, so each record must hold at least nine
    // bytes.
    return records.empty() ? 0xFF : records.back()[8];
}

BootManagerFactory ScriptedBootManager::Into(ScriptedBootManager*& handle)
{
    // The lambda captures handle by reference, so the caller's pointer must outlive every call.
    // Each call makes a new manager, points handle at it and hands ownership to the caller as a
    // CBootManager.
    return [&handle](CCommManager*, CMonitorSession*, COLIXService*) {
        auto manager = std::make_unique<ScriptedBootManager>();
        handle = manager.get();
        return std::unique_ptr<CBootManager>(std::move(manager));
    };
}

uint32_t ScriptedBootManager::Initialize()
{
    // Every attempt is counted and powers both lines on, even one that then fails. With
    // bootFailures 2, calls 1 and 2 return 0, call 3 returns 1 and bootAttempts is 3.
    ++bootAttempts;
    SetGNSSIO(ePowerControl, 1);
    SetGNSSIO(eSecondModuleLine, 1);
    if (bootFailures == 0)
        return 1;
    --bootFailures;
    return 0;
}

uint32_t ScriptedBootManager::ValidateRxFlash(uint8_t* notInstalled)
{
    // The callback runs before the answer is formed. eNotInstalled returns success with
    // notInstalled set to 1; only eFlashInvalid returns 0.
    if (onValidation)
        onValidation();
    *notInstalled = validation == eNotInstalled ? 1 : 0;
    return validation == eFlashInvalid ? 0 : 1;
}

uint32_t ScriptedBootManager::InvalidateFlash(uint32_t address)
{
    // Addresses are kept in call order, and each call reports success.
    invalidated.push_back(address);
    return 1;
}

} // namespace spinetest
