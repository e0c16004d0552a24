#include "Devices/ModuleFrameEncoder.h"

#include <cstddef>

namespace devices {

namespace {
constexpr uint8_t kDle = 0x80;
constexpr uint8_t kEtx = 0x01;

void PutHalves(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>((value & 63) << 1));
    out.push_back(static_cast<uint8_t>(((value >> 6) & 63) << 1));
}
} // namespace

std::vector<uint8_t> EncodeModuleFrame(uint8_t id, uint8_t subId, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> sent;
    for (uint8_t byte : payload) {
        sent.push_back(byte);
        if (byte == kDle)
            sent.push_back(byte);
    }
    std::vector<uint8_t> frame{kDle, id, static_cast<uint8_t>((subId & 63) << 1)};
    PutHalves(frame, static_cast<uint32_t>(sent.size()));
    frame.insert(frame.end(), sent.begin(), sent.end());
    uint32_t sum = 0;
    for (size_t i = 1; i < frame.size(); ++i)
        sum += frame[i];
    PutHalves(frame, sum & 0xFFF);
    frame.push_back(kDle);
    frame.push_back(kEtx);
    return frame;
}

std::vector<std::vector<uint8_t>> SplitModuleFrames(const std::vector<uint8_t>& stream)
{
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> current;
    bool inFrame = false;
    for (size_t i = 0; i < stream.size(); ++i) {
        const uint8_t byte = stream[i];
        if (!inFrame) {
            if (byte == kDle && (i + 1 >= stream.size() || stream[i + 1] != kEtx)) {
                inFrame = true;
                current.assign(1, byte);
            }
            continue;
        }
        current.push_back(byte);
        if (byte != kDle || i + 1 >= stream.size())
            continue;
        // Inside a frame a DLE is either doubled (data) or the start of the closing DLE ETX.
        const uint8_t next = stream[++i];
        current.push_back(next);
        if (next == kEtx) {
            frames.push_back(current);
            inFrame = false;
        }
    }
    return frames;
}

} // namespace devices
