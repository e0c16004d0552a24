// Monitor packets: golden payloads written from the byte tables, decoded field by field, encoded
// back byte for byte with their log lines, and the payloads that must be refused.
#include "PayloadBytes.h"
#include "ReferenceDecoder.h"

#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/module-protocol/MonitorPackets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace payloadtest;

// A text as the PC sends it: its length with the terminating zero, the text and the zero.
PayloadBytes& Text8(PayloadBytes& p, const std::string& text)
{
    return p.u8(static_cast<uint32_t>(text.size() + 1)).text(text).u8(0);
}

// This overload lets a temporary PayloadBytes be written inline, as in Text8(PayloadBytes().u8(4),
// "x"). The reference it returns points into that temporary, so bytes() must be called within the
// same expression.
PayloadBytes& Text8(PayloadBytes&& p, const std::string& text)
{
    return Text8(p, text);
}

TEST(MonitorPackets, FileTransferHeaderFrameDecodesAndEncodesBack)
{
    const Bytes frame = {0x80, 0xFA, 0x00, 0x1E, 0x00, 0x0A, 0x66, 0x69, 0x6C, 0x65, 0x73, 0x2E, 0x6C, 0x73, 0x74,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x6C, 0x24, 0x80, 0x01};
    // The frame is first taken apart by the separate reference decoder. Its payload must be 15
    // bytes: a length byte, ten bytes of name with its zero, and a four-byte header word.
    const auto reference = reference::DecodeModuleFrame(frame);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->payload.size(), 1u + 10 + 4);
    CFileTransferPacket packet;
    // Sub-ID 0 selects the header stage of a file transfer.
    ASSERT_TRUE(ParsePayload(packet, 0, reference->payload));
    EXPECT_STREQ(packet.GetRecord().header.fileName, "files.lst");
    EXPECT_EQ(packet.GetRecord().header.headerWord, 0u);
    EXPECT_EQ(DescribeText(packet), "File Transfer Header: files.lst");
    EXPECT_EQ(LogNameText(packet), "File Transfer");
    auto out = std::make_unique<OLIXRawPacket>();
    ASSERT_TRUE(packet.Encode(*out));
    // Encode must rebuild the entire frame, header and trailer included, and not only the payload.
    EXPECT_EQ(Bytes(out->data, out->data + out->length), frame);
}

