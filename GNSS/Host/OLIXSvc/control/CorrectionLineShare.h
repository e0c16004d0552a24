#pragma once
// The share of the module line that forwarded corrections may take: half of what its 230400 baud with
// odd parity (11 bits a character) carries, so that the service's own commands never wait behind a
// client's corrections, however fast the client sends them. A block goes while the share is not
// overdrawn and is counted against it; the share refills with the steady clock, saving up at most a
// quarter of a second's worth. A block larger than the savings still goes once nothing is owed, so no
// block is too large ever to pass.
#include <cstdint>

class CCorrectionLineShare {
public:
    static constexpr double kBytesPerSecond = 230400.0 / 11.0 / 2.0;
    static constexpr double kMostSaved = kBytesPerSecond / 4.0;

    // Whether `bytes` of corrections may go to the module now; they are counted when they may.
    bool Take(uint32_t bytes);

private:
    uint64_t m_lastNs = 0; // 0: never asked
    double m_saved = kMostSaved; // bytes; below zero while a large block is paid off
};
