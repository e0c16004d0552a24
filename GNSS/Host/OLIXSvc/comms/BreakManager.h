#pragma once
// Break mode: a client on a serial port sends a line break to take the port over whatever protocol
// it speaks. The port is saved and switched to 9600 8N1 with the break-line protocol, answered with
// the port status text, and then has 5.0 s to send a command line that switches it to another
// protocol or speed; otherwise it goes back to what it was. The same status text answers a ZEMP
// version query (0x1F) as ZEMP report 0x4501. Everything runs in the receiver control's thread.
#include "Host/OLIXSvc/comms/CommPortSettings.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CBreakPacket;
class CCommInterface;
class CHostManager;
class CZEMPPacket;

// What the status text tells of the receiver, as the receiver control knows it.
struct PortStatusFacts {
    uint32_t serviceMajor = 0, serviceMinor = 0;
    uint32_t serviceMonth = 0, serviceDay = 0, serviceYear = 0;
    uint32_t platformVersion = 0; // the module's; 0 until its platform packet came
    uint32_t firmwareMonth = 0, firmwareDay = 0, firmwareYear = 0;
    uint32_t productCode = 0;
    std::string serial;
};

class CBreakManager {
public:
    static constexpr uint32_t kReplyPackets = 5;
    static constexpr double kTimeoutSeconds = 5.0;

    // `monitorLine` is the command line (without its line end) that opens monitor mode; no line
    // that begins with it is logged (StartsWithMonitorLine).
    CBreakManager(CCommInterface& comm, CHostManager& host, std::string monitorLine);

    // Every break packet: a line break starts break mode, a line on a port in break mode is a command.
    void EnterBreakMode(const CBreakPacket& packet, const PortStatusFacts& facts);
    // Every ZEMP request; answers the version query 0x1F on a normal port.
    void ReplyPortStatus(CZEMPPacket& request, const PortStatusFacts& facts);
    // When the receive wait timed out and for every module packet.
    void CheckTimeout();

    bool InBreakMode(uint32_t port) const { return port < m_entries.size() && m_entries[port].breakStart.has_value(); }

private:
    struct PortEntry {
        CommPortSettings settings;
        uint32_t inputProtocol = 0;
        uint32_t outputProtocol = 0;
        std::optional<double> breakStart; // seconds of the time base; none when not in break mode
    };

    void HandleBreakCommand(const CBreakPacket& packet, const PortStatusFacts& facts);
    void RestorePort(uint32_t port);
    // The port's settings and protocols as they are now.
    PortEntry CurrentOf(uint32_t port);
    void SendReply(const char* text);
    OLIXPacketOut* BuildPortStatusReply(uint32_t port, const PortEntry& entry, const PortStatusFacts& facts, bool wrapped);
    std::string PortStatusText(uint32_t port, const PortEntry& entry, const PortStatusFacts& facts) const;
    OLIXPacketOut* TakeReplyPacket();

    CCommInterface& m_comm;
    CHostManager& m_host;
    std::string m_monitorLine;
    std::array<OLIXPacketOut, kReplyPackets> m_replies;
    uint8_t m_breakActive = 0;
    std::vector<PortEntry> m_entries;
};
