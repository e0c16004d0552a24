// Module frames: the writer's golden vectors, and the frame parser fed whole, byte by byte, split at
// every boundary, and with garbage, truncation and damaged frames around the vectors.
#include "FrameFeeding.h"
#include "ReferenceDecoder.h"

#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using feeding::Bytes;
using feeding::Unit;

namespace {

// A frame as handed to the writer (id, subId and unstuffed payload) together with the exact bytes
// it must produce.
struct Golden {
    uint8_t id;
    uint8_t subId;
    Bytes payload;
    Bytes wire;
};

// Checksum trace for the first vector: id, sub byte, both length bytes and payload as sent add up
// to 0xD7 = 215, and the checksum bytes give (0x2E >> 1) + (0x06 >> 1) * 64 = 23 + 192 = 215. For
// payload 0x80, length byte 0x04 means two bytes as sent, and the sum is 0x11 + 0x04 + 0x80 + 0x80
// = 277 = 21 + 4 * 64.
const Golden kGolden[] = {
    {215, 0, {}, {0x80, 0xD7, 0x00, 0x00, 0x00, 0x2E, 0x06, 0x80, 0x01}},
    {36, 0, {}, {0x80, 0x24, 0x00, 0x00, 0x00, 0x48, 0x00, 0x80, 0x01}},
    {17, 0, {0x80}, {0x80, 0x11, 0x00, 0x04, 0x00, 0x80, 0x80, 0x2A, 0x08, 0x80, 0x01}},
    {5, 0, {0x80}, {0x80, 0x05, 0x00, 0x04, 0x00, 0x80, 0x80, 0x12, 0x08, 0x80, 0x01}},
    {17, 0, {0x13, 0x01, 0x01, 0, 0, 0, 0},
        {0x80, 0x11, 0x00, 0x0E, 0x00, 0x13, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x68, 0x00, 0x80, 0x01}},
    // sub-ID 3, payload 0x01 0x80 0x80 0x7F: six bytes as sent, L = 6; C = 6+3*2+12+0+1+4*128+127 = 664
    {6, 3, {0x01, 0x80, 0x80, 0x7F},
        {0x80, 0x06, 0x06, 0x0C, 0x00, 0x01, 0x80, 0x80, 0x80, 0x80, 0x7F, 0x30, 0x14, 0x80, 0x01}},
};

// Uses a little-endian writer with escape 0x80. ok receives EndOLIXPacket's result, and the
// written bytes are returned even when it fails.
Bytes Encode(uint8_t id, uint8_t subId, const Bytes& payload, bool* ok = nullptr)
{
    auto writer = std::make_unique<CByteWriter>(true, 0x80);
    writer->BeginOLIXPacket(id, subId);
    writer->PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
    const bool encoded = writer->EndOLIXPacket();
    if (ok)
        *ok = encoded;
    return Bytes(writer->Data(), writer->Data() + writer->Length());
}

Unit Expected(const Golden& g) { return Unit{g.id, g.subId, g.payload}; }

TEST(ModuleFrame, WriterProducesTheGoldenVectors)
{
    for (const Golden& g : kGolden) {
        bool ok = false;
        EXPECT_EQ(Encode(g.id, g.subId, g.payload, &ok), g.wire) << "id " << int(g.id);
        EXPECT_TRUE(ok);
    }
    // Only six bits of the sub-ID travel: 64 goes out as 0.
    EXPECT_EQ(Encode(207, 64, {}), (Bytes{0x80, 0xCF, 0x00, 0x00, 0x00, 0x1E, 0x06, 0x80, 0x01}));
}

TEST(ModuleFrame, GoldenVectorsAgreeWithTheReferenceDecoder)
{
    for (const Golden& g : kGolden) {
        const auto frame = reference::DecodeModuleFrame(g.wire);
        ASSERT_TRUE(frame) << "id " << int(g.id);
        EXPECT_EQ(frame->id, g.id);
        EXPECT_EQ(frame->subId, g.subId);
        EXPECT_EQ(frame->payload, g.payload);
    }
}

TEST(ModuleFrame, ParserReadsEveryVectorWholeByteByByteAndSplitAnywhere)
{
    for (const Golden& g : kGolden) {
        OLIXPacketParser parser;
        // One parser serves all three ways of feeding, so each run must leave it ready for the
        // next.
        EXPECT_EQ(feeding::Feed(parser, g.wire), std::vector<Unit>{Expected(g)});
        EXPECT_EQ(feeding::FeedByteByByte(parser, g.wire), std::vector<Unit>{Expected(g)});
        for (size_t cut = 1; cut < g.wire.size(); ++cut)
            EXPECT_EQ(feeding::Feed(parser, g.wire, {cut}), std::vector<Unit>{Expected(g)}) << "cut " << cut;
    }
}

TEST(ModuleFrame, TwoFramesInOneChunkAreReturnedOneCallEach)
{
    const Bytes stream = feeding::Concat({kGolden[0].wire, kGolden[4].wire});
    OLIXPacketParser parser;
    uint32_t consumed = 0;
    // The first call stops after one frame even though the chunk holds two, and consumed shows
    // exactly where it stopped.
    const OLIXRawPacket* first = parser.ParseData(stream.data(), stream.size(), &consumed);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 215u);
    EXPECT_EQ(consumed, kGolden[0].wire.size());
    // consumed is passed in again holding the first frame's length; the parser adds to it, so it
    // ends at the full stream size.
    const OLIXRawPacket* second = parser.ParseData(stream.data() + consumed, stream.size() - consumed, &consumed);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id, 17u);
    EXPECT_EQ(consumed, stream.size());
}

