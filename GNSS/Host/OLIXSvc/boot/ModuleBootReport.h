#pragma once
// The boot monitor's report (frame 0xA1): for the application and then the boot loader in flash, a
// status letter and what that image's header says, fields little-endian without gaps:
//   0 status | 1 u16 identifier | 3 u32 version | 7 u16 date1 | 9 u16 date2 | 11 u16 date3 |
//   13 u32 value | 17 status | 18 u16 identifier | 20 u32 version
// Status letters: 'A' an image is there, 'N' none, 'G' no flash, 'H' (boot loader) the monitor's own.
#include <cstddef>
#include <cstdint>
#include <span>

struct ModuleBootReport {
    static constexpr size_t kSize = 24;

    struct Image {
        uint8_t status = 0;
        uint16_t identifier = 0;
        uint32_t version = 0; // major in bits 31-24, minor 23-16, build 15-0

        uint32_t Major() const { return version >> 24; }
        uint32_t Minor() const { return version >> 16 & 0xFF; }
        uint32_t Build() const { return version & 0xFFFF; }
    };

    Image application;
    uint16_t date1 = 0;
    uint16_t date2 = 0;
    uint16_t date3 = 0;
    uint32_t value = 0;
    Image bootLoader;

    static ModuleBootReport Decode(std::span<const uint8_t, kSize> bytes);
};

// The widths the report gives its fields, added up, are the report's size.
static_assert(2 * (sizeof(uint8_t) + sizeof(uint16_t) + sizeof(uint32_t)) + 3 * sizeof(uint16_t) + sizeof(uint32_t) ==
              ModuleBootReport::kSize);
