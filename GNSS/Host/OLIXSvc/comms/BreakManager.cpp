/*
 * Runs break mode on the comm ports. A first break packet on a port saves its settings and
 * protocols, puts the port on 9600 baud with the break protocol and answers with a framed
 * port-status text. Further break packets are text commands that set ZEMP at a speed, monitor mode
 * or Bluetooth test, or leave break mode, mostly through RestorePort, and CheckTimeout restores
 * ports left in break mode too long. ReplyPortStatus answers ZEMP version queries with the same
 * text, and every reply is taken from the m_replies pool.
 */
#include "Host/OLIXSvc/comms/BreakManager.h"

#include "Host/OLIXSvc/comms/BreakMonitorSetting.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/PortEntry.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/wire/TextPacket.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t kDataBits8 = 3;
constexpr uint32_t kVersionQuery = 0x1F;
constexpr uint32_t kStatusReportId = 0x4501;
constexpr uint8_t kFrameStart = 0x02, kFrameEnd = 0x03, kFrameType = 0x6E;
// The pause after a reply, before RestorePort changes the port, gives the reply time to leave at
// the break settings.
constexpr auto kReplyPause = std::chrono::milliseconds(500);

enum class Command { eFlashMonitor, eStandardSpeed, eHighSpeed, eMaxSpeed, eMonitor, eBluetoothTest, eExit, eUnknown };

// Gives short protocol tags for the status text: ZEMP shows as ZEMPv2 when the extended ZEMP
// option is set, and unknown values show as NONE.
const char* ProtocolName(uint32_t protocol)
{
    switch (protocol) {
    case eProtocolOLIX: return "OLIX";
    case eProtocolZEMP: return CConfigManager::GetInstance()->m_CommZEMPExtended.Value() ? "ZEMPv2" : "ZEMP";
    case eProtocolNMEA: return "NMEA";
    case eProtocolRTCM: return "RTCM";
    case eProtocolZARK: return "ZARK";
    case eProtocolDCOL: return "DCOL";
    case eProtocolCMR: return "CMR";
    case eProtocolMonitor: return "MON";
    case eProtocolBreak: return "BREK";
    case eProtocolRaw: return "RAW";
    case eProtocolAscii: return "ASCI";
    default: return "NONE";
    }
}

// Stop bits 1 or 2; parity letters of index 0 to 4 ("?" beyond).
uint32_t StopBitsOf(uint32_t index) { return index == 0 ? 1 : 2; }
char ParityLetterOf(uint32_t index) { return index < 5 ? "NOEMS"[index] : '?'; }

double Now() { return CTimeBase::GetInstance()->GetElapsedSeconds(); }

} // namespace

CBreakManager::CBreakManager(CCommInterface& comm, CHostManager& host, std::string monitorLine)
    : m_comm(comm), m_host(host), m_monitorLine(std::move(monitorLine)), m_entries(comm.GetPortCount())
{
    for (OLIXPacketOut& reply : m_replies) {
        reply.SetKind(eKindBreak);
        reply.SetDestination(OLIXPacketOut::kModulePort);
        reply.Writer().SetEscapeByte(CByteWriter::kNoEscape);
    }
}

void CBreakManager::EnterBreakMode(const CBreakPacket& packet, const PortStatusFacts& facts)
{
    const uint32_t port = packet.GetSourcePort();
    // Ports past the table are ignored, and a port already in break mode hands the packet on as a
    // command.
    if (port >= m_entries.size())
        return;
    PortEntry& entry = m_entries[port];
    if (entry.breakStart) {
        HandleBreakCommand(packet, facts);
        return;
    }
    CReporter::LogInfo("Port %d entering break mode.", static_cast<int>(port));
    // The snapshot is taken before any change, so it holds the settings that RestorePort puts
    // back; breakStart then becomes the packet's receive time.
    entry = CurrentOf(port);
    entry.breakStart = packet.GetReceiveTime();
    m_breakActive = 1;
    // Keeps the port number and sets 9600 baud and 8 data bits, with zero for the other three
    // fields.
    CommPortSettings breakSettings{entry.settings.portNumber, kBaudIndex9600, kDataBits8, 0, 0, 0};
    // The break protocol first: it marks the port's settings from here on as temporary ones, so an
    // options save meanwhile keeps the port's normal settings.
    (void)m_comm.SetInputProtocol(port, eProtocolBreak);
    (void)m_comm.SetPortSettings(port, breakSettings);
    (void)m_comm.SetOutputProtocol(port, eProtocolBreak);
    // What the old protocol queued would hold the status frame back, or leave it no room: the
    // client that took the port over wants the frame.
    m_comm.DropQueuedOutput(port);
    // The break-mode status goes out as the bare 0x02 to 0x03 frame; when the pool is empty,
    // nothing is sent.
    if (OLIXPacketOut* reply = BuildPortStatusReply(port, entry, facts, false))
        m_comm.SendPacket(reply, port);
}

