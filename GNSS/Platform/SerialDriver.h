#pragma once
// The common part of every serial stream driver: the serial I/O controls, the input queue, the
// line events and errors, and the event wait. A concrete driver moves the bytes: it hands received
// bytes and line conditions in (Receive, ReceiveCondition) and sends what the port writes (Transmit).
#include "Platform/SerialComm.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace plat {

class SerialDriver : public Device {
public:
    static constexpr uint32_t kDefaultQueueSize = 4096;

    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override;
    // Takes queued bytes; waits as the read time-outs say (not at all with MAXDWORD, 0, 0), or until
    // PURGE_RXABORT ends the pending reads.
    int32_t Read(void* buffer, uint32_t size) override;
    // Sends through the driver within the write time-outs; fewer bytes than asked is a short write.
    int32_t Write(const void* data, uint32_t size) override;

protected:
    SerialDriver();

    // Stores received bytes; what does not fit the input queue is lost and flagged CE_RXOVER.
    void Receive(const uint8_t* data, size_t size);
    // A line condition: EV_BREAK with CE_BREAK, EV_ERR with CE_FRAME, CE_RXPARITY or CE_OVERRUN.
    void ReceiveCondition(uint32_t events, uint32_t errors);

    // Hooks of the concrete driver. ApplyState may refuse a setting the line cannot take.
    virtual bool ApplyState(const DCB& dcb) = 0;
    virtual int32_t Transmit(const uint8_t* data, uint32_t size, uint32_t timeoutMs) = 0;
    virtual void PurgeLine(uint32_t /*flags*/) {}
    virtual bool Escape(uint32_t /*function*/) { return true; }

    // Lets a test driver make a status query fail (the line error path of a port).
    virtual bool StatusReadable() { return true; }

private:
    bool WaitOnMask(uint32_t& events);
    void RaiseLocked(uint32_t events);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<uint8_t> m_input;
    uint32_t m_inputLimit = kDefaultQueueSize;
    uint32_t m_mask = 0;
    uint32_t m_maskGeneration = 0; // a new mask ends every pending wait
    uint32_t m_history = 0;        // events of the mask since it was set, not yet reported
    uint32_t m_errors = 0;
    uint32_t m_readAborts = 0; // each abort ends the reads pending then
    DCB m_dcb;
    COMMTIMEOUTS m_timeouts;
};

} // namespace plat
