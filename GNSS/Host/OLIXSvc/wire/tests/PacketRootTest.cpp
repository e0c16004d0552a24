/*
 * Checks the CPacket base through CCorrectionsPacket, the two text packets and a local TestPacket.
 * It covers Describe formatting and truncation, protocol names per kind, the fields of a fresh
 * packet, clamped reference counting, and how Parse copies or limits payloads.
 */
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"
#include "Host/OLIXSvc/wire/TextPacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A root-family packet whose kind and ids a test chooses.
class TestPacket final : public CPacket {
public:
    // Parse always fails, so only the base-class behaviour set up by this constructor is
    // exercised.
    TestPacket(uint32_t id, uint32_t subId, PacketKind kind) : CPacket(id, subId, eCategoryRequest, kind, 48) {}
    bool Parse(const OLIXRawPacket&) override { return false; }
};

// text holds 64 bytes whatever `capacity` says, so callers pass at most 64.
std::string Describe(const CPacket& packet, size_t capacity = 64)
{
    char text[64];
    packet.Describe(text, capacity);
    return text;
}

std::string ProtocolName(const CPacket& packet)
{
    char text[16];
    packet.GetProtocolName(text, sizeof text);
    return text;
}

TEST(PacketRoot, DescribesItselfInTheShortOrLongForm)
{
    auto corrections = std::make_unique<CCorrectionsPacket>();
    // The id prints as lowercase hex without padding. The sub-ID in parentheses is left out when
    // it is kNoPacketId, and kNoPacketId itself prints as 0xffffffff.
    EXPECT_EQ(Describe(*corrections), "CORR Packet 0x01 (0x00): ");
    EXPECT_EQ(Describe(TestPacket(0x1F, kNoPacketId, eKindZEMP)), "ZEMP Packet 0x1f: ");
    EXPECT_EQ(Describe(TestPacket(kNoPacketId, kNoPacketId, eKindZEMP)), "ZEMP Packet 0xffffffff: ");
    EXPECT_EQ(Describe(TestPacket(0x8EB100, kNoPacketId, eKindZEMP)), "ZEMP Packet 0x8eb100: ");
    EXPECT_EQ(Describe(CBreakPacket()), "CBreakPacket");
    EXPECT_EQ(Describe(CAsciiPacket()), "CAsciiPacket");
}

TEST(PacketRoot, TextPacketsKeepAtMostTheirLimitAndTerminate)
{
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->length = 100;
    std::memset(raw->data, 'x', raw->length);
    CAsciiPacket ascii;
    EXPECT_TRUE(ascii.Parse(*raw));
    // From the same 100 bytes, the ASCII packet keeps 64 and the break packet keeps all 100.
    EXPECT_EQ(ascii.GetTextLength(), 64u);
    EXPECT_EQ(std::string(ascii.GetText()), std::string(64, 'x'));
    CBreakPacket line;
    EXPECT_TRUE(line.Parse(*raw));
    EXPECT_EQ(line.GetTextLength(), 100u);
    EXPECT_EQ(line.GetKind(), eKindBreak);
    EXPECT_EQ(line.GetId(), kNoPacketId);
}

TEST(PacketRoot, DescribeIsBoundedAndReportsTruncation)
{
    auto corrections = std::make_unique<CCorrectionsPacket>();
    char text[8];
    // An 8-byte buffer gets the first seven characters and a terminator, and Describe returns -1.
    // With enough room it returns the full length: 25 for "CORR Packet 0x01 (0x00): ".
    EXPECT_EQ(corrections->Describe(text, sizeof text), -1);
    EXPECT_STREQ(text, "CORR Pa");
    char wide[64];
    EXPECT_EQ(corrections->Describe(wide, sizeof wide), 25);
}

TEST(PacketRoot, ProtocolNamesByKind)
{
    const std::pair<PacketKind, const char*> cases[] = {
        {eKindUnknown, "Unknown"}, {eKindOLIX, "OLIX"}, {eKindZEMP, "ZEMP"}, {eKindCorrections, "CORR"},
        {eKindPositionFix, ""}, {eKindMonitor, ""}, {static_cast<PacketKind>(42), ""},
    };
    // Kinds without a protocol name, including a value outside the enum, give an empty string.
    for (const auto& [kind, name] : cases)
        EXPECT_EQ(ProtocolName(TestPacket(1, 0, kind)), name) << kind;
}

TEST(PacketRoot, FreshPacketIsFreeWithNoTimeOrPort)
{
    auto corrections = std::make_unique<CCorrectionsPacket>();
    EXPECT_TRUE(corrections->IsFree());
    EXPECT_EQ(corrections->GetReceiveTime(), 0.0);
    EXPECT_EQ(corrections->GetSourcePort(), 0u);
    EXPECT_EQ(corrections->GetCategory(), uint32_t{eCategoryData});
    EXPECT_EQ(corrections->GetKind(), eKindCorrections);
    EXPECT_EQ(corrections->GetPayloadLength(), 48u);
}

TEST(PacketRoot, ReferenceCountNeverGoesBelowZeroAndNegativeIsFree)
{
    TestPacket packet(1, 0, eKindOLIX);
    // Release on a zero count leaves it at zero rather than going negative.
    packet.Release();
    EXPECT_EQ(packet.References().Count(), 0);
    EXPECT_TRUE(packet.TryTake());
    EXPECT_FALSE(packet.TryTake());
    EXPECT_FALSE(packet.IsFree());
    packet.AddRef();
    packet.Release();
    EXPECT_FALSE(packet.IsFree());
    packet.Release();
    EXPECT_TRUE(packet.IsFree());
    // A negative count counts as free, and TryTake then sets it to 1 rather than adding to -3.
    packet.References().Set(-3);
    EXPECT_TRUE(packet.IsFree());
    EXPECT_TRUE(packet.TryTake());
    EXPECT_EQ(packet.References().Count(), 1);
}

TEST(PacketRoot, CorrectionsPacketCopiesTheWholeRecord)
{
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->id = 0;
    raw->length = 200;
    for (uint32_t i = 0; i < raw->length; ++i)
        raw->data[i] = static_cast<uint8_t>(i);
    auto packet = std::make_unique<CCorrectionsPacket>();
    EXPECT_TRUE(packet->Parse(*raw));
    EXPECT_EQ(packet->GetPayloadLength(), 200u);
    EXPECT_EQ(packet->GetRecord().data[199], 199);
    // The raw record's id 0 is not copied into the packet.
    EXPECT_EQ(packet->GetId(), 1u) << "the id stays the corrections id";
}

} // namespace
