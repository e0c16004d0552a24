#pragma once
// A device of the table that is a host serial line (a UART, a USB adapter, a pseudo-terminal): the
// platform's serial driver over termios. Any bit rate goes (rates without a standard code are set
// as they are), line settings come through the serial I/O controls, and a line break, a parity or
// framing error and an overrun arrive as line events, as on the platform.
#include "Platform/IoWaiter.h"
#include "Platform/LineMarks.h"
#include "Platform/SerialDriver.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace plat {

class SerialDevice : public SerialDriver {
public:
    // Opens `hostPath` for one opener at a time, in raw mode; on failure the result is null and
    // `error` says why.
    static std::unique_ptr<SerialDevice> Open(const std::string& hostPath, uint32_t& error);
    ~SerialDevice() override;

    int NativeHandle() const override { return m_fd; }

protected:
    bool ApplyState(const DCB& dcb) override;
    int32_t Transmit(const uint8_t* data, uint32_t size, uint32_t timeoutMs) override;
    void PurgeLine(uint32_t flags) override;
    bool Escape(uint32_t function) override;
    bool StatusReadable() override { return !m_lineGone; }

private:
    explicit SerialDevice(int fd);
    void ReceiveLoop();
    // Takes the line's marks out of the byte stream (breaks, errored bytes) as line events.
    void Unmark(const uint8_t* bytes, size_t count);

    int m_fd;
    IoWaiter m_waiter;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_parity{false};
    std::atomic<bool> m_lineGone{false};
    LineMarks m_marks; // receive thread only
    std::thread m_receiver;
};

} // namespace plat
