/*
 * Makes, opens and closes the one port object that a configured port's type asks for, and sends
 * packets through the port's reader when it is attached, else straight to the port. Open always
 * closes first, so an endpoint holds at most one port object. m_serial points into m_port only
 * while that object is a serial port, and Reconfigure and RaiseReadPriority rely on that.
 */
#include "Host/OLIXSvc/comms/CommPort.h"

#include "Host/OLIXSvc/comms/FilePort.h"
#include "Host/OLIXSvc/comms/InterfaceManager.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/comms/SerialHandler.h"
#include "Host/OLIXSvc/comms/VQMPort.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/LastError.h"
#include "Platform/Thread.h"

namespace {

// The board channel of a GPSer2 port follows from its port number: 2..5 give channels 1..4.
int32_t BoardChannelOf(uint32_t portNumber)
{
    // For example, port number 3 gives channel 2, and any number outside 2..5 gives 0.
    return portNumber >= 2 && portNumber <= 5 ? static_cast<int32_t>(portNumber - 1) : 0;
}

} // namespace

CCommPort::~CCommPort()
{
    Close();
}

std::unique_ptr<CCommEndpoint> CCommPort::Make()
{
    return std::make_unique<CCommPort>();
}

std::unique_ptr<CPort> CCommPort::MakePort()
{
    // An unknown type logs an error and yields null, so Open reports false.
    switch (m_settings.portType) {
    case ePortTypeSerial: {
        auto serial = std::make_unique<CSerialHandler>();
        if (serial->Open(static_cast<uint8_t>(m_settings.portNumber), BaudRateOf(m_settings.baudIndex),
                         DataBitsOf(m_settings.dataBitsIndex), ParityCodeOf(m_settings.parityIndex),
                         StopBitsCodeOf(m_settings.stopBitsIndex), m_settings.devicePrefix)) {
            // This is set before ownership moves out; the raw pointer stays valid for as long as
            // m_port holds the object.
            m_serial = serial.get();
            return serial;
        }
        CReporter::LogInfo("Port Open failed (%d)", static_cast<int>(plat::GetLastError()));
        return nullptr;
    }
    case ePortTypeGPSer2: {
        auto channel = std::make_unique<CVQMPort>();
        // On a failed open the channel object is destroyed here and null is returned.
        return channel->Open(BoardChannelOf(m_settings.portNumber)) ? std::move(channel) : nullptr;
    }
    case ePortTypeFile: {
        auto file = std::make_unique<CFilePort>();
        if (file->Open(m_settings.devicePrefix))
            return file;
        CReporter::LogInfo("File Open failed (%d)", static_cast<int>(plat::GetLastError()));
        return nullptr;
    }
    default:
        CReporter::LogError("Invalid port type (%d) assigned to port %d", static_cast<int>(m_settings.portType),
                            static_cast<int>(m_settings.portNumber));
        return nullptr;
    }
}

bool CCommPort::Open()
{
    // After a failed open the endpoint is left closed, with no port object.
    Close();
    std::unique_ptr<CPort> port = MakePort();
    const bool opened = port != nullptr;
    if (opened) {
        m_port = std::move(port);
        // A reader still attached is detached, so it must be attached again to the new port before
        // it reads from it.
        if (m_reader.IsAttached())
            m_reader.DetachPort();
    }
    CReporter::LogInfo("Port Open %s%d: Result %s", m_settings.devicePrefix, static_cast<int>(m_settings.portNumber),
                       opened ? "true" : "false");
    return opened;
}

bool CCommPort::Close()
{
    if (!m_port)
        return true;
    // The reader stops using the port before the port object is closed and deleted.
    m_reader.DetachPort();
    const bool closed = m_port->Close();
    m_port.reset();
    // Cleared together with m_port, so Reconfigure and RaiseReadPriority see no serial port.
    m_serial = nullptr;
    CReporter::LogInfo("Port Close %s%d: Result %s", m_settings.devicePrefix, static_cast<int>(m_settings.portNumber),
                       closed ? "true" : "false");
    return closed;
}

bool CCommPort::SendPacket(OLIXPacketOut* packet)
{
    if (m_reader.IsAttached())
        return m_reader.SendPacket(packet);
    // With no port object nothing is written and the result is false, but the reference is still
    // released.
    bool written = m_port && m_port->Write(packet->GetData(), packet->GetLength());
    packet->References().Release();
    return written;
}

bool CCommPort::Reconfigure()
{
    // Returns false when there is no open serial port. File ports and board channels cannot be
    // reconfigured here.
    return m_serial && m_serial->Configure(BaudRateOf(m_settings.baudIndex), DataBitsOf(m_settings.dataBitsIndex),
                                           ParityCodeOf(m_settings.parityIndex), StopBitsCodeOf(m_settings.stopBitsIndex));
}

void CCommPort::RaiseReadPriority()
{
    // For non-serial or closed ports this does nothing, and the result of the priority change is
    // ignored.
    if (m_serial)
        (void)m_serial->SetReadThreadPriority(plat::THREAD_PRIORITY_TIME_CRITICAL);
}
