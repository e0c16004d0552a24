/*
 * Gives the module's end of a virtual serial line bounded, switch-off-aware reads, writes and
 * sleeps. The constructor sets far-end read timeouts of one 20 ms step, so each wait in the loops
 * ends soon enough to check Off(). ReadExact and Write both go through Pace, which shares one
 * m_lineFree time, so when pacing is on, reads and writes take line time one after another.
 */
#include "Devices/BootLine.h"

#include "Platform/SerialComm.h"

#include <algorithm>
#include <thread>

namespace devices {
namespace {

constexpr std::chrono::milliseconds kReadStep{20};
constexpr uint32_t kBitsPerByte = 10; // start, eight data bits, stop
// Room for a whole data frame of the monitor protocol and the bytes behind it.
constexpr uint32_t kInputQueue = 64 * 1024;

} // namespace

BootLine::BootLine(VirtualSerialLine& line, const std::atomic<bool>& off) : m_line(line), m_off(off)
{
    plat::COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = 0;
    // With no interval timeout, a read returns what arrived within one step, possibly nothing.
    timeouts.ReadTotalTimeoutConstant = static_cast<uint32_t>(kReadStep.count());
    (void)plat::SetCommTimeouts(&m_line.FarEnd(), &timeouts);
    (void)plat::SetupComm(&m_line.FarEnd(), kInputQueue, kInputQueue);
}

uint32_t BootLine::PortSpeed()
{
    return m_line.PortSettings().BaudRate;
}

bool BootLine::ReadExact(uint8_t* buffer, size_t count, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    size_t got = 0;
    // Each read waits at most one step for the bytes still missing, so a switch-off is seen soon.
    while (got < count && !Off() && std::chrono::steady_clock::now() < end) {
        const int32_t n = m_line.FarEnd().Read(buffer + got, static_cast<uint32_t>(count - got));
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    // Paces only the bytes that came, even when the read fell short or the module went off.
    Pace(got);
    return got == count;
}

bool BootLine::Write(const std::vector<uint8_t>& bytes)
{
    if (Off())
        return false;
    Pace(bytes.size());
    return m_line.FarEnd().Write(bytes.data(), static_cast<uint32_t>(bytes.size())) ==
           static_cast<int32_t>(bytes.size());
}

bool BootLine::Sleep(std::chrono::milliseconds ms)
{
    const auto end = std::chrono::steady_clock::now() + ms;
    while (!Off() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kReadStep, end - std::chrono::steady_clock::now()));
    return !Off();
}

void BootLine::Pace(size_t count)
{
    if (!m_paced || count == 0)
        return;
    // A port speed of 0 counts as 1, so the division below cannot be by zero.
    const uint32_t speed = std::max<uint32_t>(PortSpeed(), 1);
    // At 9600 baud, 12 bytes take 12 × 10 × 1e9 / 9600 = 12.5 ms.
    const auto lineTime = std::chrono::nanoseconds(static_cast<int64_t>(count) * kBitsPerByte * 1000000000 / speed);
    // Starting from the later of now and the previous end means back-to-back calls queue up, while
    // an idle line saves up no credit.
    m_lineFree = std::max(m_lineFree, std::chrono::steady_clock::now()) + lineTime;
    std::this_thread::sleep_until(m_lineFree);
}

} // namespace devices
