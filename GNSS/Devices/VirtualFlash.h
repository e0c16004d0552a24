#pragma once
// The GNSS module's flash as its boot monitor keeps it: a boot-loader image and an application image,
// each with the flash address it was programmed at and whether it is valid. It lives in
// "devices/module-flash.bin" under the data root, so that a flashed image is still there at the
// next run; every change rewrites the file whole (temporary file, then rename).
#include <cstdint>
#include <vector>

namespace devices {

class VirtualFlash {
public:
    struct Slot {
        bool valid = false;
        uint32_t flashAddress = 0;
        std::vector<uint8_t> image;
    };

    // Reads the file of the current data root; an absent or torn file is an empty flash.
    VirtualFlash();

    Slot& BootLoader() { return m_slots[0]; }
    Slot& Application() { return m_slots[1]; }
    bool Save() const;

private:
    Slot m_slots[2];
};

} // namespace devices
