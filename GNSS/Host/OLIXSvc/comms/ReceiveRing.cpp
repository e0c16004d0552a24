/*
 * Store and Take copy in contiguous runs that split at the end of m_bytes, with the indices and
 * count guarded by m_lock. The data event is only changed while that lock is held. Whenever bytes
 * leave the ring, m_room is notified, so a writer waiting in WaitForRoom resumes. Open, Close and
 * Clear all empty the ring through EmptyLocked.
 */
#include "Host/OLIXSvc/comms/ReceiveRing.h"

#include <algorithm>
#include <chrono>
#include <cstring>

CReceiveRing::CReceiveRing(plat::Handle dataEvent) : m_dataEvent(std::move(dataEvent))
{
    (void)plat::SetEvent(m_dataEvent);
}

uint32_t CReceiveRing::Store(const uint8_t* data, uint32_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    uint32_t stored = 0;
    while (stored < count && m_count < kSize) {
        // Each run ends at the first of these limits: the input left, the free space, or the
        // array's end. For example, with m_writeIndex 5000, m_count 100 and 300 bytes, the first
        // run is 120 and the second, from index 0, is 180.
        uint32_t run = std::min({count - stored, kSize - m_count, kSize - m_writeIndex});
        std::memcpy(m_bytes + m_writeIndex, data + stored, run);
        m_writeIndex = (m_writeIndex + run) % kSize;
        m_count += run;
        stored += run;
    }
    if (stored > 0)
        (void)plat::SetEvent(m_dataEvent);
    return stored;
}

uint32_t CReceiveRing::Take(uint8_t* buffer, uint32_t count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    uint32_t taken = 0;
    while (taken < count && m_count > 0) {
        uint32_t run = std::min({count - taken, m_count, kSize - m_readIndex});
        std::memcpy(buffer + taken, m_bytes + m_readIndex, run);
        m_readIndex = (m_readIndex + run) % kSize;
        m_count -= run;
        taken += run;
    }
    if (m_count == 0 && !m_closed)
        (void)plat::ResetEvent(m_dataEvent);
    // Unlocked before notifying, so the writer woken from WaitForRoom can take the lock at once.
    guard.unlock();
    if (taken > 0)
        m_room.notify_all();
    return taken;
}

uint32_t CReceiveRing::WaitForRoom(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_room.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_closed || m_count < kSize; });
    return m_closed ? kSize : kSize - m_count;
}

uint32_t CReceiveRing::Count()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}

void CReceiveRing::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    EmptyLocked();
}

void CReceiveRing::Open()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = false;
    EmptyLocked();
}

void CReceiveRing::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
    EmptyLocked();
}

void CReceiveRing::EmptyLocked()
{
    m_readIndex = m_writeIndex = m_count = 0;
    m_room.notify_all();
    (void)(m_closed ? plat::SetEvent(m_dataEvent) : plat::ResetEvent(m_dataEvent));
}
