#pragma once
// A hostile newer ZEMP frame: its length bytes, read without the 6-bit masks of their halves, claim
// more data bytes than the parser's output record holds, and the frame carries that many. Checksum
// and DLE count are right, so only the length field can stop it.
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

#include <cstdint>
#include <vector>

namespace hostile {

constexpr uint32_t kOversizedData = 8000; // 8006 bytes counted: under the 8192-byte limit

inline std::vector<uint8_t> OversizedNewerFrame()
{
    const uint8_t lengthHigh = kOversizedData >> 5, lengthLow = (kOversizedData & 31) << 1;
    std::vector<uint8_t> frame;
    frame.reserve(5 + kOversizedData + 4); // filled in place: no early bytes are moved
    frame.insert(frame.end(), {zempframe::kNewerDle, 0x12, 0x34, lengthHigh, lengthLow});
    frame.insert(frame.end(), kOversizedData, 0x55);
    const uint32_t sum = (0x12 + 0x34 + lengthHigh + lengthLow + 0x55 * kOversizedData) & 0xFFF;
    frame.insert(frame.end(), {zempframe::NewerHigh(sum), zempframe::NewerLow(sum), zempframe::kNewerDle,
                               zempframe::kNewerEtx});
    return frame;
}

} // namespace hostile
