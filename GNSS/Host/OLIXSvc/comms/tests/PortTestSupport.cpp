/*
 * Test helpers over the platform layer: ReadExactly drains a serial device's far end by polling
 * until it holds the asked count, and DebugLines installs a debug listener for its own lifetime,
 * keeping every line it hears for Contains and Count.
 */
#include "PortTestSupport.h"

#include "Platform/DebugOutput.h"
#include "Platform/SerialComm.h"

#include <algorithm>

namespace porttest {

std::vector<uint8_t> ReadExactly(plat::Device& device, size_t count)
{
    // A read interval timeout of MAXDWORD asks each Read to return with what is already buffered,
    // so the wait below polls instead of sleeping inside a read.
    plat::COMMTIMEOUTS immediate;
    immediate.ReadIntervalTimeout = plat::MAXDWORD;
    (void)plat::SetCommTimeouts(&device, &immediate);
    std::vector<uint8_t> bytes;
    uint8_t chunk[1024];
    olixtest::WaitFor([&] {
        int32_t got = device.Read(chunk, static_cast<uint32_t>(std::min(sizeof chunk, count - bytes.size())));
        if (got > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        return bytes.size() == count;
    });
    return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

DebugLines::DebugLines()
{
    plat::SetDebugListener([this](const char* text) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.emplace_back(text);
    });
}

DebugLines::~DebugLines()
{
    // The listener captures this, so it is removed before the object and its lines go away.
    plat::SetDebugListener({});
}

bool DebugLines::Contains(const std::string& line)
{
    return Count(line) > 0;
}

size_t DebugLines::Count(const std::string& line)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<size_t>(std::count(m_lines.begin(), m_lines.end(), line));
}

} // namespace porttest
