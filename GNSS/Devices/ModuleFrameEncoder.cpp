/*
 * Frames module packets and takes them apart: EncodeModuleFrame doubles payload DLEs and adds a
 * length and checksum, SplitModuleFrames cuts a byte stream into whole frames and reports how far
 * it got, and ReadModuleFrame checks one frame and undoes the doubling.
 */
#include "Devices/ModuleFrameEncoder.h"

#include <cstddef>

namespace devices {

namespace {
constexpr uint8_t kDle = 0x80;
constexpr uint8_t kEtx = 0x01;

void PutHalves(std::vector<uint8_t>& out, uint32_t value)
{
    // Each byte carries six bits shifted left by one, so header and checksum bytes are even and at
    // most 126, never a DLE; 200 goes out as 16, 6. Values stop at 12 bits.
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
    // The checksum adds everything after the opening DLE up to the payload's end, kept to 12 bits.
    for (size_t i = 1; i < frame.size(); ++i)
        sum += frame[i];
    PutHalves(frame, sum & 0xFFF);
    frame.push_back(kDle);
    frame.push_back(kEtx);
    return frame;
}

std::vector<std::vector<uint8_t>> SplitModuleFrames(std::span<const uint8_t> stream, size_t* consumed)
{
    if (consumed)
        *consumed = 0;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> current;
    bool inFrame = false;
    for (size_t i = 0; i < stream.size(); ++i) {
        const uint8_t byte = stream[i];
        if (!inFrame) {
            // Outside a frame, a DLE ETX is the tail of a frame whose start was lost, so it starts
            // nothing.
            if (byte == kDle && (i + 1 >= stream.size() || stream[i + 1] != kEtx)) {
                inFrame = true;
                current.assign(1, byte);
            }
            continue;
        }
        current.push_back(byte);
        // A DLE as the stream's last byte waits for more input; the next call starts again after
        // the last whole frame.
        if (byte != kDle || i + 1 >= stream.size())
            continue;
        // Inside a frame a DLE is either doubled (data) or the start of the closing DLE ETX.
        const uint8_t next = stream[++i];
        current.push_back(next);
        if (next == kEtx) {
            frames.push_back(current);
            inFrame = false;
            // consumed ends after the last whole frame, so a partial one stays for the caller to
            // keep.
            if (consumed)
                *consumed = i + 1;
        }
    }
    return frames;
}

} // namespace devices

namespace devices {

std::optional<ModuleFrame> ReadModuleFrame(std::span<const uint8_t> frame)
{
    // 0x80, id, sub-ID, two length halves, payload, two checksum halves, 0x80 0x01.
    if (frame.size() < 9 || frame[0] != kDle || frame[frame.size() - 2] != kDle || frame.back() != kEtx)
        return std::nullopt;
    const auto sent = frame.subspan(5, frame.size() - 9);
    const auto halves = [&](size_t at) { return (frame[at] >> 1) | ((frame[at + 1] >> 1) << 6); };
    uint32_t sum = 0;
    for (size_t i = 1; i < 5 + sent.size(); ++i)
        sum += frame[i];
    if (static_cast<size_t>(halves(3)) != sent.size() || static_cast<uint32_t>(halves(5 + sent.size())) != (sum & 0xFFF))
        return std::nullopt;
    ModuleFrame read{frame[1], static_cast<uint8_t>(frame[2] >> 1), {}};
    for (size_t i = 0; i < sent.size(); ++i) {
        // A lone DLE in the payload makes the frame invalid.
        if (sent[i] == kDle && (i + 1 >= sent.size() || sent[++i] != kDle))
            return std::nullopt;
        read.payload.push_back(sent[i]);
    }
    return read;
}

} // namespace devices
