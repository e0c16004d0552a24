/*
 * Builds a serial line with the virtual module on its far end, then registers the line under the
 * port's device name.
 */
#include "Devices/ModulePort.h"

namespace devices {

std::unique_ptr<VirtualModulePort> VirtualModulePort::Install(ModuleScenario scenario, const std::string& deviceName)
{
    std::unique_ptr<VirtualModulePort> port(new VirtualModulePort(VirtualSerialLine::Create(), std::move(scenario)));
    // Registration comes after construction, so the module is already on the far end when the name
    // becomes visible.
    port->m_line->RegisterAs(deviceName);
    return port;
}

VirtualModulePort::VirtualModulePort(std::shared_ptr<VirtualSerialLine> line, ModuleScenario scenario)
    : m_line(std::move(line)), m_module(std::make_unique<VirtualModule>(m_line->FarEnd(), std::move(scenario)))
{
}

VirtualModulePort::~VirtualModulePort()
{
    m_module.reset(); // stops the player before the line goes
}

} // namespace devices
