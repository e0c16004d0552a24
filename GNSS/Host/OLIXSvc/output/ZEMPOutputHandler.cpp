/*
 * Routes finished reports to client ports after building one option set per port. SendPacket sends
 * to one port through SendToPort or, for kAllPorts, one copy per port through SendCopy, which
 * turns the asker's copy into an answer. Passes is the gate both paths use: it refuses unknown
 * ports, automatic reports that a filtering port declines, and newer-framing packets with rejected
 * id bytes, and it releases the reference whenever it refuses. SendWrappedNMEA feeds SendPacket
 * one report per NMEA line.
 */
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

CZEMPOutputHandler::CZEMPOutputHandler(CCommInterface* comm, CFileManager* files) : m_comm(comm), m_files(files)
{
    // The per-port records must exist before LoadOptions, which accepts the file only when it
    // holds one record per port.
    CreatePortOptions();
    m_newerFraming = CConfigManager::GetInstance()->m_CommZEMPExtended.Value();
    if (m_files)
        (void)LoadOptions();
}

CZEMPOutputHandler::~CZEMPOutputHandler() = default;

void CZEMPOutputHandler::CreatePortOptions()
{
    const uint32_t count = m_comm ? m_comm->GetPortCount() : 0;
    m_ports.clear();
    for (uint32_t port = 0; port < count; ++port) {
        m_ports.push_back(std::make_unique<ZEMPPortOptions>());
        m_ports.back()->Reset();
    }
}

void CZEMPOutputHandler::SendPacket(OLIXPacketOut* packet, uint32_t port)
{
    if (!packet)
        return;
    if (port != kAllPorts) {
        SendToPort(packet, port);
        return;
    }
    // Every hand-over gives up one reference: hold one per further port, so that the packet stays
    // taken until the last port has had it and is free afterwards.
    const uint32_t count = PortCount();
    if (count == 0) {
        packet->References().Release();
        return;
    }
    // With 3 ports, ports 0 and 1 each get an added reference and port 2 uses the caller's, so
    // three hand-overs consume three references.
    for (uint32_t p = 0; p + 1 < count; ++p) {
        packet->References().AddRef();
        SendCopy(packet, p);
    }
    SendCopy(packet, count - 1);
}

uint32_t CZEMPOutputHandler::SendCopy(OLIXPacketOut* packet, uint32_t port)
{
    // The asker's copy goes through SendToPort so that it is sent as an answer, not as a shared
    // copy.
    if (port == m_asker)
        return SendToPort(packet, port);
    if (!Passes(packet, port))
        return 0;
    m_comm->SendSharedCopy(packet, port);
    return 1;
}

uint32_t CZEMPOutputHandler::SendToPort(OLIXPacketOut* packet, uint32_t port)
{
    if (!Passes(packet, port))
        return 0;
    if (port == m_asker)
        m_comm->SendAnswer(packet, port);
    else
        m_comm->SendPacket(packet, port);
    return 1;
}

bool CZEMPOutputHandler::Passes(OLIXPacketOut* packet, uint32_t port)
{
    if (!packet)
        return false;
    if (port >= PortCount()) {
        packet->References().Release();
        return false;
    }
    // Answers always pass; only automatic sends to a port with the filtered bit are checked.
    if ((m_ports[port]->autoReportMask2 & ZEMPPortOptions::kMask2Filtered) && m_automatic &&
        !IsAutoReportAllowed(*packet)) {
        packet->References().Release();
        return false;
    }
    const uint8_t* frame = packet->GetData();
    // The length test guards the read of frame[2].
    const bool newer = packet->GetLength() > 2 && frame[0] == zempframe::kNewerDle;
    if (newer && (frame[1] == 0x80 || frame[1] == 0x01 || frame[2] == 0x80)) {
        CReporter::LogError("Sending packet with bad PID/SID 0x%02X%02X", frame[1], frame[2]);
        packet->References().Release();
        return false;
    }
    return true;
}

bool CZEMPOutputHandler::IsAutoReportAllowed(const OLIXPacketOut& packet) const
{
    if (packet.GetLength() < 2)
        return false;
    switch (packet.GetData()[1]) {
    case 0x1A: case 0x42: case 0x43: case 0x4A: case 0x54: case 0x56: case 0x5A:
    case 0x6A: case 0x6F: case 0x7C: case 0x83: case 0x84: case 0x8F: case 0xB0:
        return true;
    default:
        return false;
    }
}

void CZEMPOutputHandler::SendWrappedNMEA(OLIXPacketOut* nmea, uint32_t port)
{
    if (!nmea)
        return;
    const uint8_t* bytes = nmea->GetData();
    const uint32_t length = nmea->GetLength();
    uint32_t start = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (bytes[i] != '\n')
            continue;
        // Each report keeps its LF: for "A\nBC\n" it sends bytes 0 to 1, then bytes 2 to 4.
        SendPacket(m_reports.GenWrappedNMEA_0x1A01(bytes + start, i + 1 - start), port);
        start = i + 1;
    }
    nmea->References().Release();
}
