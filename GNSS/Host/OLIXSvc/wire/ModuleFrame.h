#pragma once
// Constants of the module frame: 0x80 id sub-ID<<1 length(2) payload(0x80 doubled) checksum(2)
// 0x80 0x01, with 12-bit length and checksum carried as two 6-bit halves, each shifted left by one.
#include <cstdint>

namespace moduleframe {

constexpr uint8_t kDle = 0x80;
constexpr uint8_t kEtx = 0x01;
// Counted bytes around the payload: id, sub-ID, two length and two checksum bytes.
constexpr uint32_t kOverhead = 6;
// The reader holds 4096 counted bytes at most, so the largest payload as sent is 4089 bytes.
constexpr uint32_t kReaderLimit = 4096;
constexpr uint32_t kMaxPayloadAsSent = kReaderLimit - kOverhead - 1;

constexpr uint8_t LowHalf(uint32_t value) { return static_cast<uint8_t>((value & 63) << 1); }
constexpr uint8_t HighHalf(uint32_t value) { return static_cast<uint8_t>(((value >> 6) & 63) << 1); }
constexpr uint32_t FromHalves(uint8_t low, uint8_t high) { return ((high & 0x7E) << 5) | ((low >> 1) & 0x3F); }

} // namespace moduleframe
