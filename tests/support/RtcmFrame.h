#pragma once
// An RTCM 3 frame as a base station sends it: preamble, 10-bit length, the message, then the CRC-24Q
// of all before it.
#include <cstdint>
#include <string>

namespace olixtest {

inline std::string RtcmFrame(const std::string& message)
{
    std::string frame{'\xD3', static_cast<char>(message.size() >> 8 & 0x03), static_cast<char>(message.size() & 0xFF)};
    frame += message;
    uint32_t crc = 0;
    for (const char c : frame) {
        crc ^= static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x1000000)
                crc ^= 0x1864CFB;
        }
    }
    return frame + std::string{static_cast<char>(crc >> 16), static_cast<char>(crc >> 8), static_cast<char>(crc)};
}

} // namespace olixtest
