// Platform and debug-string packets: golden payloads from the byte tables, the describe texts,
// and the rangefinder's lenient debug-string decoding.
#include "PayloadBytes.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"

#include <gtest/gtest.h>

namespace {

using namespace payloadtest;

// Builds the 31-byte platform payload: platform 3, engine version 7, firmware 0x0402000A, build
// date 2015-06-09, 3725 seconds into the day, 99, the capability word at 19, four raw bytes at 23
// and a word at 27.
Bytes PlatformPayload(uint32_t capabilities)
{
    PayloadBytes p;
    p.u8(3).u16(7).u32(0x0402000A).u16(2015).u8(6).u8(9).u32(3725).u32(99).u32(capabilities);
    p.u8(0x80).u8(2).u8(3).u8(4).u32(0xA5A5A5A5);
    EXPECT_EQ(p.size(), 31u);
    return p.bytes();
}

TEST(PlatformPackets, PlatformDecodesDescribesAndEncodesBack)
{
    // Bits 0, 1, 5 and 24 give GPS, GLONASS, SBAS and 12Chan in the describe text below.
    const uint32_t caps = 1u << 0 | 1u << 1 | 1u << 5 | 1u << 24;
    const Bytes golden = PlatformPayload(caps);
    CPlatformPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 0, golden));
    const PlatformRecord& r = packet.GetRecord();
    EXPECT_EQ(r.platformNumber, 3);
    EXPECT_EQ(r.engineVersion, 7);
    EXPECT_EQ(r.firmwareVersion, 0x0402000Au);
    EXPECT_EQ(r.buildYear, 2015);
    EXPECT_EQ(r.buildMonth, 6);
    EXPECT_EQ(r.buildDay, 9);
    EXPECT_EQ(r.buildTimeOfDay, 3725u);
    EXPECT_EQ(r.furtherNumber, 99u);
    EXPECT_EQ(r.capabilities, caps);
    EXPECT_EQ(r.bytes23[0], 0x80);
    EXPECT_EQ(r.value27, 0xA5A5A5A5u);
    // Firmware 0x0402000A prints as v4.02.10, with the top byte as major, the next as minor and
    // the low 16 bits as 10; 3725 seconds print as 01:02:05.
    EXPECT_EQ(DescribeText(packet), "Plat:3 BrVer:7 OlixVer:v4.02.10 2015/06/09 01:02:05 99, Caps:GPS,GLONASS,SBAS,12Chan");
    EXPECT_EQ(LogNameText(packet), "OLIXPlat");
    EXPECT_EQ(EncodePacket(packet).payload, golden);

    // A payload one byte short or one byte long is refused, so the platform payload must be
    // exactly 31 bytes.
    EXPECT_FALSE(ParsePayload(packet, 0, Bytes(golden.begin(), golden.end() - 1)));
    Bytes longer = golden;
    longer.push_back(0);
    EXPECT_FALSE(ParsePayload(packet, 0, longer));
}

// Names come out in an order of their own, not bit order, and some start with a comma, others with
// a blank: bits 21, 25 and 22 give Tarn5, 24Chan, MinComms.
TEST(PlatformPackets, CapabilitiesFollowTheirOwnOrder)
{
    struct Case {
        uint32_t bits;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {1u << 3 | 1u << 4, ",QZSS,BeiDou"},
        {1u << 21 | 1u << 25 | 1u << 22, " Tarn5,24Chan MinComms"},
        {1u << 2 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 11, ",GALILEO L1CA,L2E,L2C,L5"},
        {1u << 12 | 1u << 13 | 1u << 14 | 1u << 23, ",G1,G2,L1SAIF Tarn6"},
        {1u << 26 | 1u << 27 | 1u << 28, ",Baro,Sensors,RTK"},
        {1u << 6 | 1u << 7 | 0x001F8000u | 0xE0000000u, ""}, // bits that add nothing
    };
    for (const Case& c : cases) {
        CPlatformPacket packet;
        ASSERT_TRUE(ParsePayload(packet, 0, PlatformPayload(c.bits)));
        const std::string text = DescribeText(packet);
        EXPECT_EQ(text.substr(text.find("Caps:") + 5), c.text) << std::hex << c.bits;
    }
}

