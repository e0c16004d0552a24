#pragma once
// The endpoint of a configured port on the platform's port classes (serial line, board channel,
// file port), with the port's interface manager as its reader.
#include "Host/OLIXSvc/comms/CommEndpoint.h"
#include "Host/OLIXSvc/comms/CommPort.h"

#include <memory>

class CCommPortEndpoint : public CCommEndpoint {
public:
    CCommPortEndpoint();
    static std::unique_ptr<CCommEndpoint> Make();

    bool Open() override { return m_port.Open(); }
    bool Close() override { return m_port.Close(); }
    CPort* GetPort() override { return m_port.GetPort(); }
    bool Reconfigure() override { return m_port.Reconfigure(); }
    void RaiseReadPriority() override { (void)m_port.RaiseReadPriority(); }
    CInterfaceManager& Reader() override { return *m_reader; }
    PortEntry& Current() override { return m_port.settings; }

private:
    explicit CCommPortEndpoint(std::unique_ptr<CInterfaceManager> reader);

    CInterfaceManager* m_reader; // owned by the port endpoint
    CCommPort m_port;
};