CBreakManager::PortEntry CBreakManager::CurrentOf(uint32_t port)
{
    PortEntry entry;
    (void)m_comm.GetPortSettings(port, entry.settings);
    entry.inputProtocol = m_comm.GetInputProtocol(port);
    entry.outputProtocol = m_comm.GetOutputProtocol(port);
    return entry;
}

void CBreakManager::HandleBreakCommand(const CBreakPacket& packet, const PortStatusFacts& facts)
{
    const uint32_t port = packet.GetSourcePort();
    PortEntry& entry = m_entries[port];
    const std::string line(packet.GetText(), packet.GetTextLength());
    // Reached here only from EnterBreakMode, after its port check. A command must match a whole
    // line, CRLF included, and the monitor line matches only when it is set; anything else stays
    // eUnknown.
    Command command = Command::eUnknown;
    if (line == "KIVOL = LEAP CRUMB VANTAGE\r\n")
        command = Command::eFlashMonitor;
    else if (line == "NORMAL KRAW QUIETPATHS\r\n")
        command = Command::eStandardSpeed;
    else if (line == "RAPID GUST KRAW LOWGATES\r\n")
        command = Command::eHighSpeed;
    else if (line == "TOP GUSTY KRAW LOWGATES\r\n")
        command = Command::eMaxSpeed;
    else if (!m_monitorLine.empty() && line == m_monitorLine + "\r\n")
        command = Command::eMonitor;
    else if (line == "HOP IN QZ PROBE UP\r\n")
        command = Command::eBluetoothTest;
    else if (line == "EXIT BREAK\r\n")
        command = Command::eExit;
    // The monitor line opens maintenance access: it stays out of the log, also when mistyped.
    CReporter::LogInfo("Break command: %s", StartsWithMonitorLine(line, m_monitorLine) ? "(monitor line)" : line.c_str());

    // Rewrites the saved entry, not the port, so the RestorePort that follows puts the port on
    // ZEMP at 8 data bits, parity and stop index 0, and the given speed, instead of its pre-break
    // settings.
    auto zempAt = [&entry](uint32_t baudIndex) {
        entry.settings.baudIndex = baudIndex;
        entry.settings.dataBitsIndex = kDataBits8;
        entry.settings.parityIndex = 0;
        entry.settings.stopBitsIndex = 0;
        entry.inputProtocol = entry.outputProtocol = eProtocolZEMP;
    };
    switch (command) {
    case Command::eFlashMonitor:
        SendReply("GRUNT : GOING TO FLASH MONITOR\r\n  ");
        std::this_thread::sleep_for(kReplyPause);
        RestorePort(port);
        break;
    case Command::eStandardSpeed:
        // Products 157 and 159 get kBaudIndex38400 for standard ZEMP; all others get
        // kBaudIndex9600.
        zempAt(facts.productCode == 157 || facts.productCode == 159 ? kBaudIndex38400 : kBaudIndex9600);
        SendReply("STANDARD ZEMP ENABLED\r\n  ");
        std::this_thread::sleep_for(kReplyPause);
        RestorePort(port);
        break;
    case Command::eHighSpeed:
    case Command::eMaxSpeed: {
        const bool high = command == Command::eHighSpeed;
        zempAt(high ? kBaudIndex38400 : kBaudIndex115200);
        const std::string reply = std::string(high ? "HIGH SPEED ZEMP IS " : "MAX SPEED ZEMP IS ")
            + std::to_string(BaudRateOf(entry.settings.baudIndex)) + "\r\n";
        SendReply(reply.c_str());
        std::this_thread::sleep_for(kReplyPause);
        RestorePort(port);
        break;
    }
    case Command::eMonitor:
        // The saved entry becomes the port's temporary settings, and breakStart is cleared, so
        // CheckTimeout no longer restores the port and it stays on the monitor protocol.
        CReporter::LogInfo("Entering MONITOR mode");
        // The port takes monitor frames before the reply tells the PC so, and sends the reply
        // before its output leaves the break-line protocol.
        m_comm.SaveTemporarySettings(port, entry.settings, entry.inputProtocol, entry.outputProtocol);
        (void)m_comm.SetInputProtocol(port, eProtocolMonitor);
        SendReply("ENTERING MONITOR MODE\r\n");
        (void)m_comm.SetOutputProtocol(port, eProtocolMonitor);
        entry.breakStart.reset();
        break;
    // The port is restored and then closed, and the host gets its device name only when one can be
    // read into the 8-byte buffer.
    case Command::eBluetoothTest: {
        SendReply("ENTERING BT TEST MODE\r\n");
        std::this_thread::sleep_for(kReplyPause);
        RestorePort(port);
        (void)m_comm.ClosePort(port);
        char device[8];
        if (m_comm.GetDeviceName(port, device, sizeof device))
            (void)m_host.NotifyBreakPort(device);
        break;
    }
    case Command::eExit:
        RestorePort(port);
        break;
    // An unknown command leaves the port in break mode with its timer still running.
    case Command::eUnknown:
        CReporter::LogError("Unknown break command!");
        SendReply("Unknown command\r\n");
        break;
    }
}

