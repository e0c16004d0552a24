#pragma once
// Scripts and images for the boot tests: an AIS script that loads a small program and jumps into
// it, and images carrying the firmware image header.
#include "Host/OLIXSvc/boot/FirmwareImageHeader.h"

#include <cstdint>
#include <vector>

namespace boottest {

// Little-endian words and bytes appended in order.
class AisScript {
public:
    AisScript& Word(uint32_t word);
    AisScript& Bytes(const std::vector<uint8_t>& bytes); // padded to a whole word
    // A section load with its data, followed by a CRC check of it (CRC given, or the ROM's own).
    AisScript& Section(uint32_t address, const std::vector<uint8_t>& data);
    AisScript& CheckCrc(uint32_t crc, int32_t seek);
    AisScript& JumpClose(uint32_t address);
    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes{0x54, 0x49, 0x50, 0x41};
};

constexpr uint32_t kProgramAddress = 0x80001000;
// A script that loads a program of two sections (one of 5 bytes), checks their CRC and starts it.
AisScript MonitorScript();
std::vector<uint8_t> ProgramSection(size_t size);

// An image of `size` bytes whose header (at `headerOffset`) describes it as loaded at `load`.
std::vector<uint8_t> Image(uint32_t size, uint32_t load, size_t headerOffset = 0);
FirmwareImageHeader HeaderOf(const std::vector<uint8_t>& image);

} // namespace boottest

namespace boottest {

// An image whose header was changed after it was made.
template <typename Change>
std::vector<uint8_t> ImageWith(std::vector<uint8_t> image, Change change)
{
    FirmwareImageHeader header = HeaderOf(image);
    change(header);
    const auto bytes = header.Encode();
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return image;
}

} // namespace boottest
