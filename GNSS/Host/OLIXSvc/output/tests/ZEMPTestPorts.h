#pragma once
// Client ports as the ZEMP handler sees them: each has an output protocol, and a port whose output
// protocol is ZEMP keeps a copy of every frame it is sent. Every port notes the class of each send
// (addressed, shared copy or answer), since a port's room for its output depends on it. Every send
// gives up one reference, as the communication manager does.
#include "support/SilentComm.h"
#include "Host/OLIXSvc/comms/CommPortSettings.h"
#include "Host/OLIXSvc/comms/OutputClass.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/PacketKind.h"

#include <cstdlib>
#include <string>
#include <vector>

class ZEMPTestPorts : public olixtest::SilentComm {
public:
    using Bytes = std::vector<uint8_t>;

    explicit ZEMPTestPorts(uint32_t count, uint32_t outputProtocol = eProtocolZEMP)
        : m_protocols(count, outputProtocol), m_sent(count), m_classes(count)
    {
        m_portCount = count;
    }

    void SetProtocol(uint32_t port, uint32_t protocol) { m_protocols[port] = protocol; }
    const std::vector<Bytes>& Sent(uint32_t port) const { return m_sent[port]; }
    size_t SendCalls() const { return m_sendCalls; }
    // Sends of a packet that nobody held any more: another taker could be writing into it.
    size_t UnheldSends() const { return m_unheldSends; }
    void Forget()
    {
        for (auto& frames : m_sent)
            frames.clear();
        for (auto& classes : m_classes)
            classes.clear();
        m_sendCalls = 0;
    }

    // The class of every send to a port since the last Forget, in order, whatever its protocol:
    // 'a' an answer, 's' a shared copy, 'd' other addressed output.
    const std::string& Classes(uint32_t port) const { return m_classes.at(port); }
    void SendSharedCopy(OLIXPacketOut* packet, uint32_t port) override { Take(packet, port, OutputClass::Shared); }
    void SendAnswer(OLIXPacketOut* packet, uint32_t port) override { Take(packet, port, OutputClass::Answer); }
    void SendPacket(OLIXPacketOut* packet, uint32_t port) override { Take(packet, port, OutputClass::Addressed); }
    uint32_t GetOutputProtocol(uint32_t port) override { return m_protocols.at(port); }
    bool IsValidPort(uint32_t port) override { return port < m_protocols.size(); }
    // Every port reads Detect and has the default serial settings, numbered as its index, unless
    // the settings are made to fail.
    uint32_t GetInputProtocol(uint32_t) override { return eProtocolDetect; }
    bool GetPortSettings(uint32_t port, CommPortSettings& settings) override
    {
        settings.portNumber = port;
        return !settingsFail;
    }
    bool settingsFail = false;

private:
    void Take(OLIXPacketOut* packet, uint32_t port, OutputClass output)
    {
        ++m_sendCalls;
        if (packet->References().Count() < 1)
            ++m_unheldSends;
        if (port < m_protocols.size()) {
            m_classes[port] += output == OutputClass::Answer ? 'a' : output == OutputClass::Shared ? 's' : 'd';
            if (m_protocols[port] == eProtocolZEMP && packet->GetKind() == eKindZEMP)
                m_sent[port].emplace_back(packet->GetData(), packet->GetData() + packet->GetLength());
        }
        packet->References().Release();
    }

    std::vector<uint32_t> m_protocols;
    std::vector<std::vector<Bytes>> m_sent;
    std::vector<std::string> m_classes;
    size_t m_sendCalls = 0;
    size_t m_unheldSends = 0;
};