TEST(MonitorPackets, EveryStageCommandAndReportDecodesDescribesAndEncodesBack)
{
    const std::string information(3000, 'i');
    PayloadBytes header, data, footer, upgrade, exit, version, configuration, unknownReport;
    Text8(header, "\\OS_UPG_DIR\\nk.bin").u32(0x80000001);
    // The data stage starts with a 16-bit byte count (5) and then exactly that many bytes. Those
    // bytes may include a zero and a byte with its high bit set.
    data.u16(5).text("AB").u8(0).u8(0x80).u8('C');
    footer.u32(0x00434241);
    // An upgrade command is its command byte, 0, followed by a Text8 string.
    Text8(upgrade.u8(0), "\\Storage\\os");
    exit.u8(6);
    Text8(version, "OLIX 2.1");
    // The configuration report uses a 16-bit length, so the 3000 characters plus their zero give
    // 3001. That size is too large for Text8's one-byte length.
    configuration.u16(static_cast<uint32_t>(information.size() + 1)).text(information).u8(0);
    struct Case {
        const char* name;
        uint32_t id, subId;
        Bytes payload;
        const char* text; // the record's text, if any
        const char* describe;
    };
    const Case cases[] = {
        {"header", 250, 0, header.bytes(), "\\OS_UPG_DIR\\nk.bin", "File Transfer Header: \\OS_UPG_DIR\\nk.bin"},
        {"data", 250, 1, data.bytes(), nullptr, "File Transfer Data: \x05"},
        {"footer", 250, 2, footer.bytes(), nullptr, "File Transfer Footer: ABC"},
        {"upgrade", 251, 0, upgrade.bytes(), "\\Storage\\os", "Monitor Command Upgrade OS"},
        {"preparation", 251, 4, Text8(PayloadBytes().u8(4), "x").bytes(), "x", "Monitor Command Upgrade Preparation"},
        {"cancel", 251, 5, Text8(PayloadBytes().u8(5), "").bytes(), "", "Monitor Command Upgrade Cancel"},
        {"version request", 251, 2, {2}, nullptr, "Monitor Version Request"},
        {"information request", 251, 3, {3}, nullptr, "Monitor Cfg Information Request"},
        {"exit", 251, 6, exit.bytes(), nullptr, "Monitor Exit Command"},
        {"unknown command", 251, 9, {9}, nullptr, "Monitor Command UNKNOWN"},
        {"version", 252, 0, version.bytes(), "OLIX 2.1", "Monitor Version Report"},
        {"configuration", 252, 1, configuration.bytes(), information.c_str(), "Monitor Cfg Information"},
        {"unknown report", 252, 5, {}, "", "Monitor Report UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packet = CreateModulePacket(c.id);
        // CreateModulePacket makes a new packet for each case, so no field from an earlier case
        // can leak into the encoded bytes.
        ASSERT_TRUE(ParsePayload(*packet, c.subId, c.payload));
        EXPECT_EQ(DescribeText(*packet), c.describe);
        if (c.text) {
            // The id decides which record holds the text. File transfers keep a header file name,
            // commands keep an argument and reports keep a text.
            const char* text = c.id == 250 ? static_cast<CFileTransferPacket&>(*packet).GetRecord().header.fileName
                             : c.id == 251 ? static_cast<CMonitorCommandPacket&>(*packet).GetRecord().argument
                                           : static_cast<CMonitorReportPacket&>(*packet).GetRecord().text;
            EXPECT_STREQ(text, c.text);
        }
        const Encoded back = EncodePacket(*packet);
        ASSERT_TRUE(back.ok);
        // Every accepted payload must encode back to exactly the same bytes, including the unknown
        // command and the unknown report.
        EXPECT_EQ(back.payload, c.payload);
    }
    // This checks the size worked out above: a 2-byte length plus 3001 text bytes.
    ASSERT_EQ(configuration.size(), 2u + 3001);
}

TEST(MonitorPackets, FileTransferFieldsByStage)
{
    CFileTransferPacket data;
    // The count is 3 and exactly 3 bytes follow. A zero byte among them does not end the data.
    ASSERT_TRUE(ParsePayload(data, 1, PayloadBytes().u16(3).u8(0x80).u8(0).u8(7).bytes()));
    EXPECT_EQ(data.GetRecord().data.byteCount, 3);
    EXPECT_EQ(data.GetRecord().data.bytes[0], 0x80);
    EXPECT_EQ(data.GetRecord().data.bytes[2], 7);
    CFileTransferPacket empty;
    // A count of 0 with no data bytes is accepted.
    ASSERT_TRUE(ParsePayload(empty, 1, {0, 0}));
    EXPECT_EQ(empty.GetRecord().data.byteCount, 0);
    CFileTransferPacket footer;
    // The checksum is read little-endian, so 78 56 34 12 gives 0x12345678.
    ASSERT_TRUE(ParsePayload(footer, 2, {0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(footer.GetRecord().footer.checksum, 0x12345678u);
    CMonitorCommandPacket command;
    ASSERT_TRUE(ParsePayload(command, 4, Text8(PayloadBytes().u8(4), "\\Temp").bytes()));
    EXPECT_EQ(command.GetRecord().command, 4);
}

TEST(MonitorPackets, TextsThatDoNotFitAreNotSent)
{
    CFileTransferPacket header;
    std::memset(header.GetRecord().header.fileName, 'n', 127);
    // The length byte counts the zero. A name of 127 characters would need a length of 128, and
    // Encode refuses that. Setting fileName[126] to 0 leaves 126 characters, which need a length
    // of 127.
    EXPECT_FALSE(EncodePacket(header).ok) << "127 characters and the zero need a length of 128";
    header.GetRecord().header.fileName[126] = 0;
    EXPECT_TRUE(EncodePacket(header).ok);

    CMonitorCommandPacket longest;
    // Parse accepts a length of 127 with no zero after the text, and the argument then holds all
    // 127 characters. Encoding it back would need a length of 128, so the same packet cannot be
    // sent.
    ASSERT_TRUE(ParsePayload(longest, 0, PayloadBytes().u8(0).u8(127).text(std::string(127, 'c')).bytes()))
        << "a PC may send 127 characters without their zero";
    EXPECT_EQ(std::string(longest.GetRecord().argument), std::string(127, 'c'));
    EXPECT_FALSE(EncodePacket(longest).ok);
}

// A negative delta drops bytes from the end. A positive delta appends zero bytes.
Bytes Resized(Bytes payload, int delta)
{
    payload.resize(payload.size() + delta);
    return payload;
}

TEST(MonitorPackets, WrongLengthsAndCountsAreRefused)
{
    PayloadBytes header128;
    // The length byte is 128 and is followed by 128 real bytes, so the length alone is what makes
    // the decoder refuse it.
    header128.u8(128).text(std::string(127, 'n')).u8(0).u32(0);
    PayloadBytes data4099;
    // The count 4099 is matched by 4099 bytes, so only the count limit (above 4098) can refuse it.
    data4099.u16(4099).fill(4099, 1);
    const Bytes header = Text8(PayloadBytes(), "files.lst").u32(0).bytes();
    const Bytes upgrade = Text8(PayloadBytes().u8(0), "os").bytes();
    const Bytes version = Text8(PayloadBytes(), "v1").bytes();
    struct Case {
        const char* name;
        uint32_t id, subId;
        Bytes payload;
    };
    const Case cases[] = {
        {"header name length 128", 250, 0, header128.bytes()},
        {"header short", 250, 0, Resized(header, -1)},
        {"header long", 250, 0, Resized(header, 1)},
        {"data above 4098", 250, 1, data4099.bytes()},
        {"data short", 250, 1, {2, 0, 1}},
        {"data long", 250, 1, {1, 0, 1, 1}},
        {"footer short", 250, 2, {1, 2, 3}},
        {"footer long", 250, 2, {1, 2, 3, 4, 5}},
        {"stage 3", 250, 3, {}},
        {"exit with a further byte", 251, 6, {6, 0}},
        {"empty command", 251, 2, {}},
        {"upgrade without its text", 251, 0, {0}},
        {"upgrade text length 128", 251, 0, PayloadBytes().u8(0).u8(128).fill(128, 'c').bytes()},
        {"upgrade long", 251, 0, Resized(upgrade, 1)},
        {"version length 128", 252, 0, PayloadBytes().u8(128).fill(128, 'v').bytes()},
        {"version short", 252, 0, Resized(version, -1)},
        {"information length 4096", 252, 1, PayloadBytes().u16(4096).fill(4096, 'i').bytes()},
        {"unknown report with a payload", 252, 2, {0}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParsePayload(*CreateModulePacket(c.id), c.subId, c.payload)) << c.name;
}

} // namespace
