/*
 * Runs the reader thread of one port and the writes of its senders. Attach stores the port and
 * mirror under the exclusive port lock, and SetProtocol swaps the parser under the parser lock.
 * Run waits on the port and reads chunks through ReadChunk, which mirrors them and frames them
 * through Deliver and HandleRxData. Bytes that cannot be framed yet stay at the buffer's start
 * until the output or the packet manager has room. Senders and the reader share the port lock, so
 * DetachPort stops the thread and then takes the lock exclusively before it forgets the ports.
 */
#include "Host/OLIXSvc/comms/InterfaceManager.h"

#include "Host/OLIXSvc/wire/CorrectionsParser.h"
#include "Host/OLIXSvc/wire/LineParser.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/wire/ZEMPPacketParser.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Platform/Format.h"
#include "Platform/Semaphore.h"
#include "Platform/Thread.h"

#include <cstring>
#include <new>

namespace {

// The time each loop turn waits for data or room, and the pause after a port that could not wait.
constexpr uint32_t kWaitMs = 100;
constexpr uint32_t kPurgeAll = 15;

// The client units that get answers, which a port's output must have room for before one is taken.
bool IsAnswered(uint32_t protocol)
{
    return protocol == eProtocolZEMP || protocol == eProtocolDetect || protocol == eProtocolAscii;
}

// Built with nothrow new, so a failed allocation gives null just as None, Raw or an unknown
// protocol do, and HandleRxData then takes bytes unframed. The ZEMP parser reads the extended
// setting from the configuration at each call.
std::unique_ptr<PacketParser> MakeParser(uint32_t protocol)
{
    switch (protocol) {
    case eProtocolOLIX:
    case eProtocolMonitor:
        return std::unique_ptr<PacketParser>(new (std::nothrow) OLIXPacketParser);
    case eProtocolZEMP:
    case eProtocolDetect:
        return std::unique_ptr<PacketParser>(new (std::nothrow) ZEMPPacketParser(CConfigManager::GetInstance()->m_CommZEMPExtended.Value()));
    case eProtocolRTCM:
    case eProtocolCMR:
        return std::unique_ptr<PacketParser>(new (std::nothrow) CorrectionsParser);
    case eProtocolBreak:
        return std::unique_ptr<PacketParser>(new (std::nothrow) BreakCommandParser);
    case eProtocolAscii:
        return std::unique_ptr<PacketParser>(new (std::nothrow) AsciiLineParser);
    case eProtocolNone:
    case eProtocolRaw:
        return nullptr;
    default:
        CReporter::LogInfo("SetProtocol() - Unknown protocol!");
        return nullptr;
    }
}

} // namespace

// The thread is named before any attach; Attach renames it with the port index.
CInterfaceManager::CInterfaceManager()
    : m_statisticsLock(plat::CreateSemaphore(1, 1), true)
{
    (void)plat::FormatText(m_Name, sizeof m_Name, "%s", "InterfaceManager");
    m_Priority = 5;
    m_StackSize = 0x10000;
    m_bWaitForGo = 1;
}

CInterfaceManager::~CInterfaceManager()
{
    // Stops the thread before the members it uses are destroyed.
    DetachPort();
}

bool CInterfaceManager::AttachPort(CPort* port, uint32_t portIndex, CPort* mirror)
{
    // Start runs only after a fresh attach; an attach while attached leaves the first port in
    // place and still returns true.
    if (Attach(port, portIndex, mirror))
        (void)Start();
    return m_attached;
}

bool CInterfaceManager::AttachPort(
    CPort* port, uint32_t portIndex, CPort* mirror, uint32_t protocol, CPacketManager* packetManager)
{
    if (Attach(port, portIndex, mirror)) {
        // The protocol is set before Start, so the first bytes read already find their parser.
        SetProtocol(protocol, packetManager);
        (void)Start();
    }
    return m_attached;
}

