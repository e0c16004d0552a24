#pragma once
// The pace of one direction of a serial line, as a UART sends: every character takes its start bit,
// data bits, parity bit and stop bits at the line's baud rate, and the next one follows when it has
// ended (at once on a line that has been idle).
#include "Platform/SerialComm.h"

#include <chrono>
#include <cstddef>

namespace devices {

class LineClock {
public:
    // The time one character takes with these settings; zero without a baud rate.
    static std::chrono::nanoseconds CharacterTime(const plat::DCB& dcb);

    // A transmission begins: an idle line starts now, a busy one where its last character ended.
    void Begin();
    // Waits until `count` more characters of `character` each have crossed the line.
    void Carry(size_t count, std::chrono::nanoseconds character);

private:
    std::chrono::steady_clock::time_point m_free{};
};

} // namespace devices