// Clears breakStart and reapplies the saved entry in the same protocol-then-settings order as
// EnterBreakMode; m_breakActive is left for CheckTimeout to clear.
void CBreakManager::RestorePort(uint32_t port)
{
    PortEntry& entry = m_entries[port];
    entry.breakStart.reset();
    // The normal protocol first, so that the settings (a speed command's too) are the port's own again.
    (void)m_comm.SetInputProtocol(port, entry.inputProtocol);
    (void)m_comm.SetPortSettings(port, entry.settings);
    (void)m_comm.SetOutputProtocol(port, entry.outputProtocol);
}

// m_breakActive lets calls return at once when no port is in break mode. Each scan clears it and
// sets it again for any port with a breakStart, including one restored in the same pass, so it
// drops only on the next call that finds none.
void CBreakManager::CheckTimeout()
{
    if (!m_breakActive)
        return;
    m_breakActive = 0;
    for (uint32_t port = 0; port < m_entries.size(); ++port) {
        if (!m_entries[port].breakStart)
            continue;
        m_breakActive = 1;
        if (Now() - *m_entries[port].breakStart > kTimeoutSeconds) {
            CReporter::LogInfo("CBreakManager->Break time out");
            RestorePort(port);
        }
    }
}

void CBreakManager::ReplyPortStatus(CZEMPPacket& request, const PortStatusFacts& facts)
{
    // Only version query 0x1F is taken, and it is marked handled even when no reply follows: a set
    // request whose second byte value is 1, a platform version below 100, or a port past the
    // table.
    if (request.GetId() != kVersionQuery)
        return;
    request.SetHandled(true);
    const auto* bytes = request.FieldsAs<ZEMPByteValues>();
    if (request.GetCategory() == eCategorySetRequest && bytes && bytes->values[1] == 1)
        return;
    const uint32_t port = request.GetSourcePort();
    if (facts.platformVersion / 100 == 0 || port >= m_entries.size())
        return;
    // A port in break mode runs on the break settings: the reply tells its normal ones, which stay
    // kept for its return.
    const PortEntry entry = InBreakMode(port) ? m_entries[port] : CurrentOf(port);
    if (OLIXPacketOut* reply = BuildPortStatusReply(port, entry, facts, true))
        m_comm.SendPacket(reply, port);
}

// Broadcasts to all ports; when the pool is exhausted, the text is dropped after TakeReplyPacket
// logs it.
void CBreakManager::SendReply(const char* text)
{
    OLIXPacketOut* reply = TakeReplyPacket();
    if (!reply)
        return;
    (void)reply->Writer().PutBytes(text, static_cast<uint32_t>(std::strlen(text)));
    m_comm.SendPacket(reply, CCommInterface::kAllPorts);
}

