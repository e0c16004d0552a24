#pragma once
// Helpers of the port tests: reading the far end of a line, and catching the platform's debug lines.
#include "Platform/Device.h"
#include "support/WaitFor.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace porttest {

// Reads `count` bytes from a serial device (far end of a virtual line), waiting up to the deadline.
std::vector<uint8_t> ReadExactly(plat::Device& device, size_t count);

std::vector<uint8_t> Bytes(const std::string& text);

// Collects the platform's debug lines while it lives.
class DebugLines {
public:
    DebugLines();
    ~DebugLines();
    bool Contains(const std::string& line);
    size_t Count(const std::string& line);

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

} // namespace porttest
