/*
 * Implements the serial control codes, the input queue and the event wait that every concrete
 * driver shares. All of this state sits under one mutex, m_lock, with one condition variable,
 * m_changed. The driver's thread pushes bytes through Receive and conditions through
 * ReceiveCondition. These append to the queue, OR into m_errors and, through RaiseLocked, into
 * m_history as filtered by the current mask, then notify. Read waits for enough bytes or an abort,
 * and WaitOnMask waits for a masked event or a new mask. The counters m_readAborts and
 * m_maskGeneration let a waiter see that its wait was cancelled. The hooks ApplyState, Transmit,
 * PurgeLine and Escape are called without the lock.
 */
#include "Platform/SerialDriver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace plat {
namespace {

// The input must be exactly the size of T. For example, a uint32_t[2] needs inSize 8, so a larger
// buffer is refused too.
template <typename T>
bool Take(const void* in, uint32_t inSize, T& value)
{
    if (!in || inSize != sizeof(T))
        return false;
    std::memcpy(&value, in, sizeof(T));
    return true;
}

// A larger output buffer is accepted; `returned` gets only sizeof(T).
template <typename T>
bool Give(const T& value, void* out, uint32_t outSize, uint32_t* returned)
{
    if (!out || outSize < sizeof(T))
        return false;
    std::memcpy(out, &value, sizeof(T));
    if (returned)
        *returned = sizeof(T);
    return true;
}

} // namespace

SerialDriver::SerialDriver()
{
    // GET_DCB reports 9600 until a SET_DCB succeeds. The line itself is not set here.
    m_dcb.BaudRate = 9600;
}

bool SerialDriver::IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                             uint32_t* returned)
{
    // Zeroed first, so that every failing path reports no bytes.
    if (returned)
        *returned = 0;
    switch (code) {
    case IOCTL_SERIAL_SET_QUEUE_SIZE: {
        uint32_t sizes[2];
        // Only the input size, the first element, is used, and 0 is refused. A limit below the
        // current queue length drops nothing, but Receive takes no more until reads bring the
        // queue under the limit.
        if (!Take(in, inSize, sizes) || sizes[0] == 0)
            return false;
        std::lock_guard<std::mutex> guard(m_lock);
        m_inputLimit = sizes[0];
        return true;
    }
    case IOCTL_SERIAL_GET_DCB: {
        std::lock_guard<std::mutex> guard(m_lock);
        return Give(m_dcb, out, outSize, returned);
    }
    case IOCTL_SERIAL_SET_DCB: {
        DCB dcb;
        // The DCB is stored only after the line has accepted it, so GET_DCB shows what the line is
        // running.
        if (!Take(in, inSize, dcb) || !ApplyState(dcb))
            return false;
        std::lock_guard<std::mutex> guard(m_lock);
        m_dcb = dcb;
        return true;
    }
    case IOCTL_SERIAL_GET_TIMEOUTS: {
        std::lock_guard<std::mutex> guard(m_lock);
        return Give(m_timeouts, out, outSize, returned);
    }
    case IOCTL_SERIAL_SET_TIMEOUTS: {
        COMMTIMEOUTS timeouts;
        if (!Take(in, inSize, timeouts))
            return false;
        std::lock_guard<std::mutex> guard(m_lock);
        m_timeouts = timeouts;
        return true;
    }
    case IOCTL_SERIAL_SET_WAIT_MASK: {
        uint32_t mask;
        if (!Take(in, inSize, mask))
            return false;
        std::lock_guard<std::mutex> guard(m_lock);
        m_mask = mask;
        // A new mask discards the old history and bumps the generation, so every pending
        // WaitOnMask returns with no events.
        m_history = 0;
        ++m_maskGeneration;
        m_changed.notify_all();
        return true;
    }
    case IOCTL_SERIAL_WAIT_ON_MASK: {
        uint32_t events = 0;
        // `events` stays 0 when the mask is 0 or when a new mask ended the wait.
        return WaitOnMask(events) && Give(events, out, outSize, returned);
    }
    case IOCTL_SERIAL_GET_COMMSTATUS: {
        // A gone line fails the query before any state is read or cleared.
        if (!StatusReadable())
            return false;
        SERIAL_STATUS status;
        std::lock_guard<std::mutex> guard(m_lock);
        // Errors are read and cleared together, so each error is reported once. cbInQue is the
        // number of bytes queued.
        status.Errors = std::exchange(m_errors, 0);
        status.Status.cbInQue = static_cast<uint32_t>(m_input.size());
        return Give(status, out, outSize, returned);
    }
    case IOCTL_SERIAL_PURGE: {
        uint32_t flags;
        if (!Take(in, inSize, flags))
            return false;
        // RXABORT also bumps m_readAborts, so every Read waiting at that moment returns with what
        // is queued, which is now nothing.
        if (flags & (PURGE_RXABORT | PURGE_RXCLEAR)) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_input.clear();
            if (flags & PURGE_RXABORT) {
                ++m_readAborts;
                m_changed.notify_all();
            }
        }
        // Called for every flag set; the concrete driver also flushes its line's own buffers.
        PurgeLine(flags);
        return true;
    }
    case IOCTL_SERIAL_ESCAPE: {
        uint32_t function;
        return Take(in, inSize, function) && Escape(function);
    }
    default:
        return false;
    }
}

