#pragma once
// The module's frame as the module itself sends it, written here independently of the service's
// own reader and writer:
//   0x80 | id | sub-ID<<1 | length halves (2) | payload (0x80 doubled) | checksum halves (2) | 0x80 0x01
// The 12-bit length counts the payload as sent; the 12-bit checksum sums every byte from the id to
// the last payload byte as sent. Each 12-bit value goes out as two 6-bit halves shifted left by one,
// low half first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace devices {

std::vector<uint8_t> EncodeModuleFrame(uint8_t id, uint8_t subId, const std::vector<uint8_t>& payload);

// Cuts a stream of module frames (as in a module-frame record file) into whole frames; bytes outside
// a frame are dropped. `consumed`, when given, receives the number of bytes up to the end of the
// last whole frame, so that a stream read in pieces can be cut as it arrives.
std::vector<std::vector<uint8_t>> SplitModuleFrames(std::span<const uint8_t> stream, size_t* consumed = nullptr);

// A whole frame's content: the payload without the doubling of 0x80.
struct ModuleFrame {
    uint8_t id = 0;
    uint8_t subId = 0;
    std::vector<uint8_t> payload;
};
// Nothing when the frame's length or checksum does not hold or a 0x80 in it stands alone.
std::optional<ModuleFrame> ReadModuleFrame(std::span<const uint8_t> frame);

} // namespace devices
