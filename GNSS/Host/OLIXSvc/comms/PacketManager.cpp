#include "Host/OLIXSvc/comms/PacketManager.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"

CPacketManager::CPacketManager()
{
    m_zempPool.Reset();
    m_correctionsPool.Reset();
    m_breakPool.Reset();
    m_asciiPool.Reset();
}

CPacketManager::~CPacketManager() = default;

namespace {

bool IsModuleProtocol(uint32_t protocol)
{
    return protocol == eProtocolOLIX || protocol == eProtocolMonitor;
}

} // namespace

uint32_t CPacketManager::DecodePacket(const OLIXRawPacket& raw, uint32_t protocol, uint32_t port)
{
    const bool module = IsModuleProtocol(protocol);
    if (!module && !m_queue.AdmitClient(port))
        return 0; // over the port's budget: dropped before it takes an object
    CPacket* packet = nullptr;
    switch (protocol) {
    case eProtocolOLIX:
        packet = m_olixPool.ParsePacket(raw);
        break;
    case eProtocolMonitor:
        if (COLIXPacketBase* monitor = m_olixPool.ParsePacket(raw)) {
            monitor->MarkAsMonitorPacket();
            CReporter::LogInfo("Received Monitor Packet: %d", static_cast<int>(monitor->GetId()));
            packet = monitor;
        }
        break;
    case eProtocolZEMP:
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
    const bool queued = module ? AddPacket(packet) : AddClientPacket(packet, port);
    if (!queued)
        packet->Release();
    return queued ? 1 : 0;
}

bool CPacketManager::WaitForRoom(uint32_t protocol, uint32_t port, uint32_t waitMs)
{
    return IsModuleProtocol(protocol) || m_queue.WaitForRoom(port, waitMs);
}

bool CPacketManager::AddClientPacket(CPacket* packet, uint32_t port)
{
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
    m_refusals.ReportEnded();
    return m_queue.Remove(packet, waitMs);
}

void CPacketManager::Reset()
{
    CPacket* queued = nullptr;
    while (m_queue.Remove(queued, 0))
        queued->Release();
    m_olixPool.Reset();
    m_zempPool.Reset();
    m_correctionsPool.Reset();
    m_breakPool.Reset();
    m_asciiPool.Reset();
}