// Takes the first pooled packet whose reference can be claimed and resets it, kind included, since
// a wrapped status reply leaves its packet marked ZEMP.
OLIXPacketOut* CBreakManager::TakeReplyPacket()
{
    for (OLIXPacketOut& reply : m_replies) {
        if (reply.References().TryTake()) {
            reply.SetKind(eKindBreak);
            reply.Writer().Clear();
            return &reply;
        }
    }
    CReporter::LogError("Error retrieving Break packet!");
    return nullptr;
}

std::string CBreakManager::PortStatusText(uint32_t port, const PortEntry& entry, const PortStatusFacts& facts) const
{
    // Allows 32 characters of model name plus the terminator; the format prints at most 32
    // characters of model and of serial.
    char model[33] = {};
    (void)m_host.GetModelName(model, sizeof model);
    const CommPortSettings& s = entry.settings;
    const uint32_t baud = BaudRateOf(s.baudIndex);
    // Detection that settled on ZEMP shows as ZEMP both ways.
    const uint32_t shownInput =
        entry.inputProtocol == eProtocolDetect && entry.outputProtocol == eProtocolZEMP ? eProtocolZEMP : entry.inputProtocol;
    char text[256];
    // Baud is printed twice. Versions print as major.minor with two digits, so 123 gives 1.23, and
    // years print modulo 2000, so 2026 gives 26; the text is cut at 255 characters.
    std::snprintf(text, sizeof text,
        "PRODUCT,%.32s;PORT,%u,%u,%u,%u,%u,%c,T;VERSION,%u.%02u,%u/%u/%u,%u.%02u,%u/%u/%u;COMM,%s(I),%s(O);SERIAL,%.32s;",
        model, port, baud, baud, static_cast<uint32_t>(DataBitsOf(s.dataBitsIndex)), StopBitsOf(s.stopBitsIndex), ParityLetterOf(s.parityIndex),
        facts.serviceMajor, facts.serviceMinor, facts.serviceMonth, facts.serviceDay, facts.serviceYear % 2000,
        facts.platformVersion / 100, facts.platformVersion % 100, facts.firmwareMonth, facts.firmwareDay,
        facts.firmwareYear % 2000, ProtocolName(shownInput), ProtocolName(entry.outputProtocol),
        facts.serial.empty() ? "NOT_SET" : facts.serial.c_str());
    return text;
}

OLIXPacketOut* CBreakManager::BuildPortStatusReply(
    uint32_t port, const PortEntry& entry, const PortStatusFacts& facts, bool wrapped)
{
    OLIXPacketOut* reply = TakeReplyPacket();
    if (!reply)
        return nullptr;
    const std::string text = PortStatusText(port, entry, facts);
    const auto length = static_cast<uint32_t>(text.size());
    CByteWriter& out = reply->Writer();
    // The bare frame is 0x02, 0x00, 0x6E, the length as one byte, the text, a checksum of 0x6E +
    // length + the text's byte sum modulo 256, then 0x03. For the text AB, 0x6E + 2 + 0x41 + 0x42
    // = 0xF3.
    if (!wrapped) {
        uint32_t textSum = 0;
        for (unsigned char c : text)
            textSum += c;
        const uint8_t head[] = {kFrameStart, 0x00, kFrameType, static_cast<uint8_t>(length)};
        (void)out.PutBytes(head, sizeof head);
        (void)out.PutBytes(text.data(), length);
        const uint8_t tail[] = {static_cast<uint8_t>(kFrameType + length + textSum), kFrameEnd};
        (void)out.PutBytes(tail, sizeof tail);
        return reply;
    }
    // The wrapped reply builds a ZEMP packet with id 0x4501 in its own writer and then copies it
    // in; if EndPacket fails, the pooled packet is released and no reply is sent.
    CByteWriter framed(true, CByteWriter::kNoEscape);
    (void)framed.BeginPacket(true, kStatusReportId);
    (void)framed.PutBytes(text.data(), length);
    if (!framed.EndPacket()) {
        reply->References().Release();
        return nullptr;
    }
    (void)out.PutBytes(framed.Data(), framed.Length());
    reply->SetKind(eKindZEMP);
    return reply;
}
