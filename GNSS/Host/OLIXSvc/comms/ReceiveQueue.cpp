#include "Host/OLIXSvc/comms/ReceiveQueue.h"

#include "Host/OLIXSvc/core/Reporter.h"

#include <chrono>

bool CReceiveQueue::AddModule(CPacket* packet)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_module.Push(packet))
            return false;
    }
    m_ready.notify_one();
    return true;
}

bool CReceiveQueue::AdmitClient(uint32_t port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_waiting[Slot(port)] < kPortBudget)
        return true;
    Drop(port);
    return false;
}

bool CReceiveQueue::AddClient(CPacket* packet, uint32_t port)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const uint32_t slot = Slot(port);
        // Every port within its budget fits the lane, so only the budget can refuse.
        if (m_waiting[slot] >= kPortBudget || !m_clients.Push({packet, slot})) {
            Drop(port);
            return false;
        }
        ++m_waiting[slot];
    }
    m_ready.notify_one();
    return true;
}

bool CReceiveQueue::Remove(CPacket*& packet, uint32_t waitMs)
{
    ReportEndedBursts();
    std::unique_lock<std::mutex> guard(m_lock);
    const auto ready = [&] { return m_module.count > 0 || m_clients.count > 0; };
    if (!m_ready.wait_for(guard, std::chrono::milliseconds(waitMs), ready))
        return false;
    if (m_module.count > 0) {
        packet = m_module.Pop();
        return true;
    }
    const ClientEntry entry = m_clients.Pop();
    --m_waiting[entry.slot];
    packet = entry.packet;
    return true;
}

uint32_t CReceiveQueue::Waiting(uint32_t port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waiting[Slot(port)];
}

uint32_t CReceiveQueue::DroppedInBurst(uint32_t port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bursts[Slot(port)].Count();
}

void CReceiveQueue::Drop(uint32_t port)
{
    m_bursts[Slot(port)].Add();
}

void CReceiveQueue::ReportEndedBursts()
{
    struct Ended {
        uint32_t port;
        uint32_t dropped;
    };
    std::array<Ended, kPortCount> ended;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (uint32_t port = 0; port < kPortCount; ++port)
            if (const uint32_t dropped = m_bursts[port].TakeEnded())
                ended[count++] = {port, dropped};
    }
    for (size_t i = 0; i < count; ++i)
        CReporter::LogError("CPacketManager: port %u had more than %u requests waiting, %u dropped", ended[i].port,
            kPortBudget, ended[i].dropped);
}
