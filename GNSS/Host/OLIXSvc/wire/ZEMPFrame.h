#pragma once
// Constants of the two ZEMP framings.
//   classic: 0x10 id(1..3 bytes) data(0x10 doubled) [16-bit sum] 0x10 0x03
//   newer:   0x80 id(2) length(2) data(0x80 doubled) checksum(2) 0x80 0x01
#include <cstdint>

namespace zempframe {

constexpr uint8_t kClassicDle = 0x10;
constexpr uint8_t kClassicEtx = 0x03;
constexpr uint8_t kNewerDle = 0x80;
constexpr uint8_t kNewerEtx = 0x01;
// Second byte of a one-byte id in the newer framing.
constexpr uint8_t kNewerShortId = 0xFF;
// Counted bytes around the data of a newer frame: id, length and checksum, two each.
constexpr uint32_t kNewerOverhead = 6;
// The newer length field holds 12 bits of data bytes as sent.
constexpr uint32_t kNewerMaxData = 4095;
// A classic frame is dropped once the bytes after its first id byte (before DLE ETX) reach this count
// as received, a doubled DLE counting two.
constexpr uint32_t kClassicReceivedLimit = 1024;
// A newer frame is dropped once its received bytes reach this count.
constexpr uint32_t kNewerReceivedLimit = 8192;

constexpr uint8_t NewerHigh(uint32_t value) { return static_cast<uint8_t>(((value >> 6) & 63) << 1); }
constexpr uint8_t NewerLow(uint32_t value) { return static_cast<uint8_t>((value & 63) << 1); }
// Reads back the 12-bit value of two halves; the bits a half cannot hold are ignored, so whatever a
// client sends, the value is at most 4095.
constexpr uint32_t FromNewerHalves(uint8_t high, uint8_t low)
{
    return (static_cast<uint32_t>((high >> 1) & 63) << 6) | ((low >> 1) & 63);
}

} // namespace zempframe