// The steps of an attach before the thread starts; false when nothing was attached.
bool CInterfaceManager::Attach(CPort* port, uint32_t portIndex, CPort* mirror)
{
    // A null port, a closed port or a second attach changes nothing.
    if (m_attached || !port || !port->IsOpen())
        return false;
    {
        std::unique_lock<std::shared_mutex> guard(m_portLock);
        m_port = port;
        (void)port->Purge(kPurgeAll);
        m_mirror = mirror;
        if (mirror)
            (void)mirror->Purge(kPurgeAll);
    }
    m_attached = true;
    m_portIndex = portIndex;
    // The monitor gets the index, so its break packets name this port.
    m_monitor.portIndex = portIndex;
    (void)port->SetPortMonitor(&m_monitor);
    (void)plat::FormatText(m_Name, sizeof m_Name, "InterfaceManager %u", portIndex);
    return true;
}

bool CInterfaceManager::DetachPort()
{
    // The thread is stopped first, so no read or parse runs while the parser and ports are
    // dropped. The counts are then logged with ended false, which takes a burst that has not ended
    // too.
    if (m_hThread)
        (void)Stop(true);
    ReportRefusedFrames(false);
    ReportDroppedCopies(false);
    ReportDroppedAnswers(false);
    ReportDroppedAddressed(false);
    m_attached = false;
    m_packetManager = nullptr;
    m_monitor.packetManager = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_parserLock);
        // Reset under the parser lock, so it cannot happen while a HandleRxData call parses.
        m_parser.reset();
    }
    m_inputProtocol = 0;
    {
        std::unique_lock<std::shared_mutex> guard(m_portLock);
        // The monitor is unset under the exclusive lock, so it cannot change while a send or read
        // uses the port.
        if (m_port)
            (void)m_port->SetPortMonitor(nullptr);
        m_port = nullptr;
        m_mirror = nullptr;
    }
    // Logs protocol 0 in the same form SetProtocol logs its protocol.
    CReporter::LogInfo("%s %u = %d", m_Name, m_portIndex, 0);
    return false;
}

void CInterfaceManager::SetProtocol(uint32_t protocol, CPacketManager* packetManager)
{
    m_packetManager = packetManager;
    // For OLIX the port's monitor is removed and the monitor's manager is left as it was; every
    // other protocol gives the monitor the manager its break packets go to.
    if (protocol == eProtocolOLIX) {
        // The module port never reports line breaks.
        std::shared_lock<std::shared_mutex> guard(m_portLock);
        if (m_port)
            (void)m_port->SetPortMonitor(nullptr);
    } else {
        m_monitor.packetManager = packetManager;
    }
    // The parser is built outside the lock. The move assignment destroys the old parser under the
    // lock, so the reader never parses with a freed one.
    std::unique_ptr<PacketParser> parser = MakeParser(protocol);
    {
        std::lock_guard<std::mutex> guard(m_parserLock);
        m_parser = std::move(parser);
    }
    m_inputProtocol = protocol;
    CReporter::LogInfo("%s %u = %u", m_Name, m_portIndex, protocol);
}

void CInterfaceManager::ResetParser()
{
    std::lock_guard<std::mutex> guard(m_parserLock);
    if (m_parser)
        m_parser->Reset();
}

bool CInterfaceManager::MirrorsTo(const CPort* port)
{
    std::shared_lock<std::shared_mutex> guard(m_portLock);
    return port && m_mirror == port;
}

bool CInterfaceManager::SendPacket(OLIXPacketOut* packet, OutputClass output)
{
    // Starts true, so a quiet manager reports success and still releases the packet.
    bool written = true;
    if (!m_quiet) {
        // Bytes are counted before the write, so a refused write is counted too.
        CountBytes(m_rates.send, packet->GetLength());
        std::shared_lock<std::shared_mutex> guard(m_portLock);
        written = m_port && m_port->WriteAs(output, packet->GetData(), packet->GetLength());
        // A refusal is counted by output class, and only while a port is attached.
        if (!written && m_port) {
            std::lock_guard<std::mutex> dropped(m_droppedLock);
            (output == OutputClass::Shared   ? m_droppedCopies
             : output == OutputClass::Answer ? m_droppedAnswers
                                             : m_droppedAddressed).Add();
        }
    }
    // One reference is released on every path: written, refused or quiet.
    packet->References().Release();
    return written;
}

