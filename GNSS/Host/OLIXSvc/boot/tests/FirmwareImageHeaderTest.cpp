// Finding and reading the firmware image header, in memory and from an open file.
#include "BootImages.h"
#include "Host/OLIXSvc/boot/FirmwareImageHeader.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// One search: a zeroed buffer of size bytes with the four-byte marker written at each listed
// offset, and the offset the search must return.
struct FindCase {
    const char* name;
    uint32_t size;
    std::vector<size_t> markers;
    int found; // offset, or -1
};

TEST(FirmwareImageHeader, IsFoundOnlyWhereAWholeHeaderStartsInTheFirst192Bytes)
{
    // A header is found from offset 0 to 191, and only when its whole length fits: 114 - 50 leaves
    // 64 bytes, named exactly a header, while 100 - 50 leaves 50 and fails.
    const FindCase cases[] = {
        {"at the start", 512, {0}, 0},
        {"at the last offset searched", 512, {191}, 191},
        {"one past the search", 512, {192}, -1},
        {"the first of two wins", 512, {40, 8}, 8},
        {"too near the end for a whole header", 100, {50}, -1},
        {"exactly a header at the end", 114, {50}, 50},
        {"none", 512, {}, -1},
    };
    for (const FindCase& c : cases) {
        std::vector<uint8_t> bytes(c.size, 0);
        for (size_t at : c.markers) {
            // Markers are written in list order, yet with 40 then 8 the search returns 8, the
            // lower offset.
            const uint8_t marker[] = {0xD6, 0xC7, 0xB8, 0xA9};
            std::copy(std::begin(marker), std::end(marker), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        const uint8_t* found = FindImageHeader(bytes);
        EXPECT_EQ(found ? found - bytes.data() : -1, c.found) << c.name;
        FirmwareImageHeader header;
        // ReadImageHeader over the same bytes returns 2 wherever the search finds nothing and 0
        // wherever it finds a header.
        EXPECT_EQ(ReadImageHeader(nullptr, bytes.data(), c.size, &header), c.found < 0 ? 2u : 0u) << c.name;
    }
}

TEST(FirmwareImageHeader, FieldsAreReadLittleEndianWordByWord)
{
    const auto image = boottest::Image(1024, 0xC0000000, 24);
    const uint8_t expectedStart[] = {0xD6, 0xC7, 0xB8, 0xA9, 0xFC, 0x03, 0x00, 0xC0, 0x07, 0, 0, 0, 0x03, 0x00, 0x02, 0x01};
    // The header is expected to begin at offset 24, where Image was asked to put it.
    EXPECT_TRUE(std::equal(std::begin(expectedStart), std::end(expectedStart), image.begin() + 24));
    const FirmwareImageHeader header = boottest::HeaderOf(image);
    EXPECT_EQ(header.endAddress, 0xC00003FCu);
    EXPECT_EQ(header.ImageSize(), 1024u);
    EXPECT_EQ(header.Major(), 1u);
    EXPECT_EQ(header.Minor(), 2u);
    EXPECT_EQ(header.Build(), 3u);
    EXPECT_EQ(header.value, 0xC0FFEEu);
}

TEST(FirmwareImageHeader, FromAFileItNeedsTheWholeLimitAndKeepsTheFilePosition)
{
    const auto image = boottest::Image(300, 0xC0000000, 16);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), file), image.size());
    // The position is moved off the start so the checks after each read show that ReadImageHeader
    // puts it back.
    ASSERT_EQ(std::fseek(file, 77, SEEK_SET), 0);

    FirmwareImageHeader header;
    // A null buffer makes ReadImageHeader read from the file; 300 is exactly the file's length.
    EXPECT_EQ(ReadImageHeader(file, nullptr, 300, &header), 0u);
    EXPECT_EQ(header.loadAddress, 0xC0000000u);
    EXPECT_EQ(std::ftell(file), 77);
    // 301 bytes asked of a 300-byte file: a short read, although the header is there.
    EXPECT_EQ(ReadImageHeader(file, nullptr, 301, &header), 2u);
    EXPECT_EQ(std::ftell(file), 77);
    std::fclose(file);
}

} // namespace
