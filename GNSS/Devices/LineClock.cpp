/*
 * Paces serial output: CharacterTime gives one character's duration, Begin sets where a
 * transmission starts, and Carry advances that point and sleeps until it.
 */
#include "Devices/LineClock.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace devices {

std::chrono::nanoseconds LineClock::CharacterTime(const plat::DCB& dcb)
{
    if (dcb.BaudRate == 0)
        return std::chrono::nanoseconds(0);
    // Stop bits other than one or one and a half count as two; 8 data bits, no parity and one stop
    // bit at 115200 baud is 10 bits, or 86806 ns.
    const double stopBits = dcb.StopBits == plat::ONESTOPBIT ? 1.0 : dcb.StopBits == plat::ONE5STOPBITS ? 1.5 : 2.0;
    const double bits = 1.0 + dcb.ByteSize + (dcb.Parity != plat::NOPARITY ? 1.0 : 0.0) + stopBits;
    return std::chrono::nanoseconds(std::llround(bits * 1e9 / dcb.BaudRate));
}

void LineClock::Begin()
{
    m_free = std::max(m_free, std::chrono::steady_clock::now());
}

void LineClock::Carry(size_t count, std::chrono::nanoseconds character)
{
    m_free += character * static_cast<int64_t>(count);
    std::this_thread::sleep_until(m_free);
}

} // namespace devices
