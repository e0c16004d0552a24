#include "Devices/SkyModuleDevice.h"

#include "Devices/DeviceRecordFile.h"
#include "Devices/VirtualGnssLines.h"
#include "Devices/VirtualModule.h"
#include "Devices/VirtualSerialLine.h"
#include "Platform/Device.h"

#include <filesystem>

namespace devices {

SkyScenario SkyModuleDevice::ScenarioOfDataRoot()
{
    const std::filesystem::path file = RecordFilePath(SkyModuleDevice::kScenarioFile);
    std::error_code ignored;
    if (file.empty() || !std::filesystem::exists(file, ignored))
        return SkyScenario::BuiltIn();
    std::string error;
    if (std::optional<SkyScenario> scenario = SkyScenario::FromFile(file, &error))
        return *scenario;
    error += '\n';
    (void)AppendRecord(SkyModuleDevice::kErrorFile, error.data(), error.size());
    return SkyScenario::BuiltIn();
}

namespace {

// What the opener holds: the port end of a line with a running module on its far end.
class OpenedSkyModule : public plat::Device {
public:
    OpenedSkyModule()
        : m_line(VirtualSerialLine::Create()), m_port(m_line->OpenPortEnd()),
          m_module(std::make_unique<VirtualModule>(m_line->FarEnd(), SkyModuleDevice::ScenarioOfDataRoot()))
    {
        m_module->Start();
        m_ticket = VirtualGnssLines::WatchPower([module = m_module.get()](bool on) { module->SetPowered(on); });
    }
    ~OpenedSkyModule() override
    {
        VirtualGnssLines::UnwatchPower(m_ticket);
        m_module.reset(); // stops it before its line goes
    }

    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override
    {
        return m_port->IoControl(code, in, inSize, out, outSize, returned);
    }
    int32_t Read(void* buffer, uint32_t size) override { return m_port->Read(buffer, size); }
    int32_t Write(const void* data, uint32_t size) override { return m_port->Write(data, size); }

private:
    std::shared_ptr<VirtualSerialLine> m_line;
    std::unique_ptr<plat::Device> m_port;
    std::unique_ptr<VirtualModule> m_module;
    uint64_t m_ticket = 0;
};

} // namespace

void SkyModuleDevice::Register(const std::string& deviceName)
{
    plat::RegisterVirtualDevice(deviceName, [](const std::string&) { return std::make_unique<OpenedSkyModule>(); });
}

} // namespace devices
