#include "SpineFixture.h"

#include "Devices/VirtualGnssLines.h"
#include "Devices/VirtualLed.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/service/OLIXService.h"
#include "Host/OLIXSvc/core/ServiceModule.h"
#include "Platform/Intervals.h"
#include "Platform/Registry.h"

#include <fstream>

namespace spinetest {

SpineEnvironment::SpineEnvironment()
{
    devices::VirtualLed::Register();
    devices::VirtualGnssLines::Register();
    m_moduleLine->RegisterAs("IUA2:");
    SetServiceModuleHandle(reinterpret_cast<const void*>(&ServiceModuleHandle));
    plat::SetIntervalMs("ReceiverResetPause", 0);
    plat::SetIntervalMs("BootRetryPause", 0);
}

SpineEnvironment::~SpineEnvironment()
{
    COLIXService::DeleteSingletons();
    plat::ClearIntervals();
}

void SpineEnvironment::SetConfig(const std::string& lines)
{
    std::filesystem::create_directories(Root() / "Windows" / "OLIXData");
    std::ofstream(Root() / "Windows" / "OLIXData" / "Config.txt") << lines;
    CConfigManager::DeleteInstance();
}

void SpineEnvironment::MapDevice(const std::string& name, const std::string& hostPath)
{
    std::ofstream(Root() / "devices.txt", std::ios::app) << name << " serial " << hostPath << "\n";
}

void SpineEnvironment::InstallStatusPlugin(uint32_t updated)
{
    plat::RegKey root;
    ASSERT_EQ(root.Create(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\CHome\\TalvikHome"), plat::ERROR_SUCCESS);
    ASSERT_EQ(root.SetDword("Updated", updated), plat::ERROR_SUCCESS);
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

} // namespace spinetest
