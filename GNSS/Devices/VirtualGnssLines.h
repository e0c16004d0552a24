#pragma once
// "GNS1:", the driver of the GNSS module's power and I/O lines. Every request (I/O control
// 0x00222540 with the 8-byte {u32 function, u32 value}) is appended to "devices/GNS1.txt" under the
// data root as one line "function value", and the line's level is kept: function 0 is the module's
// power.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace devices {

class VirtualGnssLines {
public:
    static constexpr uint32_t kSetLineIoControl = 0x00222540;
    static constexpr uint32_t kPowerLine = 0;

    // Makes "GNS1:" this device for the process.
    static void Register();
    // Every request received so far under the current data root, oldest first: {function, value}.
    static std::vector<std::pair<uint32_t, uint32_t>> Requests();
    // Whether the last request on the power line switched it on.
    static bool Powered();
    // Something of the module that follows its lines (its boot side): told of every request after it
    // is recorded. One at a time; null removes it.
    using LineObserver = std::function<void(uint32_t function, uint32_t value)>;
    static void SetObserver(LineObserver observer);
    // Calls `watcher` at once with the power line's level, then with every level the line is set to,
    // until UnwatchPower returns; the returned ticket names the watch.
    static uint64_t WatchPower(std::function<void(bool on)> watcher);
    static void UnwatchPower(uint64_t ticket);
};

} // namespace devices