// A word at 0, the task number at 4, a 16-bit declared length at 8, then text from 10; the
// declared length is free, so refused cases can be built.
Bytes DebugPayload(uint32_t task, uint16_t length, const std::string& text)
{
    PayloadBytes p;
    p.u32(0x01020304).u32(task).u16(length).text(text);
    return p.bytes();
}

TEST(PlatformPackets, DebugStringDescribesItsLineWithBreaksAsBlanks)
{
    struct Case {
        uint32_t task;
        std::string text;
        const char* describe;
    };
    // CR and LF each become a blank, and the task number is padded to two columns.
    const Case cases[] = {
        {7, "abc\r\n", "[Task  7]  abc  "},
        {7, "", "[Task  7]  "},
        {12, "caf\xE9", "[Task 12]  caf\xC3\xA9"}, // Latin-1 text becomes UTF-8
    };
    for (const Case& c : cases) {
        const Bytes golden = DebugPayload(c.task, static_cast<uint16_t>(c.text.size()), c.text);
        CDebugStringPacket packet;
        ASSERT_TRUE(ParsePayload(packet, 1, golden)) << c.describe;
        EXPECT_EQ(packet.GetRecord().value0, 0x01020304u);
        EXPECT_EQ(packet.GetRecord().taskNumber, c.task);
        EXPECT_EQ(packet.GetRecord().textLength, c.text.size());
        EXPECT_EQ(std::string(packet.GetRecord().text), c.text);
        EXPECT_EQ(DescribeText(packet), c.describe);
        EXPECT_EQ(LogNameText(packet), "DebugStr");
        EXPECT_EQ(EncodePacket(packet).payload, golden);
    }
}

TEST(PlatformPackets, DebugStringLongerThanItsRoomOrItsBytesIsRefusedButStaysTerminated)
{
    CDebugStringPacket packet;
    const std::string long300(300, 'x');
    // A declared 300 exceeds the 256-byte room: refused, yet the record keeps 256 characters,
    // textLength 256, still terminated.
    EXPECT_FALSE(ParsePayload(packet, 1, DebugPayload(7, 300, long300)));
    EXPECT_EQ(packet.GetRecord().textLength, 256);
    EXPECT_EQ(std::string(packet.GetRecord().text), std::string(256, 'x'));

    EXPECT_FALSE(ParsePayload(packet, 1, DebugPayload(7, 10, "abcd")));
    EXPECT_EQ(std::string(packet.GetRecord().text), "abcd");

    // A length past the 256-byte room makes Encode fail.
    packet.GetRecord().textLength = 257;
    EXPECT_FALSE(EncodePacket(packet).ok);

    char narrow[16];
    ASSERT_TRUE(ParsePayload(packet, 1, DebugPayload(7, 8, "abcdefgh")));
    // 16 bytes hold 15 characters and the terminator: "[Task  7]  " is 11, plus "abcd", and
    // Describe reports the cut with -1.
    EXPECT_EQ(packet.Describe(narrow, sizeof narrow), -1);
    EXPECT_STREQ(narrow, "[Task  7]  abcd");
}

TEST(PlatformPackets, RangefinderDebugStringsAcceptTrailingBytes)
{
    // Declared 300 with 304 text bytes is accepted here, the text clipped to 256.
    const Bytes payload = DebugPayload(3, 300, std::string(300, 'r') + "tail");
    CByteReader reader(payload.data(), payload.size(), true);
    auto record = std::make_unique<DebugStringRecord>();
    EXPECT_TRUE(ParseDebugStringPayload(*record, reader, 0));
    EXPECT_EQ(record->taskNumber, 3u);
    EXPECT_EQ(std::string(record->text), std::string(256, 'r'));

    const Bytes cut = DebugPayload(3, 5, "ab");
    CByteReader shortReader(cut.data(), cut.size(), true);
    // Declaring more than is present still fails, keeping the two bytes read.
    EXPECT_FALSE(ParseDebugStringPayload(*record, shortReader, 0));
    EXPECT_EQ(std::string(record->text), "ab");
}

} // namespace
