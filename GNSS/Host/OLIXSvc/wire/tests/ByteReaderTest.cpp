/*
 * Exercises CByteReader with gtest: byte order, failure at the end of the data, partial byte
 * copies and the length cap. A failed read zeroes its output and leaves the position at the end.
 */
#include "Host/OLIXSvc/wire/ByteReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(ByteReader, ReadsInItsByteOrder)
{
    // Big-endian, this gives 0x1234, then 0x12345678, then 0x3FF0000000000000, which is the IEEE
    // double 1.0.
    const uint8_t bytes[] = {0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
    auto big = std::make_unique<CByteReader>(bytes, sizeof bytes, false);
    uint16_t u16;
    uint32_t u32;
    double d;
    EXPECT_TRUE(big->GetU16(u16).ok);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_TRUE(big->GetU32(u32).ok);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_TRUE(big->GetDouble(d).ok);
    EXPECT_EQ(d, 1.0);

    // A second reader starts again at byte 0, so little-endian gives 0x3412 and 0x78563412.
    auto little = std::make_unique<CByteReader>(bytes, sizeof bytes, true);
    EXPECT_TRUE(little->GetU16(u16).ok);
    EXPECT_EQ(u16, 0x3412);
    EXPECT_TRUE(little->GetU32(u32).ok);
    EXPECT_EQ(u32, 0x78563412u);
}

TEST(ByteReader, FailedFixedReadOutputsZeroAndStopsAtTheEnd)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    auto r = std::make_unique<CByteReader>(bytes, sizeof bytes, true);
    uint32_t value = 99;
    EXPECT_TRUE(r->GetU32(value).ok);
    // Only two of the six bytes remain, so this U32 read fails, gives 0 both in the result and in
    // the output, and moves the position to the end.
    const ReadResult result = r->GetU32(value);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.value, 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(r->Position(), r->Length());
    double d = 5.0;
    EXPECT_FALSE(r->GetDouble(d).ok);
    EXPECT_EQ(d, 0.0);
}

TEST(ByteReader, GetBytesPastTheEndKeepsWhatWasThereAndOneZero)
{
    const uint8_t bytes[] = {7, 8};
    auto r = std::make_unique<CByteReader>(bytes, sizeof bytes, true);
    uint8_t out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    // The two bytes are copied and a zero follows them, while the last two bytes of out keep 0xAA.
    // The position stops at 2.
    EXPECT_FALSE(r->GetBytes(out, 5).ok);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{7, 8, 0, 0xAA, 0xAA}));
    EXPECT_EQ(r->Position(), 2);
    // Everything remaining of a fully read reader is nothing, and that succeeds.
    EXPECT_TRUE(r->GetBytes(nullptr, CByteReader::kAllRemaining).ok);
}

TEST(ByteReader, KeepsAtMostItsCapacityAndSkipsWithANullDestination)
{
    std::vector<uint8_t> source(7000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    auto r = std::make_unique<CByteReader>(source.data(), source.size(), true);
    // A 7000-byte source is cut to 6144 bytes.
    EXPECT_EQ(r->Length(), 6144);
    // A null destination skips 6143 bytes, so the next U8 is byte 6143 and the read after it
    // fails.
    EXPECT_TRUE(r->GetBytes(nullptr, 6143).ok);
    uint8_t last;
    EXPECT_TRUE(r->GetU8(last).ok);
    EXPECT_EQ(last, static_cast<uint8_t>(6143));
    EXPECT_FALSE(r->GetU8(last).ok);
}

} // namespace
