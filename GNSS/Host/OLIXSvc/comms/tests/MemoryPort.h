/*
 * Keeps a CPort in memory. The test pushes bytes in with Feed, and the reader thread waits for
 * them, counts them and reads them out of the receive buffer. What the thread writes piles up in a
 * transmit buffer that the test inspects, or waits on with WaitWritten. One mutex guards both
 * buffers and the flags, and changes to the buffers notify the single condition variable.
 * FailReads turns on reads that fail while the counts still report bytes.
 */
#pragma once
// A port in memory for the reader-thread tests: bytes fed by the test are read by the interface
// manager; what it writes is collected. It can fail its reads and count what was asked of it.
#include "Host/OLIXSvc/comms/Port.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace olixtest {

class MemoryPort : public CPort {
public:
    using Bytes = std::vector<uint8_t>;

    void Feed(const Bytes& bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_rx.insert(m_rx.end(), bytes.begin(), bytes.end());
        m_changed.notify_all();
    }

    int32_t WaitForData(uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // Counted before the open check, so waits on a closed port count too; a closed port
        // returns -1 without waiting.
        ++waits;
        if (!m_open)
            return -1;
        // Gives 0 after a timeout with nothing fed; once FailReads is set it reports 1 at once.
        m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return !m_rx.empty() || m_alwaysCount; });
        return m_alwaysCount ? 1 : static_cast<int32_t>(m_rx.size());
    }
    int32_t GetRxCount() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // With FailReads set the count is a fixed 100, so a reader keeps asking for bytes that
        // never come.
        return m_alwaysCount ? 100 : static_cast<int32_t>(m_rx.size());
    }
    bool Read(uint8_t* buffer, uint32_t count) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++reads;
        // A read of more than is held fails and consumes nothing: with 5 bytes fed, Read of 6
        // returns false and the 5 stay. Every call counts in reads, but only successful ones go
        // into readSizes.
        if (m_failReads || count > m_rx.size())
            return false;
        std::copy(m_rx.begin(), m_rx.begin() + count, buffer);
        m_rx.erase(m_rx.begin(), m_rx.begin() + count);
        readSizes.push_back(count);
        return true;
    }
    bool Close() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const bool wasOpen = m_open;
        m_open = false;
        m_changed.notify_all();
        // A second Close returns false.
        return wasOpen;
    }
    bool Purge(uint32_t) override
    {
        ++purges;
        return true;
    }
    bool Write(const uint8_t* data, uint32_t count) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_tx.insert(m_tx.end(), data, data + count);
        m_changed.notify_all();
        return true;
    }
    bool IsOpen() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_open;
    }
    bool SetPortMonitor(CPortMonitor* monitor) override
    {
        this->monitor = monitor;
        return true;
    }

    void SetOpen(bool open)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open = open;
    }
    // Reads fail while the count keeps claiming bytes (a driver that lost its data).
    void FailReads()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_failReads = true;
        m_alwaysCount = true;
        m_changed.notify_all();
    }
    Bytes Written()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_tx;
    }
    // Waits up to `timeoutMs` until the written bytes satisfy `done`.
    bool WaitWritten(const std::function<bool(const Bytes&)>& done, uint32_t timeoutMs = 20000)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The predicate runs under the lock after each Write's notify; false means the timeout
        // passed first.
        return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return done(m_tx); });
    }
    std::vector<uint32_t> ReadSizes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return readSizes;
    }

    // Atomic, so the test can read these without the lock while the reader thread updates them.
    std::atomic<CPortMonitor*> monitor{nullptr};
    std::atomic<int> purges{0};
    std::atomic<int> waits{0};
    std::atomic<int> reads{0};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    Bytes m_rx;
    Bytes m_tx;
    std::vector<uint32_t> readSizes;
    bool m_open = true;
    bool m_failReads = false;
    bool m_alwaysCount = false;
};

} // namespace olixtest