struct Damage {
    const char* name;
    Bytes bad;
    const char* logged; // nullptr: dropped silently
};

TEST(ModuleFrame, DamagedFramesAreDroppedAndTheNextFrameIsRead)
{
    const Bytes good = kGolden[4].wire;
    Bytes badLength = kGolden[3].wire;
    // 0x02 >> 1 gives a length of 1, but the stuffed 0x80 pair is two bytes as sent, hence the
    // logged 1!=2.
    badLength[3] = 0x02; // one less than the two bytes of the stuffed payload
    Bytes badChecksum = kGolden[0].wire;
    // 0x30 >> 1 = 24 makes the received checksum 24 + 192 = 216 = 0xD8, against the computed 0xD7.
    badChecksum[5] = 0x30;
    // A lone 0x80 before 0x42, with a length and checksum that count only what was kept.
    const Bytes loneDle = {0x80, 0x07, 0x00, 0x02, 0x00, 0x80, 0x42, 0x16, 0x02, 0x80, 0x01};
    // Length and checksum agree, but the doubled 0x80 leaves five stored bytes: no payload at all.
    const Bytes stuffedHeader = {0x80, 0x32, 0x0E, 0x00, 0x80, 0x80, 0x06, 0x80, 0x01};
    const Damage cases[] = {
        {"garbage", {0x00, 0x55, 0x01, 0xFF, 0x80, 0x01, 0x80, 0x80, 0x01}, nullptr},
        {"too short", {0x80, 0x07, 0x80, 0x01}, nullptr},
        {"stuffed header", stuffedHeader, nullptr},
        {"length", badLength, "Fail length (5/0 1!=2)"},
        {"checksum", badChecksum, "Fail Checksum (215/0 D8!=D7)"},
        {"lone 0x80", loneDle, "Fail DLECheck (7/0 2)"},
    };
    for (const Damage& c : cases) {
        for (bool byteByByte : {false, true}) {
            feeding::LogCapture log;
            OLIXPacketParser parser;
            // The trailing 0x33 0x80 are a stray byte and a frame start that never completes, and
            // they must yield no unit and no log line.
            const Bytes stream = feeding::Concat({c.bad, good, {0x33, 0x80}});
            const auto units = byteByByte ? feeding::FeedByteByByte(parser, stream) : feeding::Feed(parser, stream);
            EXPECT_EQ(units, std::vector<Unit>{Expected(kGolden[4])}) << c.name;
            if (c.logged) {
                ASSERT_EQ(log.Lines().size(), 1u) << c.name;
                EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": " << log.Lines()[0].text;
            } else {
                EXPECT_TRUE(log.Lines().empty()) << c.name;
            }
        }
    }
}

