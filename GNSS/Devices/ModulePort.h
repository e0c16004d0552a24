#pragma once
// The virtual module on the module port: a serial line registered under the module port's device
// name ("IUA2:" by default), with the virtual module on its far end. The service opens the device
// name as it would a real module's port and never sees the module itself.
#include "Devices/VirtualModule.h"
#include "Devices/VirtualSerialLine.h"

#include <memory>
#include <string>

namespace devices {

class VirtualModulePort {
public:
    static std::unique_ptr<VirtualModulePort> Install(ModuleScenario scenario, const std::string& deviceName = "IUA2:");
    ~VirtualModulePort();
    VirtualModulePort(const VirtualModulePort&) = delete;
    VirtualModulePort& operator=(const VirtualModulePort&) = delete;

    VirtualModule& Module() { return *m_module; }
    VirtualSerialLine& Line() { return *m_line; }

private:
    VirtualModulePort(std::shared_ptr<VirtualSerialLine> line, ModuleScenario scenario);

    std::shared_ptr<VirtualSerialLine> m_line;
    std::unique_ptr<VirtualModule> m_module;
};

} // namespace devices
