/*
 * Implements the two-lane queue, with every ring and budget change made under m_lock. Producers
 * push a packet and then wake the consumer on m_ready. Remove pops from the module's ring when it
 * holds anything, and otherwise takes the oldest client entry. Taking a client entry returns its
 * port's slot and wakes the port readers blocked on m_room. Ended bursts are collected under the
 * lock and logged after it is released.
 */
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
    // The guard's scope has closed before this notify, so the woken consumer does not block on a
    // mutex still held here.
    m_ready.notify_one();
    return true;
}

bool CReceiveQueue::AdmitClient(uint32_t port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_budgets.Admit(port);
}

bool CReceiveQueue::WaitForRoom(uint32_t port, uint32_t waitMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_room.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return m_budgets.HasRoom(port); });
}

bool CReceiveQueue::AddClient(CPacket* packet, uint32_t port)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_budgets.Take(port))
            return false;
        // Every port within its budget fits the lane, so the lane never refuses; if it did, the
        // request would count as a drop all the same.
        if (!m_clients.Push({packet, port})) {
            // Take is undone before the drop is counted, so the port's waiting count matches what
            // the lane really holds.
            m_budgets.Give(port);
            m_budgets.Drop(port);
            return false;
        }
    }
    m_ready.notify_one();
    return true;
}

bool CReceiveQueue::Remove(CPacket*& packet, uint32_t waitMs)
{
    // Runs before m_lock is taken, since ReportEndedBursts locks it itself and must not nest
    // inside this lock.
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
    // The slot is given back while still locked, so a reader woken on m_room finds HasRoom already
    // true.
    m_budgets.Give(entry.port);
    packet = entry.packet;
    guard.unlock();
    m_room.notify_all(); // the readers of every port wait on it
    return true;
}

uint32_t CReceiveQueue::Waiting(uint32_t port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_budgets.Waiting(port);
}

uint32_t CReceiveQueue::DroppedInBurst(uint32_t port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_budgets.DroppedInBurst(port);
}

void CReceiveQueue::ReportEndedBursts()
{
    CPortBudgets::EndedBursts ended;
    uint32_t count = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only the copy happens under the lock; the log lines are written outside it, so logging
        // never holds up producers.
        count = m_budgets.TakeEnded(ended);
    }
    for (uint32_t i = 0; i < count; ++i)
        CReporter::LogError("CPacketManager: port %u had more than %u requests waiting, %u dropped", ended[i].port,
            kPortBudget, ended[i].dropped);
}
