// ZEMP frames in both framings: the writer's golden vectors, and the frame parser fed whole, byte
// by byte, split at every boundary, and with garbage, truncation and damaged frames around them.
#include "FrameFeeding.h"
#include "OversizedFrame.h"
#include "ReferenceDecoder.h"

#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ZEMPPacketParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using feeding::Bytes;
using feeding::Unit;

namespace {

// The sub-ID that every ZEMP unit carries, both from the parser and from the reference decoders.
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Golden {
    bool newer;
    uint32_t id;
    Bytes data;
    bool withSum;
    Bytes wire;
    Unit parsed; // what the parser delivers: classic frames keep further id bytes and the sum as data
};

// Classic trace for the first vector: 0x9A (the second id byte) + 0x01 + 2 * 0x10 for the doubled
// DLE = 0xBB, sent as 0x00 0xBB. Newer trace for the 'AB' vector: 0x45 + 0x01 + 0x04 + 0x41 + 0x42
// = 205 = (0x06 >> 1) * 64 + (0x1A >> 1).
const Golden kGolden[] = {
    {false, 0x8F9A, {0x01, 0x10}, true, {0x10, 0x8F, 0x9A, 0x01, 0x10, 0x10, 0x00, 0xBB, 0x10, 0x03},
        {0x8F, kNone, {0x9A, 0x01, 0x10, 0x00, 0xBB}}},
    {false, 0x13, {0x10, 0x03}, false, {0x10, 0x13, 0x10, 0x10, 0x03, 0x10, 0x03}, {0x13, kNone, {0x10, 0x03}}},
    {false, 0x8EB100, {0x05}, false, {0x10, 0x8E, 0xB1, 0x00, 0x05, 0x10, 0x03}, {0x8E, kNone, {0xB1, 0x00, 0x05}}},
    {true, 0x13, {}, false, {0x80, 0x13, 0xFF, 0x00, 0x00, 0x08, 0x24, 0x80, 0x01}, {0x13, kNone, {}}},
    {true, 0x4501, {'A', 'B'}, false, {0x80, 0x45, 0x01, 0x00, 0x04, 0x41, 0x42, 0x06, 0x1A, 0x80, 0x01},
        {0x4501, kNone, {'A', 'B'}}},
    {true, 0x1234, {0x80, 0x01}, false, {0x80, 0x12, 0x34, 0x00, 0x06, 0x80, 0x80, 0x01, 0x0A, 0x1A, 0x80, 0x01},
        {0x1234, kNone, {0x80, 0x01}}},
};

// Gives how many big-endian bytes a classic id needs by its size, as the reference decoder must be
// told.
int IdBytes(uint32_t id) { return id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1; }

// Starts a big-endian writer with escape 0x10. BeginPacket switches the escape to 0x80 for newer
// frames, as the EscapeByte check below shows.
Bytes Write(bool newer, uint32_t id, const Bytes& data, bool withSum, bool* ok = nullptr)
{
    auto writer = std::make_unique<CByteWriter>(false, 0x10);
    writer->BeginPacket(newer, id);
    writer->PutBytes(data.data(), static_cast<uint32_t>(data.size()));
    if (withSum)
        writer->AddPacketChecksum();
    const bool written = writer->EndPacket();
    if (ok)
        *ok = written;
    return Bytes(writer->Data(), writer->Data() + writer->Length());
}

TEST(ZEMPFraming, WriterProducesTheGoldenVectors)
{
    for (const Golden& g : kGolden) {
        bool ok = false;
        EXPECT_EQ(Write(g.newer, g.id, g.data, g.withSum, &ok), g.wire) << std::hex << g.id;
        EXPECT_TRUE(ok);
    }
}

TEST(ZEMPFraming, BeginPacketStartsTheSumWithTheIdBytesItCounts)
{
    auto writer = std::make_unique<CByteWriter>(false, 0x10);
    // The starting sum counts every id byte except the first: 0x13 gives 0, 0x8F9A gives 0x9A, and
    // 0x8EB103 gives 0xB1 + 0x03 = 0xB4. A newer one-byte id goes out as 0x13 0xFF and both bytes
    // count: 0x112.
    EXPECT_EQ(writer->BeginPacket(false, 0x13), 0u);
    EXPECT_EQ(writer->BeginPacket(false, 0x8F9A), 0x9Au);
    EXPECT_EQ(writer->BeginPacket(false, 0x8EB103), 0xB4u);
    EXPECT_EQ(writer->BeginPacket(true, 0x13), 0x112u);
    EXPECT_EQ(writer->EscapeByte(), 0x80);
}

TEST(ZEMPFraming, GoldenVectorsAgreeWithTheReferenceDecoder)
{
    for (const Golden& g : kGolden) {
        const auto frame = g.newer ? reference::DecodeNewerZemp(g.wire)
                                   : reference::DecodeClassicZemp(g.wire, IdBytes(g.id), g.withSum);
        ASSERT_TRUE(frame) << std::hex << g.id;
        EXPECT_EQ(frame->id, g.id);
        EXPECT_EQ(frame->payload, g.data);
    }
}

TEST(ZEMPFraming, ParserReadsEveryVectorWholeByteByByteAndSplitAnywhere)
{
    for (const Golden& g : kGolden) {
        ZEMPPacketParser parser(g.newer);
        // The junk before and after the frame must be skipped without producing a unit.
        const Bytes stream = feeding::Concat({{0x00, 0x42}, g.wire, {0x11}});
        EXPECT_EQ(feeding::Feed(parser, stream), std::vector<Unit>{g.parsed});
        EXPECT_EQ(feeding::FeedByteByByte(parser, stream), std::vector<Unit>{g.parsed});
        for (size_t cut = 1; cut < stream.size(); ++cut)
            EXPECT_EQ(feeding::Feed(parser, stream, {cut}), std::vector<Unit>{g.parsed}) << "cut " << cut;
    }
}

TEST(ZEMPFraming, TwoFramesInOneChunkAreReturnedOneCallEach)
{
    // The newer 'AB' frame is followed by the empty one-byte-id frame, and consumed accumulates
    // across both calls.
    const Bytes stream = feeding::Concat({kGolden[4].wire, kGolden[3].wire});
    ZEMPPacketParser parser(true);
    uint32_t consumed = 0;
    const OLIXRawPacket* first = parser.ParseData(stream.data(), stream.size(), &consumed);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 0x4501u);
    EXPECT_EQ(consumed, kGolden[4].wire.size());
    ASSERT_NE(parser.ParseData(stream.data() + consumed, stream.size() - consumed, &consumed), nullptr);
    EXPECT_EQ(consumed, stream.size());
}