bool SerialDriver::WaitOnMask(uint32_t& events)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // With no mask, the wait succeeds at once and reports 0.
    if (m_mask == 0)
        return true; // nothing to wait for: report no event at once
    const uint32_t generation = m_maskGeneration;
    // Wakes on a masked event or on a mask change.
    m_changed.wait(guard, [&] { return (m_history & m_mask) != 0 || m_maskGeneration != generation; });
    // If the mask changed, the history now belongs to the new mask and is left for its waiters.
    if (m_maskGeneration == generation) {
        events = m_history & m_mask;
        m_history = 0;
    }
    return true;
}

void SerialDriver::RaiseLocked(uint32_t events)
{
    // Events outside the current mask are dropped, not kept for a later mask.
    if (events & m_mask) {
        m_history |= events & m_mask;
        m_changed.notify_all();
    }
}

void SerialDriver::Receive(const uint8_t* data, size_t size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // For example, with limit 4096 and 4000 bytes queued, 200 arriving bytes give room 96: 96 are
    // queued, 104 are lost, and CE_RXOVER is set.
    size_t room = m_inputLimit > m_input.size() ? m_inputLimit - m_input.size() : 0;
    size_t taken = std::min(room, size);
    m_input.insert(m_input.end(), data, data + taken);
    if (taken < size)
        m_errors |= CE_RXOVER;
    if (taken > 0)
        RaiseLocked(EV_RXCHAR);
    m_changed.notify_all(); // a reader waiting for bytes
}

void SerialDriver::ReceiveCondition(uint32_t events, uint32_t errors)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_errors |= errors;
    RaiseLocked(events);
}

int32_t SerialDriver::Read(void* buffer, uint32_t size)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const COMMTIMEOUTS t = m_timeouts;
    // MAXDWORD, 0, 0 means take what is queued and never wait. ReadIntervalTimeout matters only
    // for this test.
    const bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                           t.ReadTotalTimeoutConstant == 0;
    if (!immediate) {
        // For example, multiplier 10, constant 100 and 20 bytes give 300 ms. A total of 0 waits
        // without limit for all the bytes or an abort.
        const uint64_t totalMs = uint64_t(t.ReadTotalTimeoutMultiplier) * size + t.ReadTotalTimeoutConstant;
        const uint32_t aborts = m_readAborts;
        auto ready = [&] { return m_input.size() >= size || m_readAborts != aborts; };
        if (totalMs == 0)
            m_changed.wait(guard, ready);
        else
            m_changed.wait_for(guard, std::chrono::milliseconds(totalMs), ready);
    }
    // After a timeout this can be fewer than `size`, or 0.
    size_t n = std::min<size_t>(size, m_input.size());
    std::copy_n(m_input.begin(), n, static_cast<uint8_t*>(buffer));
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int32_t>(n);
}

int32_t SerialDriver::Write(const void* data, uint32_t size)
{
    COMMTIMEOUTS t;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        t = m_timeouts;
    }
    uint64_t totalMs = uint64_t(t.WriteTotalTimeoutMultiplier) * size + t.WriteTotalTimeoutConstant;
    // A total of 0, or one that does not fit below MAXDWORD, means no limit. For example, 2 ms per
    // byte for 100 bytes plus 50 gives 250 ms.
    uint32_t timeoutMs = totalMs == 0 || totalMs >= MAXDWORD ? MAXDWORD : static_cast<uint32_t>(totalMs);
    return Transmit(static_cast<const uint8_t*>(data), size, timeoutMs);
}

} // namespace plat
