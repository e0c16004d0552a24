#pragma once
// A base station's corrections as it sends them: once a second an epoch of about 5 KB of RTCM 3, its
// position (1005) and ten observation messages (1077), a frame a write 2 ms apart.
#include "support/RtcmFrame.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace olixtest {

// An RTCM 3 message of `length` bytes: its 12-bit number, then arbitrary contents.
inline std::string RtcmMessage(uint32_t number, size_t length, std::mt19937& random)
{
    std::string message(length, '\0');
    for (char& c : message)
        c = static_cast<char>(random());
    message[0] = static_cast<char>(number >> 4);
    message[1] = static_cast<char>((number & 0x0F) << 4 | (message[1] & 0x0F));
    return message;
}

// The frames of one epoch, 4935 bytes: a 25-byte 1005 frame and ten 491-byte 1077 frames.
inline std::vector<std::string> BaseStationEpoch(uint32_t epoch)
{
    std::mt19937 random(epoch);
    std::vector<std::string> frames{RtcmFrame(RtcmMessage(1005, 19, random))};
    for (int i = 0; i < 10; ++i)
        frames.push_back(RtcmFrame(RtcmMessage(1077, 485, random)));
    return frames;
}

// Writes `epochs` epochs, each a second after the one before really began (a late start never brings
// two closer), a frame a write 2 ms apart; then, a second later, the first frame of the next epoch,
// so that a block a reader still holds open is handed on. Returns the bytes of the epochs, without
// that last frame; nothing when a write failed.
inline std::optional<std::string> SendBaseStationEpochs(uint32_t epochs, const std::function<bool(const std::string&)>& write)
{
    using namespace std::chrono;
    std::string sent;
    auto epochAt = steady_clock::now();
    for (uint32_t epoch = 0; epoch < epochs; ++epoch) {
        std::this_thread::sleep_until(epochAt);
        const auto began = steady_clock::now();
        epochAt = began + seconds(1);
        auto frameAt = began;
        for (const std::string& frame : BaseStationEpoch(epoch)) {
            std::this_thread::sleep_until(frameAt);
            if (!write(frame))
                return std::nullopt;
            sent += frame;
            frameAt += milliseconds(2);
        }
    }
    std::this_thread::sleep_until(epochAt);
    if (!write(BaseStationEpoch(epochs).front()))
        return std::nullopt;
    return sent;
}

} // namespace olixtest
