#pragma once
// The port operations the service spine needs around a run of the module: close the client ports,
// open and close the module port, and set the communication mode (0 off, 1 host, 2 passthrough).
// The communication manager provides them; results are 1 for success and 0 for failure.
#include <cstdint>

class CModulePorts {
public:
    virtual ~CModulePorts() = default;
    virtual uint32_t CloseClientPorts() = 0;
    virtual uint32_t OpenOLIXPort() = 0;
    virtual uint32_t CloseOLIXPort() = 0;
    virtual void SetMode(uint32_t mode, uint32_t reserved) = 0;
};
