#pragma once
// What the communication manager needs of the endpoint of one configured port: the current
// settings of the port, the opening and closing of its port object, and the port's reader (its
// interface manager).
#include "Host/OLIXSvc/comms/CommPortSettings.h"
#include "Host/OLIXSvc/comms/InterfaceManager.h"

#include <memory>

class CPort;

class CCommEndpoint {
public:
    virtual ~CCommEndpoint() = default;

    // Closes the port object if any, then makes and opens a new one from the current settings.
    virtual bool Open() = 0;
    // Detaches the reader, closes and deletes the port object; true when there was none.
    virtual bool Close() = 0;
    // The open port object, or null.
    virtual CPort* GetPort() = 0;
    // Applies the current serial settings to an open Serial port at once.
    virtual bool Reconfigure() = 0;
    // Gives the serial port's own read thread the highest priority (the module port).
    virtual void RaiseReadPriority() = 0;

    // The port's reader.
    virtual CInterfaceManager& Reader() = 0;
    // The settings the port is opened with, and its current protocols.
    virtual PortEntry& Current() = 0;
};

// Makes the endpoint of one port (the platform's port classes; tests give their own).
using CommEndpointFactory = std::unique_ptr<CCommEndpoint> (*)();
