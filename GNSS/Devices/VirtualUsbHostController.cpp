/*
 * Stands in for a host controller that accepts any I/O control and records its code. Every opening
 * gets its own device object, but all append to one process-wide list under one lock; Controls
 * hands out a copy and Clear empties it.
 */
#include "Devices/VirtualUsbHostController.h"

#include "Platform/Device.h"

#include <mutex>

namespace devices {

namespace {

std::mutex g_lock;
// Codes from every opening, in the order they arrived.
std::vector<uint32_t> g_controls;

class UsbHostControllerDevice : public plat::Device {
public:
    // Succeeds for any code and reports no output bytes.
    bool IoControl(uint32_t code, const void*, uint32_t, void*, uint32_t, uint32_t* returned) override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_controls.push_back(code);
        if (returned)
            *returned = 0;
        return true;
    }
    // Data transfer always fails with -1.
    int32_t Read(void*, uint32_t) override { return -1; }
    int32_t Write(const void*, uint32_t) override { return -1; }
};

} // namespace

void VirtualUsbHostController::Register(const std::string& deviceName)
{
    plat::RegisterVirtualDevice(deviceName, [](const std::string&) { return std::make_unique<UsbHostControllerDevice>(); });
}

std::vector<uint32_t> VirtualUsbHostController::Controls()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A copy, so the caller reads it while devices keep appending.
    return g_controls;
}

void VirtualUsbHostController::Clear()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_controls.clear();
}

} // namespace devices
