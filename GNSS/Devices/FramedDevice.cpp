/*
 * Runs a framed virtual device on two threads that share m_lock: Listen collects bytes, cuts whole
 * frames and passes each command to Take, while Stream repeatedly asks SendDue what to send and
 * sleeps until the time it returns, or until Wake or Stop.
 */
#include "Devices/FramedDevice.h"

#include "Devices/ModulePayloadWriter.h"
#include "Platform/SerialComm.h"

namespace devices {

void FramedDevice::Start()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A running device ignores a second Start.
    if (m_listener.joinable())
        return;
    m_stop = false;
    m_listener = std::thread(&FramedDevice::Listen, this);
    m_streamer = std::thread(&FramedDevice::Stream, this);
}

void FramedDevice::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock so the streamer, which checks it under the same lock before waiting,
        // cannot miss the notification.
        m_stop = true;
    }
    m_wake.notify_all();
    (void)plat::SetCommMask(&m_line, 0); // ends the listener's event wait
    if (m_listener.joinable())
        m_listener.join();
    if (m_streamer.joinable())
        m_streamer.join();
}

std::vector<ModuleFrame> FramedDevice::Commands()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

void FramedDevice::Write(const std::vector<uint8_t>& bytes)
{
    (void)m_line.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void FramedDevice::Acknowledge(const ModuleFrame& command, uint8_t status)
{
    PayloadWriter ack;
    ack.Put(command.id).Put(command.subId).Put(status).Put<uint32_t>(0);
    Write(EncodeModuleFrame(kAckId, 0, ack.Bytes()));
}

// The mask is set again before each read, so bytes that come during it raise the next event.
void FramedDevice::Listen()
{
    // After Stop's zero mask ends the wait, this check of m_stop ends the loop.
    while (plat::SetCommMask(&m_line, plat::EV_RXCHAR) && !m_stop) {
        uint8_t buffer[512];
        // Reads until the line has nothing more, and parses each chunk with m_lock held, so Take
        // runs under it.
        for (int32_t n; (n = m_line.Read(buffer, sizeof buffer)) > 0;) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_pending.insert(m_pending.end(), buffer, buffer + n);
            size_t consumed = 0;
            for (const std::vector<uint8_t>& frame : SplitModuleFrames(m_pending, &consumed)) {
                if (std::optional<ModuleFrame> command = ReadModuleFrame(frame)) {
                    m_commands.push_back(*command);
                    Take(*command);
                }
            }
            // A partial frame at the end stays in m_pending until the rest arrives.
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(consumed));
        }
        uint32_t events = 0;
        (void)plat::WaitCommEvent(&m_line, &events);
    }
}

void FramedDevice::Stream()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stop) {
        if (const std::optional<Clock::time_point> next = SendDue(Clock::now()))
            m_wake.wait_until(guard, *next);
        else
            m_wake.wait(guard);
    }
}

} // namespace devices
