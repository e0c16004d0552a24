#pragma once
// The common part of the virtual devices that speak the module framing on their serial line (the
// sensor board, the rangefinder): one thread reads the host's commands as they arrive and hands
// each whole frame to the device, another sends what the device streams when it is due.
#include "Devices/ModuleFrameEncoder.h"
#include "Platform/Device.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace devices {

class FramedDevice {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr uint8_t kAckId = 17;

    virtual ~FramedDevice() = default;
    FramedDevice(const FramedDevice&) = delete;
    FramedDevice& operator=(const FramedDevice&) = delete;

    void Start();
    // A device stops in its own destructor, before its part of the object goes.
    void Stop();
    // The commands the device has read, in order.
    std::vector<ModuleFrame> Commands();

protected:
    // `line` is the device's end of the serial line; it must outlive the device.
    explicit FramedDevice(plat::Device& line) : m_line(line) {}

    // One command of the host. The caller holds m_lock.
    virtual void Take(const ModuleFrame& command) = 0;
    // Sends what is due at `now`; the time it is next due, or nothing while the device is quiet. The
    // caller holds m_lock.
    virtual std::optional<Clock::time_point> SendDue(Clock::time_point now) = 0;
    // The stream's pace changed; the caller holds m_lock.
    void Wake() { m_wake.notify_all(); }
    // Acknowledges `command` with `status` (17: acknowledged id and sub-id, status, reason 0).
    void Acknowledge(const ModuleFrame& command, uint8_t status);
    void Write(const std::vector<uint8_t>& bytes);

    plat::Device& m_line;
    std::mutex m_lock; // the line's write side, the commands and the device's state

private:
    void Listen();
    void Stream();

    std::condition_variable m_wake;
    std::vector<uint8_t> m_pending;
    std::vector<ModuleFrame> m_commands;
    std::thread m_listener;
    std::thread m_streamer;
    std::atomic<bool> m_stop{false};
};

} // namespace devices
