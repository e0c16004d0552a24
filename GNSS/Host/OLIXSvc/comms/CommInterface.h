#pragma once
// The communication manager as the other subsystems hold it: receiving packets, posting packets,
// sending out-packets to ports and reading or changing the ports' settings. It keeps the indices of
// the ports with fixed roles; kNoPort (65535) means no such port.
#include "Host/OLIXSvc/comms/CommPortSettings.h"
#include "Host/OLIXSvc/comms/PortRates.h"

#include <cstddef>
#include <cstdint>

class CPacket;
class CPacketManager;
class CPort;
class OLIXPacketOut;

class CCommInterface {
public:
    static constexpr uint32_t kAllPorts = 255;

    virtual ~CCommInterface() = default;

    // The oldest received packet, waiting up to `waitMs`; the caller owns its reference.
    virtual bool GetPacket(CPacket*& packet, uint32_t waitMs) = 0;
    virtual bool AddPacket(CPacket* packet) = 0;
    // Writes the out-packet to the port (kAllPorts: every port) whose output protocol matches its
    // kind; consumes one reference in every case. To one port it is addressed output; to every port,
    // shared copies.
    virtual void SendPacket(OLIXPacketOut* packet, uint32_t port) = 0;
    // The same as a shared copy: a copy of a report every port gets, for a port that did not ask
    // for it. Such copies are dropped first when the port's output is nearly full.
    virtual void SendSharedCopy(OLIXPacketOut* packet, uint32_t port) { SendPacket(packet, port); }
    // The same as an answer to the port's own request, which the port holds for its client rather
    // than drop while its output is full.
    virtual void SendAnswer(OLIXPacketOut* packet, uint32_t port) { SendPacket(packet, port); }
    virtual bool SavePortOptions() = 0;
    virtual bool LoadPortOptions() = 0;
    virtual bool GetPortSettings(uint32_t port, CommPortSettings& settings) = 0;
    virtual bool SetPortSettings(uint32_t port, const CommPortSettings& settings) = 0;
    virtual uint32_t GetPortType(uint32_t port) = 0;
    virtual uint32_t GetInputProtocol(uint32_t port) = 0;
    virtual uint32_t GetOutputProtocol(uint32_t port) = 0;
    virtual bool SetInputProtocol(uint32_t port, uint32_t protocol) = 0;
    virtual bool SetOutputProtocol(uint32_t port, uint32_t protocol) = 0;
    virtual bool GetPortFlag20(uint32_t port) = 0;
    virtual bool GetPortFlag40(uint32_t port) = 0;
    virtual bool IsValidPort(uint32_t port) = 0;
    virtual bool GetPortFlag200(uint32_t port) = 0;
    virtual void SaveTemporarySettings(uint32_t port, const CommPortSettings& settings, uint32_t inputProtocol,
        uint32_t outputProtocol) = 0;
    virtual bool HasTemporarySettings(uint32_t port) = 0;
    virtual bool RestoreTemporarySettings(uint32_t port) = 0;
    virtual CPacketManager& GetPacketManager() = 0;
    virtual PortStatistics GetPortStatistics(uint32_t port) = 0;
    virtual CPort* GetAuxPort() = 0;

    uint32_t GetPortCount() const { return m_portCount; }
    uint32_t GetModulePortIndex() const { return m_modulePort; }
    uint32_t GetPortIndex80() const { return m_port80; }
    uint32_t GetPortIndex5() const { return m_port5; }
    uint32_t GetPortIndex2() const { return m_partnerPort; }
    uint32_t GetBootPortIndex() const { return m_bootPort; }

    virtual bool ClosePort(uint32_t port) = 0;
    virtual bool OpenPort(uint32_t port) = 0;
    // "%s%d:" from the configured prefix and port number; false for an invalid port or a size below 4.
    virtual bool GetDeviceName(uint32_t port, char* buffer, size_t size) = 0;
    virtual void ResetParser(uint32_t port) = 0;
    // Drops the output queued for the port and ends the write under way.
    virtual void DropQueuedOutput(uint32_t port) = 0;
    virtual void SetPortQuiet(uint32_t port, bool quiet) = 0;
    virtual bool GetPortQuiet(uint32_t port) = 0;

protected:
    uint32_t m_modulePort = kNoPort;
    uint32_t m_bootPort = kNoPort;
    uint32_t m_port80 = kNoPort;
    uint32_t m_partnerPort = kNoPort;
    uint32_t m_port5 = kNoPort; // nothing assigns it
    uint32_t m_mirrorPort = kNoPort;
    uint32_t m_portCount = kNoPort;
};
