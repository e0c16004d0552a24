/*
 * Registers the module port's virtual device and chooses the scenario each opened module plays.
 * Every opening builds an OpenedSkyModule: its VirtualModule runs on the far end of the line,
 * starts at once, and follows the power line through a watch that is dropped again when it is
 * destroyed.
 */
#include "Devices/SkyModuleDevice.h"

#include "Devices/DeviceRecordFile.h"
#include "Devices/PortEndDevice.h"
#include "Devices/VirtualGnssLines.h"
#include "Devices/VirtualModule.h"
#include "Platform/Device.h"

#include <filesystem>

namespace devices {

SkyScenario SkyModuleDevice::ScenarioOfDataRoot()
{
    const std::filesystem::path file = RecordFilePath(SkyModuleDevice::kScenarioFile);
    // The error code is swallowed, so both an absent file and a path that cannot be checked fall
    // back to the built-in sky.
    std::error_code ignored;
    if (file.empty() || !std::filesystem::exists(file, ignored))
        return SkyScenario::BuiltIn();
    std::string error;
    if (std::optional<SkyScenario> scenario = SkyScenario::FromFile(file, &error))
        return *scenario;
    // Each failed load appends one line, and the result of the append is ignored.
    error += '\n';
    (void)AppendRecord(SkyModuleDevice::kErrorFile, error.data(), error.size());
    return SkyScenario::BuiltIn();
}

namespace {

// What the opener holds: the port end of a line with a running module on its far end.
class OpenedSkyModule : public PortEndDevice {
public:
    OpenedSkyModule()
        : m_module(std::make_unique<VirtualModule>(FarEnd(), SkyModuleDevice::ScenarioOfDataRoot()))
    {
        m_module->Start();
        m_ticket = VirtualGnssLines::WatchPower([module = m_module.get()](bool on) { module->SetPowered(on); });
    }
    // The watch is withdrawn here, before m_module is destroyed, because its callback holds a bare
    // pointer to the module.
    ~OpenedSkyModule() override { VirtualGnssLines::UnwatchPower(m_ticket); }

private:
    std::unique_ptr<VirtualModule> m_module;
    uint64_t m_ticket = 0;
};

} // namespace

void SkyModuleDevice::Register(const std::string& deviceName)
{
    plat::RegisterVirtualDevice(deviceName, [](const std::string&) { return std::make_unique<OpenedSkyModule>(); });
}

} // namespace devices
