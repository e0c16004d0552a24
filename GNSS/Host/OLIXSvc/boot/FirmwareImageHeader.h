#pragma once
// The 64-byte header that every module image carries within its first 192 bytes: sixteen
// little-endian words, of which the first ten are read by the boot code.
#include "Host/OLIXSvc/boot/ModuleBootReport.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>

struct FirmwareImageHeader {
    static constexpr uint32_t kMarker = 0xA9B8C7D6;
    static constexpr size_t kSize = 64;
    // The header starts at one of the byte offsets 0 to kSearchSpan - 1.
    static constexpr size_t kSearchSpan = 192;

    uint32_t marker = 0;
    uint32_t endAddress = 0; // address of the image's last 32-bit word in module memory
    uint32_t identifier = 0;
    uint32_t version = 0; // major in bits 31-24, minor 23-16, build 15-0
    uint32_t loadAddress = 0;
    uint32_t startAddress = 0;
    uint32_t date1 = 0;
    uint32_t date2 = 0;
    uint32_t date3 = 0;
    uint32_t value = 0;
    std::array<uint32_t, 6> reserved{};

    uint32_t Major() const { return version >> 24; }
    uint32_t Minor() const { return version >> 16 & 0xFF; }
    uint32_t Build() const { return version & 0xFFFF; }
    // Bytes the monitor loads: from the load address to the last word inclusive.
    uint32_t ImageSize() const { return endAddress - loadAddress + 4; }
    // The module's boot report gives the identifier and, for the application, the date words in 16
    // bits: a header with wider words never matches what it flashed, so it would be flashed again at
    // every start.
    bool FitsBootReport(bool isApplication) const
    {
        const auto fits = [](uint32_t word, auto reported) { return word <= std::numeric_limits<decltype(reported)>::max(); };
        return fits(identifier, ModuleBootReport::Image{}.identifier) &&
               (!isApplication ||
                   (fits(date1, ModuleBootReport{}.date1) && fits(date2, ModuleBootReport{}.date2) && fits(date3, ModuleBootReport{}.date3)));
    }

    static FirmwareImageHeader Decode(const uint8_t* bytes);
    std::array<uint8_t, kSize> Encode() const;
};
static_assert(sizeof(FirmwareImageHeader) == FirmwareImageHeader::kSize);

// The first marker at an offset below kSearchSpan whose whole header lies inside `bytes`; null when
// there is none. A marker too near the end for a whole header is not a header.
const uint8_t* FindImageHeader(std::span<const uint8_t> bytes);

// The header of an image given as an open file (read from its start, its position kept) or, when
// `file` is null, as memory of `limit` bytes. The file must deliver min(limit, 512) bytes.
// 0 found, 2 not found.
uint32_t ReadImageHeader(std::FILE* file, const uint8_t* memory, uint32_t limit, FirmwareImageHeader* header);
