#pragma once
// The accessory USB host controller "HCD1:" as a virtual device: it takes the platform's I/O
// controls and records their codes, in order, for whoever looks.
#include <cstdint>
#include <string>
#include <vector>

namespace devices {

class VirtualUsbHostController {
public:
    static void Register(const std::string& deviceName = "HCD1:");
    // The I/O control codes received since the last Clear, by every opening of the device.
    static std::vector<uint32_t> Controls();
    static void Clear();
};

} // namespace devices
