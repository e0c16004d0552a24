// libOLIXSvc.so is assembled from the subsystem libraries, which define its exported entry points.
// The handheld's drivers that the library talks to are, on this platform, virtual devices of the
// process that loads it; the library makes them known as it is attached.
#include "Devices/BoardDriver.h"
#include "Devices/BootableSkyModule.h"
#include "Devices/SensorAccessoryDevices.h"
#include "Devices/TableSerialLines.h"
#include "Devices/VirtualGnssLines.h"
#include "Devices/VirtualLed.h"

namespace {

__attribute__((constructor)) void RegisterHandheldDrivers()
{
    devices::VirtualLed::Register();
    devices::VirtualGnssLines::Register();
    devices::BoardDriver::Register();
    devices::BootableSkyModule::Register();
    devices::SensorAccessoryDevices::Register();
    devices::TableSerialLines::Register();
}

} // namespace
