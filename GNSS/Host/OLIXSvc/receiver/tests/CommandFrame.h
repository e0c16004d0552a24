#pragma once
// Module frames written from the frame layout alone, for the bytes the command
// tests expect: 0x80, id, sub-ID << 1, the payload length as two 6-bit halves, the payload with
// every 0x80 doubled, the 12-bit sum of id to payload as two 6-bit halves, 0x80 0x01.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace olixtest::frames {

using Bytes = std::vector<uint8_t>;

inline Bytes CommandFrame(uint8_t id, uint8_t subId, const Bytes& payload)
{
    Bytes counted{id, static_cast<uint8_t>((subId & 63) << 1), 0, 0};
    for (uint8_t byte : payload) {
        counted.push_back(byte);
        if (byte == 0x80)
            counted.push_back(byte);
    }
    const uint32_t length = static_cast<uint32_t>(counted.size() - 4);
    counted[2] = static_cast<uint8_t>((length & 63) << 1);
    counted[3] = static_cast<uint8_t>(((length >> 6) & 63) << 1);
    uint32_t sum = 0;
    for (uint8_t byte : counted)
        sum += byte;
    sum &= 0xFFF;
    Bytes frame{0x80};
    frame.insert(frame.end(), counted.begin(), counted.end());
    frame.insert(frame.end(), {static_cast<uint8_t>((sum & 63) << 1), static_cast<uint8_t>(((sum >> 6) & 63) << 1), 0x80, 0x01});
    return frame;
}

// The frame's checksum, as the send log prints it.
inline uint32_t FrameChecksum(const Bytes& frame)
{
    const size_t n = frame.size();
    return ((frame[n - 3] >> 1) << 6) | (frame[n - 4] >> 1);
}

inline Bytes Zeros(size_t count) { return Bytes(count, 0); }

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace olixtest::frames
