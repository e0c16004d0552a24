/*
 * Exercises the two line parsers and the corrections block parser. Lines are cut at each parser's
 * limit and ended with a zero. Corrections blocks close by size, by a late chunk under a manual
 * clock, or at a fixed maximum.
 */
#include "FrameFeeding.h"

#include "Host/OLIXSvc/wire/CorrectionsParser.h"
#include "Host/OLIXSvc/wire/LineParser.h"
#include "Platform/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using feeding::Bytes;
using feeding::Unit;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(LineParsers, DeliverLinesUpToTheirLimitAndDropLongerOnes)
{
    struct Case {
        std::unique_ptr<PacketParser> parser;
        size_t limit;
    };
    Case cases[2] = {{std::make_unique<AsciiLineParser>(), 64}, {std::make_unique<BreakCommandParser>(), 128}};
    for (Case& c : cases) {
        // fits is exactly `limit` bytes with its newline and is delivered. tooLong reaches the
        // limit with no newline, so it is dropped.
        const std::string fits = std::string(c.limit - 1, 'a') + "\n";
        const std::string tooLong = std::string(c.limit, 'b');
        const Bytes stream = Text("AB\r\n" + fits + tooLong + "c\n");
        const auto units = feeding::FeedByteByByte(*c.parser, stream);
        ASSERT_EQ(units.size(), 3u) << c.limit;
        EXPECT_EQ(units[0], (Unit{0, 0, Text("AB\r\n")}));
        EXPECT_EQ(units[1].data, Text(fits));
        EXPECT_EQ(units[2].data, Text("c\n")) << "the byte after the dropped line starts a new one";
        // The same parser is reused, so after a stream that ends on a newline it must read that
        // stream again, whole and at each single cut, with identical results.
        EXPECT_EQ(feeding::Feed(*c.parser, stream), units);
        for (size_t cut = 1; cut < stream.size(); ++cut)
            EXPECT_EQ(feeding::Feed(*c.parser, stream, {cut}), units) << "cut " << cut;
    }
}

TEST(LineParsers, TerminateTheDeliveredLineWithAZero)
{
    AsciiLineParser parser;
    const Bytes line = Text("OK\n");
    uint32_t consumed = 0;
    const OLIXRawPacket* unit = parser.ParseData(line.data(), line.size(), &consumed);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->length, 3u);
    EXPECT_EQ(unit->data[3], 0);
}

// Feeds `chunks` chunks of `chunk` bytes, moves the steady clock on by `period` seconds after each
// chunk, and returns the length of every block delivered.
std::vector<size_t> FeedTimed(CorrectionsParser& parser, plat::ManualClock& clock, size_t chunk, int chunks, double period)
{
    std::vector<size_t> blocks;
    const Bytes bytes(chunk, 0xD3);
    for (int i = 0; i < chunks; ++i) {
        uint32_t consumed = 0;
        while (consumed < chunk)
            if (const OLIXRawPacket* block = parser.ParseData(bytes.data() + consumed, chunk - consumed, &consumed))
                blocks.push_back(block->length);
        clock.AdvanceSteadyNs(static_cast<uint64_t>(period * 1e9));
    }
    return blocks;
}

TEST(CorrectionsParser, BlocksEndAt128BytesOrWhenAChunkComesLate)
{
    plat::ManualClock clock;
    auto parser = std::make_unique<CorrectionsParser>();
    // With 50-byte chunks 20 ms apart, 50 and 100 stay under 128. The third chunk brings the total
    // to 150 and closes the block without being split, so six chunks give two blocks of 150.
    EXPECT_EQ(FeedTimed(*parser, clock, 50, 6, 0.020), (std::vector<size_t>{150, 150}));

    // A lone chunk waits for the next one; when that comes 0.1 s later both form the block.
    parser->Reset();
    EXPECT_TRUE(FeedTimed(*parser, clock, 30, 1, 0.5).empty());
    EXPECT_EQ(FeedTimed(*parser, clock, 10, 1, 0.0), (std::vector<size_t>{40}));
}

TEST(CorrectionsParser, WithoutACounterBlocksEndOnlyBySize)
{
    plat::ManualClock clock;
    clock.SetPerformanceCounter(false);
    auto parser = std::make_unique<CorrectionsParser>();
    // Ten-second gaps close nothing here: 30, 60, 90 and 120 stay open, and the fifth chunk
    // reaches 150.
    EXPECT_EQ(FeedTimed(*parser, clock, 30, 5, 10.0), (std::vector<size_t>{150}));
}

TEST(CorrectionsParser, ABlockHoldsAtMost6144BytesAndNoByteIsLost)
{
    plat::ManualClock clock;
    auto parser = std::make_unique<CorrectionsParser>();
    Bytes stream(7000);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<uint8_t>(i * 7);
    // 7000 bytes arrive in one chunk: the first block stops at 6144, and the remaining 856, being
    // over 128, close the second.
    const auto blocks = feeding::Feed(*parser, stream);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].data.size(), 6144u);
    EXPECT_EQ(feeding::Concat({blocks[0].data, blocks[1].data}), stream);
}

} // namespace