TEST(ModuleFrame, ATruncatedFrameSwallowsTheNextUpToItsEndThenReadingResumes)
{
    feeding::LogCapture log;
    OLIXPacketParser parser;
    // Dropping the last three bytes removes the second checksum byte and the 0x80 0x01 end. The
    // parser therefore runs on through kGolden[0] up to that frame's end. The merged bytes fail a
    // check and log one line, so only kGolden[4] is delivered.
    const Bytes cut(kGolden[5].wire.begin(), kGolden[5].wire.end() - 3);
    const auto units = feeding::Feed(parser, feeding::Concat({cut, kGolden[0].wire, kGolden[4].wire}));
    EXPECT_EQ(units, std::vector<Unit>{Expected(kGolden[4])});
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(ModuleFrame, RepeatedFrameStartsBeforeTheIdAreAbsorbed)
{
    OLIXPacketParser parser;
    const Bytes stream = feeding::Concat({{0x80, 0x80, 0x80}, Bytes(kGolden[1].wire.begin() + 1, kGolden[1].wire.end())});
    EXPECT_EQ(feeding::Feed(parser, stream), std::vector<Unit>{Expected(kGolden[1])});
}

TEST(ModuleFrame, LargestAcceptedPayloadAndOverflow)
{
    // 4089 bytes as sent are the most a reader holds; 4090 overflow the 4096-byte frame buffer.
    for (uint32_t sent : {4089u, 4090u}) {
        // sent - 1 bytes, one of them a 0x80 that is doubled on the wire, make exactly `sent`
        // payload bytes as sent.
        Bytes payload(sent - 1, 0x11);
        payload[0] = 0x80; // one stuffed pair
        bool ok = false;
        const Bytes wire = Encode(9, 0, payload, &ok);
        // The writer's ok flag and the reader's acceptance change at the same size.
        EXPECT_EQ(ok, sent == 4089) << sent;
        feeding::LogCapture log;
        OLIXPacketParser parser;
        // kGolden[0] follows to show that reading goes on correctly after the large frame, whether
        // that frame was kept or overflowed.
        const auto units = feeding::Feed(parser, feeding::Concat({wire, kGolden[0].wire}));
        if (sent == 4089) {
            ASSERT_EQ(units.size(), 2u);
            EXPECT_EQ(units[0].data, payload);
            EXPECT_TRUE(log.Lines().empty());
        } else {
            EXPECT_EQ(units, std::vector<Unit>{Expected(kGolden[0])});
            EXPECT_TRUE(log.Contains("OLIXPacketParser::AddByte() - Overflow"));
        }
    }
}

TEST(ModuleFrame, RandomPayloadsRichInFrameBytesRoundTrip)
{
    std::mt19937 random(7);
    const uint8_t special[] = {0x80, 0x01, 0x80, 0x00, 0xFF};
    for (int round = 0; round < 200; ++round) {
        Bytes payload(random() % 300);
        for (auto& b : payload)
            b = random() % 3 == 0 ? special[random() % 5] : static_cast<uint8_t>(random());
        // Ids range over 2..0x7F, so the id byte is never 0x80, which the reference decoder
        // rejects.
        const auto id = static_cast<uint8_t>(random() % 0x7E + 2); // 0x01 would end the frame
        const auto subId = static_cast<uint8_t>(random() % 64);
        const Bytes wire = Encode(id, subId, payload);
        const auto reference = reference::DecodeModuleFrame(wire);
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->payload, payload);
        OLIXPacketParser parser;
        // One cut anywhere from 0 to the full length. A cut at 0 or at wire.size() gives an empty
        // chunk, which Feed passes over without calling the parser.
        const std::vector<size_t> cuts = {random() % (wire.size() + 1)};
        EXPECT_EQ(feeding::Feed(parser, wire, cuts), (std::vector<Unit>{{id, subId, payload}}));
    }
}

TEST(ModuleFrame, WriterRefusesAFrameThatDoesNotFitItsBuffer)
{
    bool ok = true;
    Encode(9, 0, Bytes(3100, 0x80), &ok); // 6200 bytes as sent
    EXPECT_FALSE(ok);
}

} // namespace
