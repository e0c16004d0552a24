/*
 * Checks CByteWriter on its own: the byte order of multi-byte values, doubling of the escape byte
 * with a running sum over stored bytes, zero fill from a null source, and the failure state at
 * capacity that stays set until Clear.
 */
#include "Host/OLIXSvc/wire/ByteWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Copies only the written region, from Data() up to Length().
std::vector<uint8_t> Bytes(const CByteWriter& writer)
{
    return {writer.Data(), writer.Data() + writer.Length()};
}

struct OrderCase {
    bool littleEndian;
    std::vector<uint8_t> u16, u32, dbl;
};

TEST(ByteWriter, StoresValuesInItsByteOrder)
{
    // 1.0 as an IEEE-754 double is 3F F0 followed by six zero bytes, and the little-endian row
    // holds the same bytes reversed.
    const OrderCase cases[] = {
        {false, {0x12, 0x34}, {0x12, 0x34, 0x56, 0x78}, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {true, {0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
    };
    for (const auto& c : cases) {
        auto w = std::make_unique<CByteWriter>(c.littleEndian, CByteWriter::kNoEscape);
        w->PutU16(0x1234);
        EXPECT_EQ(Bytes(*w), c.u16);
        w->Clear();
        w->PutU32(0x12345678);
        EXPECT_EQ(Bytes(*w), c.u32);
        w->Clear();
        w->PutDouble(1.0);
        EXPECT_EQ(Bytes(*w), c.dbl);
    }
}

TEST(ByteWriter, DoublesTheEscapeByteAndSumsEveryStoredByte)
{
    auto big = std::make_unique<CByteWriter>(false, 0x10);
    // PutU16 returns 0x10 + 0x10 = 0x20, the sum of the value's own bytes, while Sum() counts all
    // four stored bytes including the doubled copies: 0x40.
    EXPECT_EQ(big->PutU16(0x1010), 0x20u);
    EXPECT_EQ(Bytes(*big), (std::vector<uint8_t>{0x10, 0x10, 0x10, 0x10}));
    EXPECT_EQ(big->Sum(), 0x40u);

    auto little = std::make_unique<CByteWriter>(true, 0x10);
    little->PutU16(0x0310);
    EXPECT_EQ(Bytes(*little), (std::vector<uint8_t>{0x10, 0x10, 0x03}));

    auto plain = std::make_unique<CByteWriter>(true, CByteWriter::kNoEscape);
    plain->PutByte(0xFF);
    plain->PutByte(0x10);
    EXPECT_EQ(Bytes(*plain), (std::vector<uint8_t>{0xFF, 0x10}));
}

TEST(ByteWriter, NullSourceStoresZerosWithoutSumming)
{
    // With escape 0x00 the three zeros still come out once each, so the zero fill is neither
    // escaped nor summed.
    auto w = std::make_unique<CByteWriter>(true, 0x00);
    EXPECT_EQ(w->PutBytes(nullptr, 3), 0u);
    EXPECT_EQ(Bytes(*w), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(w->Sum(), 0u);
}

TEST(ByteWriter, RefusesToWritePastItsEndAndStaysFailed)
{
    auto w = std::make_unique<CByteWriter>(true, 0x80);
    for (uint32_t i = 0; i < CByteWriter::kCapacity - 1; ++i)
        w->PutByte(1);
    EXPECT_FALSE(w->Failed());
    w->PutByte(0x80); // the pair needs two places, only one is left
    EXPECT_TRUE(w->Failed());
    // The failed escape pair still fills the last place, so Length reaches kCapacity and later
    // puts add nothing.
    EXPECT_EQ(w->Length(), CByteWriter::kCapacity);
    w->PutU32(7);
    EXPECT_EQ(w->Length(), CByteWriter::kCapacity);
    EXPECT_TRUE(w->Failed());
    w->Clear();
    EXPECT_FALSE(w->Failed());
    EXPECT_EQ(w->Length(), 0u);
}

} // namespace
