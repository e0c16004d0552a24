#pragma once
// "LED1:", the handheld's LED driver. Every LED request (I/O control 0x00223000 with a 40-byte
// record) is appended as it came to "devices/LED1.bin" under the data root: 40 bytes a record,
// readable with `xxd -c 40`.
#include <array>
#include <cstdint>
#include <vector>

namespace devices {

class VirtualLed {
public:
    static constexpr uint32_t kSetLedIoControl = 0x00223000;
    static constexpr uint32_t kRecordSize = 40;
    using Record = std::array<uint8_t, kRecordSize>;

    // Makes "LED1:" this device for the process.
    static void Register();
    // Every record received so far under the current data root, oldest first.
    static std::vector<Record> Records();
};

} // namespace devices