struct Damage {
    const char* name;
    Bytes bad;
    FrameResult result;
};

TEST(ZEMPFraming, DamagedNewerFramesAreDroppedSilentlyAndTheNextIsRead)
{
    Bytes badLength = kGolden[4].wire;
    // 0x06 >> 1 claims three data bytes where two were sent.
    badLength[4] = 0x06;
    Bytes badChecksum = kGolden[4].wire;
    // 0x1C >> 1 = 14 makes the received sum 192 + 14 = 206, against the computed 205.
    badChecksum[8] = 0x1C;
    const Damage cases[] = {
        {"too short", {0x80, 0x13, 0x80, 0x01}, eFrameTooShort},
        {"stuffed header", {0x80, 0x12, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, eFrameTooShort},
        {"length", badLength, eFrameBadLength},
        {"checksum", badChecksum, eFrameBadChecksum},
        // A lone 0x80 before 0x42, with a length and checksum that count only what was kept.
        {"lone 0x80", {0x80, 0x12, 0x34, 0x00, 0x02, 0x80, 0x42, 0x04, 0x14, 0x80, 0x01}, eFrameBadDleCount},
        {"more data than the record holds", hostile::OversizedNewerFrame(), eFrameBadLength},
    };
    for (const Damage& c : cases) {
        feeding::LogCapture log;
        auto parser = std::make_unique<ZEMPPacketParser>(true); // on the heap, where an overrun shows
        const Bytes& bad = c.bad;
        uint32_t consumed = 0;
        // A damaged newer frame is consumed whole in one call, reports its reason through
        // LastResult, and logs nothing.
        EXPECT_EQ(parser->ParseData(bad.data(), bad.size(), &consumed), nullptr) << c.name;
        EXPECT_EQ(parser->LastResult(), c.result) << c.name;
        EXPECT_EQ(consumed, bad.size()) << c.name;
        // The same parser must then read a clean frame, so nothing is left over from the failure.
        EXPECT_EQ(feeding::Feed(*parser, kGolden[4].wire), std::vector<Unit>{kGolden[4].parsed}) << c.name;
        EXPECT_TRUE(log.Lines().empty()) << c.name;
    }
}

TEST(ZEMPFraming, ATruncatedFrameSwallowsTheNextUpToItsEndThenReadingResumes)
{
    for (bool newer : {false, true}) {
        const Golden& next = kGolden[newer ? 4 : 1];
        ZEMPPacketParser parser(newer);
        // The cut copy lacks its end, so the parser keeps reading into the following copy up to
        // that copy's end pair.
        const Bytes cut(next.wire.begin(), next.wire.end() - 3);
        const auto units = feeding::Feed(parser, feeding::Concat({cut, next.wire, next.wire}));
        // Classic frames carry no check: the merged frame is delivered as it came.
        ASSERT_EQ(units.size(), newer ? 1u : 2u);
        // The third copy is read cleanly whichever way the merged frame went.
        EXPECT_EQ(units.back(), next.parsed);
    }
}

TEST(ZEMPFraming, ClassicFrameOfTheByteLimitIsDroppedAndCounted)
{
    for (uint32_t received : {1023u, 1024u}) {
        // received - 1 data bytes plus the extra copy of the doubled 0x10 make `received` bytes
        // after the id byte, so 1023 is kept and 1024 is dropped.
        Bytes data(received - 1, 0x55);
        data[10] = 0x10; // one doubled DLE counts two
        Bytes wire = {0x10, 0x05};
        for (uint8_t b : data) {
            wire.push_back(b);
            if (b == 0x10)
                wire.push_back(b);
        }
        wire.insert(wire.end(), {0x10, 0x03});
        ZEMPPacketParser parser(false);
        // kGolden[1] follows to show that the parser reads on after dropping the oversized frame,
        // which it counts in OverflowCount.
        const auto units = feeding::Feed(parser, feeding::Concat({wire, kGolden[1].wire}));
        if (received == 1023) {
            ASSERT_EQ(units.size(), 2u);
            EXPECT_EQ(units[0].data, data);
            EXPECT_EQ(parser.OverflowCount(), 0u);
        } else {
            EXPECT_EQ(units, std::vector<Unit>{kGolden[1].parsed});
            EXPECT_EQ(parser.OverflowCount(), 1u);
        }
    }
}

TEST(ZEMPFraming, WriterRefusesClassicFramesTheReaderWouldDrop)
{
    // The reader counts every byte after the first id byte as received, a doubled DLE twice.
    for (uint32_t received : {1023u, 1024u}) {
        Bytes data(received - 1, 0x55);
        data[10] = 0x10;
        bool ok = false;
        Write(false, 0x05, data, false, &ok);
        EXPECT_EQ(ok, received == 1023) << received;
    }
}

TEST(ZEMPFraming, WriterRefusesNewerFramesItCannotCarry)
{
    bool ok = true;
    // 4095 is the most the length field holds, (0x7E >> 1) * 64 + (0x7E >> 1) = 63 * 64 + 63, so
    // 4096 cannot be carried.
    Write(true, 0x12, Bytes(4096, 0x55), false, &ok);
    EXPECT_FALSE(ok) << "data longer than the length field";
    Write(true, 0x8EB100, {}, false, &ok);
    EXPECT_FALSE(ok) << "a three-byte id";
    Write(false, 0x12, Bytes(7000, 0x55), false, &ok);
    EXPECT_FALSE(ok) << "past the buffer";
    Write(true, 0x12, Bytes(4095, 0x55), false, &ok);
    // 4095 bytes of 0x55 need no doubling and fill the length field exactly.
    EXPECT_TRUE(ok);
}

TEST(ZEMPFraming, TheLongestNewerFrameIsDeliveredWhole)
{
    Bytes data(4093, 0x55);
    data[0] = data[4092] = 0x80; // doubled on the wire: 4095 data bytes as sent, the most the field holds
    bool ok = false;
    const Bytes wire = Write(true, 0x1234, data, false, &ok);
    ASSERT_TRUE(ok);
    auto parser = std::make_unique<ZEMPPacketParser>(true);
    EXPECT_EQ(feeding::Feed(*parser, wire), (std::vector<Unit>{{0x1234, kNone, data}}));
}

TEST(ZEMPFraming, RandomFramesRoundTripThroughWriterReferenceAndParser)
{
    std::mt19937 random(11);
    const uint8_t special[] = {0x10, 0x03, 0x80, 0x01, 0xFF};
    for (int round = 0; round < 200; ++round) {
        const bool newer = round % 2;
        Bytes data(random() % 200);
        for (auto& b : data)
            b = random() % 3 == 0 ? special[random() % 5] : static_cast<uint8_t>(random());
        // Classic ids 0x20..0x6F fit one byte and are never 0x10. Newer ids 0x2000..0x6FFF take
        // two bytes, and the first is never 0x80.
        const uint32_t id = newer ? 0x2000 + random() % 0x5000 : 0x20 + random() % 0x50;
        const Bytes wire = Write(newer, id, data, false);
        // Classic frames are decoded with one id byte and no sum, matching how they were written.
        const auto frame = newer ? reference::DecodeNewerZemp(wire) : reference::DecodeClassicZemp(wire, 1, false);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->payload, data);
        ZEMPPacketParser parser(newer);
        // One random cut, anywhere from 0 to the full length; a cut at either end gives an empty
        // chunk, which Feed skips.
        const auto units = feeding::Feed(parser, wire, {random() % (wire.size() + 1)});
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0].id, id);
        EXPECT_EQ(units[0].data, data);
    }
}

} // namespace