uint32_t CInterfaceManager::HandleRxData(const uint8_t* bytes, uint32_t count)
{
    std::lock_guard<std::mutex> guard(m_parserLock);
    // Without a parser the whole chunk counts as taken, so nothing is held back.
    if (!m_parser) {
        // A raw port (passthrough) only mirrors: a line per chunk of the module stream would flood the log.
        if (m_inputProtocol != eProtocolRaw)
            CReporter::LogInfo("Received data without parser %u", count);
        return count;
    }
    // The manager and protocol are read once, so one call frames all its units for the same
    // destination.
    CPacketManager* packetManager = m_packetManager;
    const uint32_t protocol = m_inputProtocol;
    uint32_t consumed = 0;
    // Only this reader adds the port's requests, so room seen before a unit is still there after it.
    while (consumed < count && (!packetManager || packetManager->WaitForRoom(protocol, m_portIndex, 0)) &&
           OutputTakesRequests(protocol)) {
        const uint32_t before = consumed;
        const OLIXRawPacket* unit = m_parser->ParseData(bytes + consumed, count - consumed, &consumed);
        if (unit && packetManager)
            (void)packetManager->DecodePacket(*unit, protocol, m_portIndex);
        // A parser that returns a unit without taking bytes is asked again; only one that returns
        // nothing and takes nothing ends the chunk.
        if (consumed == before && !unit) {
            consumed = count; // a parser that takes nothing would never finish the chunk
            break;
        }
    }
    // Refusals are taken from the parser once per call, still under the parser lock that guards
    // their count.
    if (const uint32_t refused = m_parser->TakeRefusedCount())
        m_refusedFrames.Add(refused);
    return consumed;
}

uint32_t CInterfaceManager::Deliver(uint8_t* buffer, uint32_t count)
{
    const uint32_t taken = HandleRxData(buffer, count);
    // The regions can overlap, hence memmove. With 100 bytes and 40 taken, the 60 from offset 40
    // move to offset 0 and 60 is returned.
    std::memmove(buffer, buffer + taken, count - taken);
    return count - taken;
}

void CInterfaceManager::ReportRefusedFrames(bool ended)
{
    ReportBurst(m_parserLock, m_refusedFrames, ended, "CInterfaceManager: port %u refused %u damaged frames");
}

void CInterfaceManager::ReportDroppedCopies(bool ended)
{
    ReportBurst(m_droppedLock, m_droppedCopies, ended, "CInterfaceManager: port %u dropped %u copies meant for every port");
}

void CInterfaceManager::ReportDroppedAnswers(bool ended)
{
    ReportBurst(m_droppedLock, m_droppedAnswers, ended, "CInterfaceManager: port %u dropped %u answers to its own requests");
}

void CInterfaceManager::ReportDroppedAddressed(bool ended)
{
    ReportBurst(m_droppedLock, m_droppedAddressed, ended, "CInterfaceManager: port %u dropped %u outputs addressed to it");
}

void CInterfaceManager::ReportBurst(std::mutex& lock, CRefusalBurst& burst, bool ended, const char* format)
{
    uint32_t count;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The count is taken under the burst's own lock; a count of zero logs nothing.
        count = ended ? burst.TakeEnded() : burst.Take();
    }
    if (count)
        CReporter::LogError(format, m_portIndex, count);
}

bool CInterfaceManager::ReadChunk(uint8_t* buffer, uint32_t& held)
{
    std::shared_lock<std::shared_mutex> guard(m_portLock);
    if (!m_port || !m_port->IsOpen())
        return false;
    const int32_t available = m_port->GetRxCount();
    // A negative count or a failed read goes back to the wait instead of asking again at once.
    if (available <= 0)
        return false;
    // For example, 8000 available reads 5120; the rest comes in the next turn of Run's inner loop.
    const uint32_t count = available > static_cast<int32_t>(kChunkBytes) ? kChunkBytes : available;
    if (!m_port->Read(buffer, count))
        return false;
    // Quiet or not is decided once per chunk, before its bytes are passed on to the mirror.
    const bool quiet = m_quiet;
    // The mirror gets every byte read, even while quiet or while framing is held back.
    if (m_mirror && m_mirror->IsOpen())
        (void)m_mirror->Write(buffer, count);
    // Unlocked before framing, since OutputTakesRequests takes the same lock again.
    guard.unlock();
    if (!quiet) {
        CountBytes(m_rates.receive, count);
        held = Deliver(buffer, count);
    }
    return true;
}

