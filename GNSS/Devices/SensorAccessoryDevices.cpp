#include "Devices/SensorAccessoryDevices.h"

#include "Devices/VirtualRangefinder.h"
#include "Devices/VirtualSensorBoard.h"
#include "Devices/VirtualSerialLine.h"
#include "Devices/VirtualUsbHostController.h"
#include "Platform/Device.h"

#include <functional>

namespace devices {

namespace {

// What the opener holds: the port end of a line with a running device on its far end.
class OpenedOnLine : public plat::Device {
public:
    using Maker = std::function<std::unique_ptr<FramedDevice>(plat::Device& farEnd)>;

    explicit OpenedOnLine(const Maker& make)
        : m_line(VirtualSerialLine::Create()), m_port(m_line->OpenPortEnd()), m_device(make(m_line->FarEnd()))
    {
        m_device->Start();
    }
    ~OpenedOnLine() override { m_device.reset(); } // stops it before its line goes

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
    std::unique_ptr<FramedDevice> m_device;
};

void RegisterOnLine(const char* name, OpenedOnLine::Maker make)
{
    plat::RegisterVirtualDevice(name, [make](const std::string&) { return std::make_unique<OpenedOnLine>(make); });
}

} // namespace

const std::vector<uint32_t>& SensorAccessoryDevices::BuiltInRanges()
{
    static const std::vector<uint32_t> ranges{1520, 1525, VirtualRangefinder::kNoMeasurement, 23417, 980};
    return ranges;
}

void SensorAccessoryDevices::Register()
{
    RegisterOnLine("IUA4:", [](plat::Device& farEnd) {
        return std::make_unique<VirtualSensorBoard>(farEnd, SensorMotionScenario{});
    });
    RegisterOnLine("MME1:", [](plat::Device& farEnd) {
        return std::make_unique<VirtualRangefinder>(farEnd, BuiltInRanges());
    });
    VirtualUsbHostController::Register();
}

} // namespace devices
