#pragma once
// An independent reading of the frame tables, used to check the golden vectors and the parsers.
// It decodes one complete frame held whole in memory by offsets, with no state machine, and
// rejects anything that does not match the tables exactly.
#include <cstdint>
#include <optional>
#include <vector>

namespace reference {

using Bytes = std::vector<uint8_t>;

struct Frame {
    uint32_t id = 0;
    uint32_t subId = 0;
    Bytes payload; // without stuffing
};

// 0x80 id sub<<1 Llow Lhigh payload(0x80 doubled) Clow Chigh 0x80 0x01
std::optional<Frame> DecodeModuleFrame(const Bytes& frame);
// 0x10 id(idBytes) data(0x10 doubled) [sum16 big-endian, 0x10 doubled] 0x10 0x03; payload = data.
std::optional<Frame> DecodeClassicZemp(const Bytes& frame, int idBytes, bool withSum);
// 0x80 idH idL Lhigh Llow data(0x80 doubled) Chigh Clow 0x80 0x01
std::optional<Frame> DecodeNewerZemp(const Bytes& frame);

} // namespace reference
