#pragma once
// The endpoint of one configured port: it makes the port object that the port's type asks for (a
// serial port, a board channel or a file port), opens and closes it, and owns the port's reader (its
// interface manager). The communication manager writes the settings before each open and drives the
// endpoint from one thread at a time.
#include "Host/OLIXSvc/comms/CommEndpoint.h"
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/comms/PortEntry.h"

#include <memory>

class CSerialHandler;
class OLIXPacketOut;

class CCommPort : public CCommEndpoint {
public:
    CCommPort() = default;
    ~CCommPort() override;
    CCommPort(const CCommPort&) = delete;
    CCommPort& operator=(const CCommPort&) = delete;

    // The communication manager's endpoint factory.
    static std::unique_ptr<CCommEndpoint> Make();

    // Closes the port object if any, then makes and opens a new one from the current settings.
    bool Open() override;
    // Detaches the reader, closes and deletes the port object; true (and no log line) when there
    // was none.
    bool Close() override;
    CPort* GetPort() override { return m_port.get(); }
    // Applies the current serial settings to an open Serial port at once.
    bool Reconfigure() override;
    // Gives a serial port's own read thread the highest priority (the module port).
    void RaiseReadPriority() override;
    CInterfaceManager& Reader() override { return m_reader; }
    // The settings the port is opened with; defaults: 115200 8N1, no type, prefix "COM".
    PortEntry& Current() override { return m_settings; }

    // Through the attached reader, else straight to the port; one reference of the packet is
    // released either way and the bytes are written before the call returns.
    bool SendPacket(OLIXPacketOut* packet);

private:
    std::unique_ptr<CPort> MakePort();

    PortEntry m_settings{0, 11, 3, 0, 0, 0, 0, 0, 0, 0, "COM", 0};
    std::unique_ptr<CPort> m_port;
    CSerialHandler* m_serial = nullptr; // m_port, when it is a serial port
    CInterfaceManager m_reader;
};
