/*
 * Registers the sensor board and rangefinder names so that each opening builds a fresh serial line
 * with a started device on its far end, then registers the USB host controller. OpenedOnLine holds
 * the port end through its base and owns the device built on the far end.
 */
#include "Devices/SensorAccessoryDevices.h"

#include "Devices/PortEndDevice.h"
#include "Devices/VirtualRangefinder.h"
#include "Devices/VirtualSensorBoard.h"
#include "Devices/VirtualUsbHostController.h"
#include "Platform/Device.h"

#include <functional>

namespace devices {

namespace {

// What the opener holds: the port end of a line with a running device on its far end.
class OpenedOnLine : public PortEndDevice {
public:
    using Maker = std::function<std::unique_ptr<FramedDevice>(plat::Device& farEnd)>;

    // The base constructor has already made the line, so FarEnd() is valid when make runs; the
    // device starts only once it is built.
    explicit OpenedOnLine(const Maker& make) : m_device(make(FarEnd())) { m_device->Start(); }

private:
    std::unique_ptr<FramedDevice> m_device;
};

void RegisterOnLine(const char* name, OpenedOnLine::Maker make)
{
    // The maker is copied into the factory; the opened name is not used.
    plat::RegisterVirtualDevice(name, [make](const std::string&) { return std::make_unique<OpenedOnLine>(make); });
}

} // namespace

const std::vector<uint32_t>& SensorAccessoryDevices::BuiltInRanges()
{
    // Built on the first call and shared by every rangefinder made afterwards.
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
