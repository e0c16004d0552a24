#pragma once
// Module frames as the command tests expect them, from the virtual module's own frame writer,
// which is written from the frame layout alone and pinned to known frames by its tests.
#include "Devices/ModuleFrameEncoder.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace olixtest::frames {

using Bytes = std::vector<uint8_t>;

inline Bytes CommandFrame(uint8_t id, uint8_t subId, const Bytes& payload)
{
    return devices::EncodeModuleFrame(id, subId, payload);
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
