/*
 * Decodes and encodes the 64-byte image header as sixteen little-endian words, finds it by its
 * marker near an image's start, and reads it from either an open file or memory. ReadImageHeader
 * scans at most 512 file bytes, restores the file position, and gives 0 for found or 2 for not
 * found.
 */
#include "Host/OLIXSvc/boot/FirmwareImageHeader.h"

#include "Platform/LittleEndian.h"

#include <algorithm>
#include <vector>

namespace {

// The file read is also capped by the caller's limit.
constexpr uint32_t kFileReadLimit = 512;

} // namespace

// Reads 64 bytes from `bytes`, so the caller must supply that many; FindImageHeader's result
// guarantees it.
FirmwareImageHeader FirmwareImageHeader::Decode(const uint8_t* bytes)
{
    std::array<uint32_t, 16> words;
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = plat::LoadLe<uint32_t>(bytes + 4 * i);
    FirmwareImageHeader header;
    header.marker = words[0];
    header.endAddress = words[1];
    header.identifier = words[2];
    header.version = words[3];
    header.loadAddress = words[4];
    header.startAddress = words[5];
    header.date1 = words[6];
    header.date2 = words[7];
    header.date3 = words[8];
    header.value = words[9];
    // Words 10 to 15 are kept only so that Encode writes them back unchanged.
    std::copy(words.begin() + 10, words.end(), header.reserved.begin());
    return header;
}

std::array<uint8_t, FirmwareImageHeader::kSize> FirmwareImageHeader::Encode() const
{
    const uint32_t words[16] = {marker, endAddress, identifier, version, loadAddress, startAddress, date1, date2,
                                date3, value, reserved[0], reserved[1], reserved[2], reserved[3], reserved[4],
                                reserved[5]};
    std::array<uint8_t, kSize> bytes;
    for (size_t i = 0; i < 16; ++i)
        plat::StoreLe<uint32_t>(&bytes[4 * i], words[i]);
    return bytes;
}

const uint8_t* FindImageHeader(std::span<const uint8_t> bytes)
{
    if (bytes.size() < FirmwareImageHeader::kSize)
        return nullptr;
    // Last offset at which a whole header still fits, capped at 191: a 100-byte image is searched
    // at offsets 0 to 36, a 1000-byte image at 0 to 191.
    const size_t last = std::min(FirmwareImageHeader::kSearchSpan - 1, bytes.size() - FirmwareImageHeader::kSize);
    for (size_t offset = 0; offset <= last; ++offset)
        if (plat::LoadLe<uint32_t>(bytes.data() + offset) == FirmwareImageHeader::kMarker)
            return bytes.data() + offset;
    return nullptr;
}

uint32_t ReadImageHeader(std::FILE* file, const uint8_t* memory, uint32_t limit, FirmwareImageHeader* header)
{
    const uint8_t* found = nullptr;
    std::vector<uint8_t> start;
    if (file) {
        start.resize(std::min(limit, kFileReadLimit));
        const long position = std::ftell(file);
        // The position is taken first so it can be restored whether or not the read succeeds.
        if (position < 0 || std::fseek(file, 0, SEEK_SET) != 0)
            return 2;
        const size_t got = std::fread(start.data(), 1, start.size(), file);
        (void)std::fseek(file, position, SEEK_SET);
        // A short read counts as not found, even if the bytes read hold a header.
        if (got != start.size())
            return 2;
        found = FindImageHeader(start);
    } else if (memory) {
        // `limit` is the size of the memory block here, with no 512 cap, though the search still
        // stops below offset 192.
        found = FindImageHeader({memory, limit});
    }
    // Also reached when neither a file nor memory was given.
    if (!found)
        return 2;
    *header = FirmwareImageHeader::Decode(found);
    return 0;
}
