#pragma once
// The module's end of its boot serial line as the boot ROM and the boot monitor use it: reads that
// wait a bounded time and give up when the module is switched off, and, when asked, the pace of a
// real line at the speed the port end has set (ten bit times per byte, each direction in turn).
#include "Devices/VirtualSerialLine.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace devices {

class BootLine {
public:
    BootLine(VirtualSerialLine& line, const std::atomic<bool>& off);

    void SetPaced(bool paced) { m_paced = paced; }
    // Exactly `count` bytes within `timeout`; false when they did not come or the module went off.
    bool ReadExact(uint8_t* buffer, size_t count, std::chrono::milliseconds timeout);
    bool Write(const std::vector<uint8_t>& bytes);
    bool Off() const { return m_off.load(); }
    // Sleeps `ms` unless the module is switched off first; false when it was.
    bool Sleep(std::chrono::milliseconds ms);
    uint32_t PortSpeed();

private:
    // Holds the caller for the line time of `count` bytes at the port end's speed.
    void Pace(size_t count);

    VirtualSerialLine& m_line;
    const std::atomic<bool>& m_off;
    bool m_paced = false;
    std::chrono::steady_clock::time_point m_lineFree{};
};

} // namespace devices
