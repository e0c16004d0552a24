/*
 * Takes framed units from the port threads, parses each into an object from the pool for its
 * protocol, and queues it for the consumer. A client unit is checked against its port's budget
 * before any object is taken. A parsed packet is stamped with its source port and receive time,
 * then put in the module lane or the client lane; one that cannot be queued is released back to
 * its pool. A port's reader calls WaitForRoom before framing more bytes, and correction units also
 * wait on the corrections room. Readers ask that room under a shared lock, which
 * SetCorrectionsRoom and WithdrawCorrectionsRoom take exclusively.
 */
#include "Host/OLIXSvc/comms/PacketManager.h"

#include "Host/OLIXSvc/comms/CorrectionsRoom.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"
#include "Platform/Thread.h"

#include <mutex>

// Every pooled object is still free here, so each Reset rebuilds all of them; the OLIX pool is not
// reset by the constructor.
CPacketManager::CPacketManager()
{
    m_zempPool.Reset();
    m_correctionsPool.Reset();
    m_breakPool.Reset();
    m_asciiPool.Reset();
}

CPacketManager::~CPacketManager() = default;

namespace {

// How soon a corrections reader held for want of room asks again: the sender frees room as it sends.
constexpr uint32_t kCorrectionsLookMs = 10;

// Module protocols bypass the port budget, and WaitForRoom always reports room for them.
bool IsModuleProtocol(uint32_t protocol)
{
    return protocol == eProtocolOLIX || protocol == eProtocolMonitor;
}

bool IsCorrectionsProtocol(uint32_t protocol)
{
    return protocol == eProtocolRTCM || protocol == eProtocolCMR;
}

} // namespace

uint32_t CPacketManager::DecodePacket(const OLIXRawPacket& raw, uint32_t protocol, uint32_t port)
{
    const bool module = IsModuleProtocol(protocol);
    // The budget check runs before the switch, so a client unit over budget never takes a pool
    // object; module units skip the check.
    if (!module && !m_queue.AdmitClient(port))
        return 0; // over the port's budget: dropped before it takes an object
    CPacket* packet = nullptr;
    switch (protocol) {
    case eProtocolOLIX:
        packet = m_olixPool.ParsePacket(raw);
        break;
    case eProtocolMonitor:
        // Monitor units share the OLIX pool and are marked only after a successful parse; a failed
        // parse leaves `packet` null and returns 0.
        if (COLIXPacketBase* monitor = m_olixPool.ParsePacket(raw)) {
            monitor->MarkAsMonitorPacket();
            CReporter::LogInfo("Received Monitor Packet: %d", static_cast<int>(monitor->GetId()));
            packet = monitor;
        }
        break;
    case eProtocolZEMP:
    // Detect units are parsed by the ZEMP pool.
    case eProtocolDetect:
        packet = m_zempPool.Parse(raw, port);
        break;
    case eProtocolRTCM:
    case eProtocolCMR:
        packet = m_correctionsPool.Parse(raw, port);
        break;
    case eProtocolBreak:
        packet = m_breakPool.Parse(raw, port);
        break;
    case eProtocolAscii:
        packet = m_asciiPool.Parse(raw, port);
        break;
    default:
        CReporter::LogError("DecodePacket() - Unknown Protocol!");
        return 0;
    }
    if (!packet)
        return 0;
    packet->SetSourcePort(port);
    // On success the pool's reference passes to the queue; on failure it is released here so the
    // object is free again.
    const bool queued = module ? AddPacket(packet) : AddClientPacket(packet, port);
    if (!queued)
        packet->Release();
    return queued ? 1 : 0;
}

bool CPacketManager::WaitForRoom(uint32_t protocol, uint32_t port, uint32_t waitMs)
{
    if (IsModuleProtocol(protocol))
        return true;
    // The corrections room is asked only after the port budget has room, and each wait may take up
    // to `waitMs`, so a corrections unit can wait about twice `waitMs` in all.
    return m_queue.WaitForRoom(port, waitMs) && (!IsCorrectionsProtocol(protocol) || WaitForCorrectionsRoom(waitMs));
}

bool CPacketManager::WaitForCorrectionsRoom(uint32_t waitMs)
{
    // A wait asks after each of its slices only, so a reader that waits again and again asks once a slice.
    uint32_t waited = 0;
    // With `waitMs` 0 the room is asked once, with no sleep. With 25 it sleeps 10 and asks, then
    // at 20 and 30; 30 is not below 25, so the loop ends after three asks.
    do {
        if (waitMs > 0) {
            plat::Sleep(kCorrectionsLookMs);
            waited += kCorrectionsLookMs;
        }
        // The shared lock is held only for the ask, so a withdraw taking the exclusive lock waits
        // until no reader is using the room pointer.
        std::shared_lock<std::shared_mutex> asking(m_roomLock);
        // With no room set, corrections never wait.
        if (!m_correctionsRoom || m_correctionsRoom->TakesCorrections())
            return true;
    } while (waited < waitMs);
    return false;
}

void CPacketManager::SetCorrectionsRoom(CCorrectionsRoom* room)
{
    std::unique_lock<std::shared_mutex> guard(m_roomLock);
    m_correctionsRoom = room;
}

void CPacketManager::WithdrawCorrectionsRoom(CCorrectionsRoom* room)
{
    std::unique_lock<std::shared_mutex> guard(m_roomLock);
    // The pointer is cleared only if `room` is the one set, so withdrawing an older room keeps a
    // room set later.
    if (m_correctionsRoom == room)
        m_correctionsRoom = nullptr;
}

bool CPacketManager::AddClientPacket(CPacket* packet, uint32_t port)
{
    // Receive times are the time base's elapsed seconds at queueing, not at parsing.
    packet->SetReceiveTime(CTimeBase::GetInstance()->GetElapsedSeconds());
    return m_queue.AddClient(packet, port);
}

bool CPacketManager::AddPacket(CPacket* packet)
{
    packet->SetReceiveTime(CTimeBase::GetInstance()->GetElapsedSeconds());
    if (!m_queue.AddModule(packet)) {
        CReporter::LogError("CPacketManager::AddPacket() - Queue full!");
        return false;
    }
    return true;
}

bool CPacketManager::GetPacket(CPacket*& packet, uint32_t waitMs)
{
    // The refusal log is served on every take, on the consumer's thread, before the queue is
    // waited on.
    m_refusals.ReportEnded();
    return m_queue.Remove(packet, waitMs);
}

void CPacketManager::Reset()
{
    CPacket* queued = nullptr;
    // A zero wait drains the queue without blocking, and each drained packet's reference is
    // released.
    while (m_queue.Remove(queued, 0))
        queued->Release();
    // The pools are reset only after draining, so packets just released are free and get rebuilt
    // too.
    m_olixPool.Reset();
    m_zempPool.Reset();
    m_correctionsPool.Reset();
    m_breakPool.Reset();
    m_asciiPool.Reset();
}