void CInterfaceManager::Run()
{
    // One chunk lives on the thread's own stack, which the constructor sets to 0x10000 bytes.
    uint8_t buffer[kChunkBytes];
    // Bytes read but not yet framed: the port had its share of requests waiting, or its output no
    // room for their answers.
    uint32_t held = 0;
    while (!m_bStop) {
        bool readable = false;
        // Answers the port holds go out as its client reads: look again soon while some wait.
        const bool outputTakes = OutputTakesRequests(m_inputProtocol);
        // While bytes are held nothing new is read; only the held bytes are offered again.
        if (held > 0) {
            CPacketManager* packetManager = m_packetManager;
            // A full output is looked at again after kHeldLookMs, 10 ms. Otherwise the loop waits
            // up to 100 ms for the manager's room.
            if (!outputTakes)
                plat::Sleep(kHeldLookMs);
            else if (!packetManager || packetManager->WaitForRoom(m_inputProtocol, m_portIndex, kWaitMs))
                held = Deliver(buffer, held);
            // What arrived meanwhile was announced while nobody waited for it: read it at once.
            readable = held == 0;
        } else {
            int32_t waiting;
            {
                std::shared_lock<std::shared_mutex> guard(m_portLock);
                // The wait is shortened to 10 ms while the output is full, so the loop soon sees
                // room again.
                waiting = m_port ? m_port->WaitForData(outputTakes ? kWaitMs : kHeldLookMs) : -1;
            }
            // A negative result comes from a missing port or a port that is not open.
            if (waiting < 0 && !m_bStop)
                plat::Sleep(kWaitMs); // a port that cannot wait must not make this loop spin
            readable = waiting > 0;
        }
        // Chunks are read until the port has nothing more, bytes are held or a stop is asked for.
        if (readable)
            while (!m_bStop && held == 0 && ReadChunk(buffer, held)) {
            }
        // Each turn logs only bursts that have ended.
        ReportRefusedFrames();
        ReportDroppedCopies();
        ReportDroppedAnswers();
        ReportDroppedAddressed();
    }
}

bool CInterfaceManager::OutputTakesRequests(uint32_t protocol)
{
    // Protocols that are never answered always take requests; a manager without a port does too.
    if (!IsAnswered(protocol))
        return true;
    std::shared_lock<std::shared_mutex> guard(m_portLock);
    return !m_port || m_port->TakesRequests();
}

void CInterfaceManager::CountBytes(PortRates& rates, uint32_t count)
{
    // The time is read before the lock, so the lock covers only the count.
    const double seconds = CTimeBase::GetInstance()->GetElapsedSeconds();
    CSyncLock::Scoped guard(m_statisticsLock);
    rates.Count(count, seconds);
}

PortStatistics CInterfaceManager::GetStatistics()
{
    CSyncLock::Scoped guard(m_statisticsLock);
    // Returns a copy taken under the lock, so the caller never sees a half-updated count.
    return m_rates;
}

bool CInterfaceManager::BreakMonitor::OnBreakDetected()
{
    CPacketManager* manager = packetManager;
    const uint32_t index = portIndex;
    // Without a manager (an OLIX port or a detached one) or without an index, the break is
    // ignored.
    if (!manager || index == kNoPortIndex)
        return true;
    CBreakPacket* packet = manager->GetBreakPool().Get();
    // With no free break packet the break is dropped.
    if (!packet)
        return true;
    static const OLIXRawPacket kEmptyLine{};
    (void)packet->Parse(kEmptyLine); // the text of a break event is empty
    packet->SetSourcePort(index);
    // A packet the manager does not take goes back to its pool.
    if (!manager->AddPacket(packet))
        packet->Release();
    return true;
}
