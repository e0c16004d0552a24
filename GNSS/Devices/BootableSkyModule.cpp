#include "Devices/BootableSkyModule.h"

#include "Devices/FixFrameMarks.h"
#include "Devices/SkyModuleDevice.h"
#include "Devices/VirtualModule.h"

namespace devices {

void BootableSkyModule::Register(const std::string& deviceName)
{
    // Lives as long as the process: its line and its lines' observer are process-wide too.
    VirtualModuleBoot* module = VirtualModuleBoot::Install(deviceName).release();
    module->SetApplication(SkyApplication());
}

VirtualModuleBoot::Application BootableSkyModule::SkyApplication()
{
    return [](plat::Device& line, uint32_t version) {
        auto application = std::make_shared<VirtualModule>(line, SkyModuleDevice::ScenarioOfDataRoot());
        application->SetFirmwareVersion(version);
        FixFrameMarks::Watch(*application);
        application->Start();
        application->SetPowered(true);
        return std::shared_ptr<void>(application);
    };
}

} // namespace devices
