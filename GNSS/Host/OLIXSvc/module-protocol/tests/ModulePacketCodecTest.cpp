// Parse and Encode through the packet base, with the classes whose codecs exist.
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A complete frame that OLIXPacketParser accepts. Encoding the ack parsed from it must give back
// these exact bytes.
const Bytes kAckFrame = {0x80, 0x11, 0x00, 0x0E, 0x00, 0x13, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x68, 0x00, 0x80, 0x01};

// Feeds the bytes to a fresh local parser and copies the record it returns, so the record outlives
// that parser. The result is null when the parser yields no packet. The consumed count is not
// checked.
std::unique_ptr<OLIXRawPacket> Read(const Bytes& wire)
{
    OLIXPacketParser parser;
    uint32_t consumed = 0;
    const OLIXRawPacket* raw = parser.ParseData(wire.data(), wire.size(), &consumed);
    return raw ? std::make_unique<OLIXRawPacket>(*raw) : nullptr;
}

// An empty vector means Encode refused. This lets callers compare bytes directly and test for
// failure with empty().
Bytes Encoded(const COLIXPacketBase& packet)
{
    auto out = std::make_unique<OLIXRawPacket>();
    if (!packet.Encode(*out))
        return {};
    return Bytes(out->data, out->data + out->length);
}

TEST(ModulePacketCodec, AckFrameParsesDescribesAndEncodesBackToItsBytes)
{
    const auto raw = Read(kAckFrame);
    ASSERT_TRUE(raw);
    CAckPacket ack;
    ASSERT_TRUE(ack.Parse(*raw));
    EXPECT_EQ(ack.GetRecord().ackId, 0x13);
    // The ack payload is 7 bytes, and Describe prints the acknowledged id and sub-ID as "19/1".
    EXPECT_EQ(ack.GetPayloadLength(), 7u);
    char text[256];
    ack.Describe(text, sizeof text);
    EXPECT_STREQ(text, "Acknowledgement - ID: 19/1, Status: 1, Reason: 0");
    EXPECT_EQ(Encoded(ack), kAckFrame);
}

TEST(ModulePacketCodec, PayloadMustBeReadExactly)
{
    auto raw = Read(kAckFrame);
    ASSERT_TRUE(raw);
    CAckPacket ack;
    // Parse needs the decoder to use up exactly the stated length. Trailing bytes make it fail,
    // just as a payload that is too short does.
    raw->length = 8; // one byte more than the decoder reads
    EXPECT_FALSE(ack.Parse(*raw));
    raw->length = 6; // the reason is cut short: its field stays 0
    raw->data[3] = 0x44;
    // Byte 3 is changed so that a reason field holding a stale value would show up. Because the
    // cut makes the read fail, the field stays 0.
    EXPECT_FALSE(ack.Parse(*raw));
    EXPECT_EQ(ack.GetRecord().reason, 0u);
    EXPECT_EQ(ack.GetRecord().ackId, 0x13) << "fields read before the failure stay";
}

TEST(ModulePacketCodec, TagAndSubIdComeFromTheRecord)
{
    auto raw = Read(kAckFrame);
    ASSERT_TRUE(raw);
    // The tag and sub-ID come from the raw record, but the id comes from the class (17) and not
    // from the frame.
    raw->tag = 42;
    raw->subId = 5;
    CAckPacket ack;
    ASSERT_TRUE(ack.Parse(*raw));
    EXPECT_EQ(ack.GetTag(), 42u);
    EXPECT_EQ(ack.GetSubId(), 5u);
    EXPECT_EQ(ack.GetId(), 17u);
}

TEST(ModulePacketCodec, SatelliteMaskRoundTripsAndRefusesTooManyMasks)
{
    CSVMaskPacket mask;
    mask.GetRecord().system = 4;
    mask.GetRecord().count = 5;
    for (int i = 0; i < 5; ++i)
        mask.GetRecord().masks[i] = i % 2 ? 0x80 : 1;
    const Bytes wire = Encoded(mask);
    ASSERT_FALSE(wire.empty());
    const auto raw = Read(wire);
    ASSERT_TRUE(raw);
    CSVMaskPacket back;
    ASSERT_TRUE(back.Parse(*raw));
    EXPECT_EQ(Bytes(back.GetRecord().masks, back.GetRecord().masks + 5), (Bytes{1, 0x80, 1, 0x80, 1}));

    // With payload byte 1 set to 40, Parse refuses the frame. A record count of 40 is also refused
    // on the encode side, so the empty check on the next line holds.
    raw->data[1] = 40;
    EXPECT_FALSE(back.Parse(*raw));
    mask.GetRecord().count = 40;
    EXPECT_TRUE(Encoded(mask).empty());
}

TEST(ModulePacketCodec, RawNavRoundTripsAndNamesItsLogFileByByte41)
{
    CRawNavPacket nav;
    for (uint32_t i = 0; i < 10; ++i)
        nav.GetRecord().words[i] = 0x80808080u + i;
    nav.GetRecord().byte41 = 3;
    // Setting byte43 to -2 checks that the signed byte keeps its sign through the round trip.
    nav.GetRecord().byte43 = -2;
    const auto raw = Read(Encoded(nav));
    ASSERT_TRUE(raw);
    // The whole raw-nav payload is 45 bytes.
    EXPECT_EQ(raw->length, 45u);
    CRawNavPacket back;
    ASSERT_TRUE(back.Parse(*raw));
    EXPECT_EQ(back.GetRecord().words[9], 0x80808089u);
    EXPECT_EQ(back.GetRecord().byte43, -2);
    char name[32];
    // The log name is "RawNav" followed by byte41, so 3 gives "RawNav3".
    back.GetLogName(name, sizeof name);
    EXPECT_STREQ(name, "RawNav3");
}

} // namespace
