#pragma once
// The communication manager as the output handlers see it: a number of ports with an output
// protocol and configuration flag 0x200 each; every out-packet handed to a port whose protocol
// matches its kind is recorded as that port's bytes, and its reference is given back, as the real
// manager does.
#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <cstdlib>
#include <string>
#include <vector>

class RecordingComm : public CCommInterface {
public:
    explicit RecordingComm(uint32_t ports = 8) : m_protocols(ports, eProtocolNone), m_flag200(ports, false), m_sent(ports)
    {
        m_portCount = ports;
    }

    void SetOutput(uint32_t port, uint32_t protocol) { m_protocols[port] = protocol; }
    void SetFlag200(uint32_t port) { m_flag200[port] = true; }
    // The bytes written to a port so far, as text.
    const std::string& Sent(uint32_t port) const { return m_sent[port]; }
    void ClearSent()
    {
        for (auto& sent : m_sent)
            sent.clear();
    }

    void SendPacket(OLIXPacketOut* packet, uint32_t port) override
    {
        for (uint32_t p = 0; p < m_protocols.size(); ++p)
            if ((p == port || port == kAllPorts) && m_protocols[p] == packet->GetKind())
                m_sent[p].append(reinterpret_cast<const char*>(packet->GetData()), packet->GetLength());
        packet->References().Release();
    }
    uint32_t GetOutputProtocol(uint32_t port) override { return port < m_protocols.size() ? m_protocols[port] : 0; }
    bool GetPortFlag200(uint32_t port) override { return port < m_flag200.size() && m_flag200[port]; }
    bool IsValidPort(uint32_t port) override { return port < m_protocols.size(); }

    bool GetPacket(CPacket*&, uint32_t) override { return false; }
    bool AddPacket(CPacket*) override { return false; }
    bool SavePortOptions() override { return false; }
    bool LoadPortOptions() override { return false; }
    bool GetPortSettings(uint32_t, CommPortSettings&) override { return false; }
    bool SetPortSettings(uint32_t, const CommPortSettings&) override { return false; }
    uint32_t GetPortType(uint32_t) override { return 0; }
    uint32_t GetInputProtocol(uint32_t) override { return 0; }
    bool SetInputProtocol(uint32_t, uint32_t) override { return false; }
    bool SetOutputProtocol(uint32_t, uint32_t) override { return false; }
    bool GetPortFlag20(uint32_t) override { return false; }
    bool GetPortFlag40(uint32_t) override { return false; }
    void SaveTemporarySettings(uint32_t, const CommPortSettings&, uint32_t, uint32_t) override {}
    bool HasTemporarySettings(uint32_t) override { return false; }
    bool RestoreTemporarySettings(uint32_t) override { return false; }
    CPacketManager& GetPacketManager() override { std::abort(); }
    PortStatistics GetPortStatistics(uint32_t) override { return {}; }
    CPort* GetAuxPort() override { return nullptr; }
    bool ClosePort(uint32_t) override { return false; }
    bool OpenPort(uint32_t) override { return false; }
    bool GetDeviceName(uint32_t, char*, size_t) override { return false; }
    void ResetParser(uint32_t) override {}
    void SetPortQuiet(uint32_t, bool) override {}
    bool GetPortQuiet(uint32_t) override { return false; }

private:
    std::vector<uint32_t> m_protocols;
    std::vector<bool> m_flag200;
    std::vector<std::string> m_sent;
};
