#include "Platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The known bytes of each width, and nothing written past the width.
TEST(LittleEndian, LoadsAndStoresEachWidthLeastSignificantByteFirst)
{
    const uint8_t bytes[9] = {0xF1, 0xE2, 0xD3, 0xC4, 0xB5, 0xA6, 0x97, 0x88, 0x55};
    EXPECT_EQ(plat::LoadLe<uint16_t>(bytes), 0xE2F1u);
    EXPECT_EQ(plat::LoadLe<uint32_t>(bytes), 0xC4D3E2F1u);
    EXPECT_EQ(plat::LoadLe<uint64_t>(bytes), 0x8897A6B5C4D3E2F1u);

    uint8_t out[9] = {};
    out[8] = 0x55;
    plat::StoreLe<uint64_t>(out, 0x8897A6B5C4D3E2F1u);
    EXPECT_EQ(0, std::memcmp(out, bytes, sizeof out));
    const uint32_t wide = 0x1234FFFF;
    plat::StoreLe<uint16_t>(out, static_cast<uint16_t>(wide)); // two bytes stored, the third kept
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0xD3);

    std::vector<uint8_t> appended;
    plat::AppendLe<uint32_t>(appended, 0xC4D3E2F1u);
    EXPECT_EQ(appended, std::vector<uint8_t>(bytes, bytes + 4));
}

} // namespace
