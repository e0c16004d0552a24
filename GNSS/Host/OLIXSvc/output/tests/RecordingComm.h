#pragma once
// The communication manager as the output handlers see it: a number of ports with an output
// protocol and configuration flag 0x200 each; every out-packet handed to a port whose protocol
// matches its kind is recorded as that port's bytes, and its reference is given back, as the real
// manager does.
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "support/SilentComm.h"

#include <string>
#include <vector>

class RecordingComm : public olixtest::SilentComm {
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

private:
    std::vector<uint32_t> m_protocols;
    std::vector<bool> m_flag200;
    std::vector<std::string> m_sent;
};
