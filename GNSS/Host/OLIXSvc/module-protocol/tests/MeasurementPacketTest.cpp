// Measurement packet: golden payloads of every form written from the byte tables, decoded field by
// field and encoded back byte for byte where the form encodes; the checks that refuse a payload.
#include "PayloadBytes.h"

#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace payloadtest;

// One channel block to write: satellite and system, (code, slot) pairs for the signal map, the
// slot count, one signal record per entry slot, (code, value) pairs for the second map, and the
// frequency channel.
struct BlockSpec {
    int channel;
    int satellite;
    int system;
    // By default, code 3 maps to slot 0.
    std::vector<std::pair<int, int>> map = {{3, 0}}; // code, slot
    int slotCount = 1;
    std::vector<int> entrySlots = {0};
    std::vector<std::pair<int, int>> secondMap = {};
    int frequencyChannel = 0;
};

// Channel number, then the block of 42 + 2X + 31T + 2Y bytes.
void PutBlock(PayloadBytes& p, const BlockSpec& b)
{
    // Channel, satellite, system and the map's pair count: 4 bytes.
    p.u8(b.channel).u8(b.satellite).u8(b.system).u8(b.map.size());
    for (auto [code, slot] : b.map)
        p.u8(code).i8(slot);
    p.u8(b.slotCount).u8(b.entrySlots.size());
    for (int slot : b.entrySlots) {
        // One signal record, 31 bytes with the next line: slot, type 3 + slot, value, two offsets,
        // flags 0x40, level 455 + slot and counter. So slot 1 reads back as type 4 and level 456.
        p.i8(slot).u8(3 + slot).f64(2.5e7 + slot).f32(0.25f).f32(-0.125f).u32(0x40).u16(455 + slot).u32(0x80808080);
        p.u8(1).u8(1).u8(2);
    }
    // 33 bytes, read as baseValue2, baseValue1, rateValue, azimuth, elevation, word,
    // frequencyChannel, carriedByte1 and carriedByte2.
    p.f64(2.0e7).f64(2.1e7).f32(-500.5f).f32(1.0f).f32(0.5f).u16(0x0A0B).i8(b.frequencyChannel).u8(9).u8(10);
    p.u8(b.secondMap.size());
    for (auto [code, value] : b.secondMap)
        p.u8(code).u8(value);
    // pageSystemBits, pageSends and byte193. The fixed bytes total 4 + 2 + 33 + 1 + 3 = 43: the
    // block's 42 plus the channel byte.
    p.u8(1).u8(1).u8(0);
}

// The epoch head (44 bytes; the header form adds the message count: 45), then K clock entries and byte F.
PayloadBytes EpochHead(int channels, int clockEntries, int messages = -1)
{
    PayloadBytes p;
    // A message count of 0 or more selects the header form, which places that count after the
    // channel count.
    p.u32(345600000).u8(channels);
    if (messages >= 0)
        p.u8(messages);
    // The head: 4 + 1 + 1 + 16 + 12 + 6 + 4 = 44 bytes, decoded into valueA, clockOffset, valueB,
    // valueC, measurementTime, wordD, gpsWeek, wordE and timeStatus through statusM3.
    p.u8(clockEntries).f64(1.5).f64(-3.25).u32(0x11223344).u32(0x55667788).u32(1000).u16(0x0102).u16(2000);
    p.u16(0x0304).u8(5).u8(6).u8(7).u8(8);
    // 17 bytes per clock entry: term 12.5 + i, second and state.
    for (int i = 0; i < clockEntries; ++i)
        p.f64(12.5 + i).f64(-0.5).u8(2);
    // Byte F, read as referenceClockSystem.
    p.u8(1);
    return p;
}

Bytes FullPayload(const std::vector<BlockSpec>& blocks, int clockEntries = 1)
{
    PayloadBytes p = EpochHead(static_cast<int>(blocks.size()), clockEntries);
    for (const BlockSpec& b : blocks)
        PutBlock(p, b);
    return p.bytes();
}

Bytes BlockMessagePayload(const std::vector<BlockSpec>& blocks, int number = 1)
{
    PayloadBytes p;
    // The block message form: time, block count and message number, then the blocks, with no clock
    // data.
    p.u32(345600000).u8(blocks.size()).u8(number);
    for (const BlockSpec& b : blocks)
        PutBlock(p, b);
    return p.bytes();
}

// 44 mini blocks; block i has a second signal in slot `secondSlots[i]` when given, else none.
Bytes MiniPayload(std::vector<int> secondSlots, int firstSlot = 0)
{
    secondSlots.resize(44, -1);
    PayloadBytes p;
    // The 15-byte mini head: measurementTime, gpsWeek, clockOffset and timeStatus.
    p.u32(1000).u16(2000).f64(-3.25).u8(5);
    for (int i = 0; i < 44; ++i) {
        // Every mini block has 47 bytes before any second signal, so 15 + 44 × 47 = 2083. Only
        // block 0 takes firstSlot, and a second slot of -1 means no second signal.
        p.u8(i + 1).i8(i == 0 ? firstSlot : 0).i8(secondSlots[i]).f32(1.0f).f32(0.5f).f32(-500.5f).u8(1).u8(9);
        p.u32(0x40).u16(455).f64(2.1e7 + i).f32(0.25f).f64(2.5e7).u32(0x80808080);
        // A second signal adds 30 bytes: flags 0x41, level 300, eight zero bytes, an offset, a
        // value and counter 7.
        if (secondSlots[i] >= 0)
            p.u32(0x41).u16(300).fill(8, 0).f32(-0.75f).f64(1.5e7).u32(7);
    }
    return p.bytes();
}

// Channel 3, system 0: codes 1 and 3 both in slot 0, one record, and second map 3 → 77. Size: 43 +
// 4 + 31 + 2 = 80 bytes.
const BlockSpec kGpsBlock{3, 5, 0, {{1, 0}, {3, 0}}, 1, {0}, {{3, 77}}};
// Channel 7, system 2: code 11 in slot 1 of 2, one record in slot 1, no second map and frequency
// channel -7. Size: 43 + 2 + 31 = 76 bytes.
const BlockSpec kGlonassBlock{7, 12, 2, {{11, 1}}, 2, {1}, {}, -7};

TEST(MeasurementPacket, FullFormDecodesEveryFieldAndEncodesBack)
{
    const Bytes golden = FullPayload({kGpsBlock, kGlonassBlock});
    // 62 = the 44-byte head + one 17-byte clock entry + byte F.
    ASSERT_EQ(golden.size(), 62u + 80u + 76u);
    auto packet = std::make_unique<CMeasurementPacket>();
    ASSERT_TRUE(ParsePayload(*packet, 1, golden));
    const MeasurementRecord& r = packet->GetRecord();
    EXPECT_EQ(r.timeOfWeek, 345600000u);
    EXPECT_EQ(r.channelCount, 2);
    EXPECT_EQ(r.clockEntryCount, 1);
    EXPECT_EQ(r.valueA, 1.5);
    EXPECT_EQ(r.clockOffset, -3.25);
    EXPECT_EQ(r.valueB, 0x11223344u);
    EXPECT_EQ(r.valueC, 0x55667788u);
    EXPECT_EQ(r.measurementTime, 1000u);
    EXPECT_EQ(r.wordD, 0x0102);
    EXPECT_EQ(r.gpsWeek, 2000);
    EXPECT_EQ(r.wordE, 0x0304);
    EXPECT_EQ(r.timeStatus, 5);
    EXPECT_EQ(r.statusM3, 8);
    EXPECT_EQ(r.clockEntries[0].term, 12.5);
    EXPECT_EQ(r.clockEntries[0].second, -0.5);
    EXPECT_EQ(r.clockEntries[0].state, 2);
    EXPECT_EQ(r.referenceClockSystem, 1);

    // Blocks are stored by channel number, not by their order in the payload.
    const ChannelBlock& gps = r.channels[3];
    EXPECT_TRUE(gps.carried);
    EXPECT_EQ(gps.satelliteNumber, 5);
    EXPECT_EQ(gps.system, 0);
    EXPECT_EQ(gps.signalMap[1], 0);
    EXPECT_EQ(gps.signalMap[3], 0);
    // Codes that no pair maps read back as -1.
    EXPECT_EQ(gps.signalMap[0], -1);
    EXPECT_EQ(gps.slotCount, 1);
    EXPECT_EQ(gps.signalRecordCount, 1);
    const SignalRecord& l1 = gps.signals[0];
    EXPECT_EQ(l1.signalType, 3);
    EXPECT_EQ(l1.signalValue, 2.5e7);
    EXPECT_EQ(l1.offset1, 0.25f);
    EXPECT_EQ(l1.offset2, -0.125f);
    EXPECT_EQ(l1.trackingFlags, SignalRecord::kSignalTracked);
    EXPECT_EQ(l1.signalLevel, 455);
    EXPECT_EQ(l1.counter, 0x80808080u);
    EXPECT_EQ(l1.byte28, 1);
    EXPECT_EQ(l1.pageSendable, 1);
    EXPECT_EQ(l1.byte30, 2);
    EXPECT_EQ(gps.baseValue2, 2.0e7);
    EXPECT_EQ(gps.baseValue1, 2.1e7);
    EXPECT_EQ(gps.rateValue, -500.5f);
    EXPECT_EQ(gps.azimuth, 1.0f);
    EXPECT_EQ(gps.elevation, 0.5f);
    EXPECT_EQ(gps.word, 0x0A0B);
    EXPECT_EQ(gps.carriedByte1, 9);
    EXPECT_EQ(gps.carriedByte2, 10);
    EXPECT_EQ(gps.secondMap[3], 77);
    EXPECT_EQ(gps.pageSystemBits, 1);
    EXPECT_EQ(gps.pageSends, 1);
    EXPECT_EQ(gps.byte193, 0);

    const ChannelBlock& glonass = r.channels[7];
    EXPECT_EQ(glonass.system, 2);
    EXPECT_EQ(glonass.signalMap[11], 1);
    EXPECT_EQ(glonass.signals[1].signalType, 4);
    EXPECT_EQ(glonass.signals[1].signalLevel, 456);
    // Signal records are indexed by slot, so slot 0 of this block stays zero.
    EXPECT_EQ(glonass.signals[0].signalLevel, 0);
    EXPECT_EQ(glonass.frequencyChannel, -7);
    EXPECT_FALSE(r.channels[4].carried);
    EXPECT_EQ(r.channels[4].satelliteNumber, 0);

    // The summary names code 3 under system 0 as L1CA and code 11 under system 2 as G1C, with a
    // count for each.
    EXPECT_EQ(DescribeText(*packet), "Full Measurement Packet - meas: 1000/2000 GPS( L1CA:1 ) GLN( G1C:1 ) Chans: 2 ");
    EXPECT_EQ(LogNameText(*packet), "FullMeas");
    EXPECT_EQ(EncodePacket(*packet).payload, golden);
}

TEST(MeasurementPacket, MiniFormFillsTheRecordForTwoGpsSignals)
{
    const Bytes golden = MiniPayload({2});
    // The 2083-byte base plus one 30-byte second signal for block 0.
    ASSERT_EQ(golden.size(), 2083u + 30u);
    auto packet = std::make_unique<CMeasurementPacket>();
    ASSERT_TRUE(ParsePayload(*packet, 2, golden));
    const MeasurementRecord& r = packet->GetRecord();
    EXPECT_EQ(r.measurementTime, 1000u);
    EXPECT_EQ(r.gpsWeek, 2000);
    EXPECT_EQ(r.clockOffset, -3.25);
    EXPECT_EQ(r.timeStatus, 5);
    EXPECT_EQ(r.channelCount, 44);
    EXPECT_EQ(r.clockEntryCount, 0);
    const ChannelBlock& b = r.channels[0];
    EXPECT_EQ(b.satelliteNumber, 1);
    EXPECT_EQ(b.system, 0);
    // A second signal in slot 2 gives a slot count of 2 and two records. The map then has codes 1
    // and 3 at slot 0 and codes 2 and 6 at slot 2.
    EXPECT_EQ(b.slotCount, 2);
    EXPECT_EQ(b.signalRecordCount, 2);
    for (int code : {1, 3})
        EXPECT_EQ(b.signalMap[code], 0) << code;
    for (int code : {2, 6})
        EXPECT_EQ(b.signalMap[code], 2) << code;
    EXPECT_EQ(b.signalMap[7], -1);
    EXPECT_EQ(b.azimuth, 1.0f);
    EXPECT_EQ(b.elevation, 0.5f);
    EXPECT_EQ(b.rateValue, -500.5f);
    EXPECT_EQ(b.pageSends, 1);
    EXPECT_EQ(b.carriedByte1, 9);
    EXPECT_EQ(b.baseValue1, 2.1e7);
    // The mini block's one base value fills both baseValue1 and baseValue2.
    EXPECT_EQ(b.baseValue2, 2.1e7);
    EXPECT_EQ(b.signals[0].trackingFlags, 0x40u);
    EXPECT_EQ(b.signals[0].signalLevel, 455);
    // The first signal's offset reaches offset2 only, while the second signal's single offset
    // fills both.
    EXPECT_EQ(b.signals[0].offset1, 0.0f);
    EXPECT_EQ(b.signals[0].offset2, 0.25f);
    EXPECT_EQ(b.signals[0].signalValue, 2.5e7);
    EXPECT_EQ(b.signals[0].counter, 0x80808080u);
    EXPECT_EQ(b.signals[0].signalType, 0);
    EXPECT_EQ(b.signals[2].trackingFlags, 0x41u);
    EXPECT_EQ(b.signals[2].signalLevel, 300);
    EXPECT_EQ(b.signals[2].offset1, -0.75f);
    EXPECT_EQ(b.signals[2].offset2, -0.75f);
    EXPECT_EQ(b.signals[2].signalValue, 1.5e7);
    EXPECT_EQ(b.signals[2].counter, 7u);
    EXPECT_EQ(r.channels[1].signalMap[2], -1);
    // Block i's base value is 2.1e7 + i, which shows every block up to the last is read in order.
    EXPECT_EQ(r.channels[43].baseValue1, 2.1e7 + 43);
    EXPECT_EQ(DescribeText(*packet), "Mini Measurement Packet");
    EXPECT_EQ(EncodePacket(*packet).payload, golden);
}

TEST(MeasurementPacket, HeaderBlockMessageAndFooterDecodeAndEncodeBack)
{
    auto packet = std::make_unique<CMeasurementPacket>();
    const Bytes header = EpochHead(20, 2, 3).bytes();
    // The header form: a 45-byte head, two 17-byte clock entries and byte F, 46 + 34 = 80.
    ASSERT_EQ(header.size(), 46u + 34u);
    ASSERT_TRUE(ParsePayload(*packet, 3, header));
    EXPECT_EQ(packet->GetRecord().channelCount, 20);
    EXPECT_EQ(packet->GetRecord().messageCount, 3);
    EXPECT_EQ(packet->GetRecord().clockEntries[1].term, 13.5);
    EXPECT_EQ(packet->GetRecord().referenceClockSystem, 1);
    EXPECT_EQ(DescribeText(*packet), "Full Measurement Header - meas: 1000/2000 chans:20 msg:3");
    EXPECT_EQ(LogNameText(*packet), "FullMeasHdr");
    EXPECT_EQ(EncodePacket(*packet).payload, header);

    const Bytes message = BlockMessagePayload({kGpsBlock, kGlonassBlock}, 2);
    ASSERT_TRUE(ParsePayload(*packet, 4, message));
    EXPECT_EQ(packet->GetRecord().blockMessageCount, 2);
    EXPECT_EQ(packet->GetRecord().blockMessageNumber, 2);
    EXPECT_EQ(packet->GetRecord().channels[7].satelliteNumber, 12);
    EXPECT_EQ(DescribeText(*packet), "Full Measurement Block #2  2 GPS( L1CA:1 ) GLN( G1C:1 ) Chans: 2 ");
    EXPECT_EQ(EncodePacket(*packet).payload, message);

    PayloadBytes footer;
    footer.u32(345600000);
    ASSERT_TRUE(ParsePayload(*packet, 5, footer.bytes()));
    EXPECT_EQ(DescribeText(*packet), "Full Measurement Footer - meas: 345600000");
    EXPECT_EQ(LogNameText(*packet), "FullMeasFtr");
    EXPECT_EQ(EncodePacket(*packet).payload, footer.bytes());
    // Sub-ID 6 leaves a packet that will not encode; the parse result itself is not checked.
    ParsePayload(*packet, 6, footer.bytes());
    EXPECT_FALSE(EncodePacket(*packet).ok);
}

// 44 blocks over every system, each tracking one named signal of its system.
std::vector<BlockSpec> FullEpoch()
{
    // One code for each system index from 0 to 5.
    const int codes[6] = {3, 3, 11, 16, 3, 21};
    std::vector<BlockSpec> blocks;
    for (int channel = 0; channel < 44; ++channel) {
        // Systems repeat every six channels, so over 44 channels systems 0 and 1 get 8 blocks and
        // the rest get 7.
        const int system = channel % 6;
        blocks.push_back({channel, channel + 1, system, {{codes[system], 0}}, 1, {0}, {{codes[system], 1}}});
    }
    return blocks;
}

TEST(MeasurementPacket, SummaryCountsNamedSignalsPerSystem)
{
    std::vector<BlockSpec> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back({i, i + 1, i < 7 ? 0 : 2, {{i < 7 ? 3 : 11, 0}}});
    auto packet = std::make_unique<CMeasurementPacket>();
    ASSERT_TRUE(ParsePayload(*packet, 1, FullPayload(blocks)));
    EXPECT_EQ(DescribeText(*packet), "Full Measurement Packet - meas: 1000/2000 GPS( L1CA:7 ) GLN( G1C:3 ) Chans: 10 ");

    ASSERT_TRUE(ParsePayload(*packet, 1, FullPayload(FullEpoch())));
    // The summary lists systems in index order 0 to 5, with the counts set up by FullEpoch.
    EXPECT_EQ(DescribeText(*packet), "Full Measurement Packet - meas: 1000/2000 GPS( L1CA:8 ) SBAS( L1CA:8 ) "
                                     "GLN( G1C:7 ) GAL( E1:7 ) QZSS( L1CA:7 ) BDS( B1:7 ) Chans: 44 ");
}

TEST(MeasurementPacket, EachCheckRefusesItsPayload)
{
    struct Case {
        const char* what;
        uint32_t subId;
        Bytes payload;
        bool parses;
    };
    // Builds a one-block payload from kGpsBlock with one field changed.
    auto block = [](auto change) {
        BlockSpec b = kGpsBlock;
        change(b);
        return FullPayload({b});
    };
    const std::vector<BlockSpec> epoch = FullEpoch();
    const std::vector<BlockSpec> twelve(epoch.begin(), epoch.begin() + 12);
    const std::vector<BlockSpec> thirteen(epoch.begin(), epoch.begin() + 13);
    // These cases show the limits. Up to 5 clock entries parse. Channels must rise strictly and
    // stay below 44. Map codes go up to 25. A slot count of 3 parses and 4 does not. An entry slot
    // equal to the slot count or negative is refused, as are four entries over three slots. A
    // block message holds up to 12 blocks, the mini first slot must be 0, the footer is 4 bytes,
    // and sub-IDs 0 and 6 are refused.
    const Case cases[] = {
        {"empty epoch", 1, FullPayload({}, 0), true},
        {"44 blocks", 1, FullPayload(epoch), true},
        {"five clock entries", 1, FullPayload({}, 5), true},
        {"six clock entries", 1, FullPayload({}, 6), false},
        {"channels 0 5 5", 1, FullPayload({{0, 1, 0}, {5, 2, 0}, {5, 3, 0}}), false},
        {"channels falling", 1, FullPayload({{5, 1, 0}, {3, 2, 0}}), false},
        {"channel 44", 1, FullPayload({{44, 1, 0}}), false},
        {"map code 25", 1, block([](BlockSpec& b) { b.map = {{25, 0}}; }), true},
        {"map code 26", 1, block([](BlockSpec& b) { b.map = {{26, 0}}; }), false},
        {"map slot 3", 1, block([](BlockSpec& b) { b.map = {{3, 3}}; }), false},
        {"map slot 100", 1, block([](BlockSpec& b) { b.map = {{3, 100}}; }), false},
        {"entry slot 2 of 2", 1, block([](BlockSpec& b) { b.slotCount = 2, b.entrySlots = {2}; }), false},
        {"entry slot negative", 1, block([](BlockSpec& b) { b.entrySlots = {-1}; }), false},
        {"three slots", 1, block([](BlockSpec& b) { b.slotCount = 3, b.entrySlots = {2, 0, 1}; }), true},
        {"slot count 4", 1, block([](BlockSpec& b) { b.slotCount = 4, b.entrySlots = {3}; }), false},
        {"four entries", 1, block([](BlockSpec& b) { b.slotCount = 3, b.entrySlots = {0, 1, 2, 0}; }), false},
        {"second map code 26", 1, block([](BlockSpec& b) { b.secondMap = {{26, 1}}; }), false},
        {"12 blocks in a message", 4, BlockMessagePayload(twelve), true},
        {"13 blocks in a message", 4, BlockMessagePayload(thirteen), false},
        {"mini without second signals", 2, MiniPayload({}), true},
        {"mini first slot 1", 2, MiniPayload({}, 1), false},
        {"mini second slot 3", 2, MiniPayload({3}), false},
        {"footer of 5 bytes", 5, Bytes(5, 0), false},
        {"unknown sub-ID 0", 0, FullPayload({}, 0), false},
        {"unknown sub-ID 6", 6, Bytes(4, 0), false},
    };
    // Each accepted case must re-encode to its own bytes and is refused one byte short or long.
    for (const Case& c : cases) {
        auto packet = std::make_unique<CMeasurementPacket>();
        EXPECT_EQ(ParsePayload(*packet, c.subId, c.payload), c.parses) << c.what;
        if (!c.parses)
            continue;
        EXPECT_EQ(EncodePacket(*packet).payload, c.payload) << c.what;
        Bytes shorter(c.payload.begin(), c.payload.end() - 1), longer = c.payload;
        longer.push_back(0);
        EXPECT_FALSE(ParsePayload(*packet, c.subId, shorter)) << c.what;
        EXPECT_FALSE(ParsePayload(*packet, c.subId, longer)) << c.what;
    }
}

// The encoder writes every carried block after the count: a record whose carried blocks are more or
// fewer than its count would make a payload that its own count misreads.
TEST(MeasurementPacket, FullFormIsNotEncodedWhenTheCarriedBlocksDifferFromTheCount)
{
    auto packet = std::make_unique<CMeasurementPacket>();
    ASSERT_TRUE(ParsePayload(*packet, 1, FullPayload({kGpsBlock, kGlonassBlock})));
    MeasurementRecord& r = packet->GetRecord();
    // Marking channel 4 carried without raising the count breaks the match between carried blocks
    // and count.
    r.channels[4].carried = true;
    EXPECT_FALSE(EncodePacket(*packet).ok) << "three carried, count two";
    r.channels[4].carried = false;
    r.channelCount = 3;
    EXPECT_FALSE(EncodePacket(*packet).ok) << "two carried, count three";
    r.channelCount = 2;
    EXPECT_TRUE(EncodePacket(*packet).ok);
}

TEST(MeasurementPacket, RepeatedAndUnmappedPairsEncodeInTheirPlainForm)
{
    BlockSpec b = kGpsBlock;
    // After these pairs, code 7 ends unmapped and code 3 ends at slot 0. The encoder writes the
    // mapped code once, giving the single pair (3, 0). The two entries in slot 1 are kept as
    // given.
    b.map = {{7, 0}, {3, -1}, {3, 0}, {7, -1}};
    b.slotCount = 2;
    b.entrySlots = {1, 1};
    auto packet = std::make_unique<CMeasurementPacket>();
    ASSERT_TRUE(ParsePayload(*packet, 1, FullPayload({b})));
    const Encoded plain = EncodePacket(*packet);
    b.map = {{3, 0}};
    EXPECT_EQ(plain.payload, FullPayload({b}));
}

TEST(MeasurementPacket, CarrierWavelengths)
{
    struct Case {
        uint8_t code;
        int8_t k;
        double metres;
    };
    // The expected values are the speed of light, 299792458 m/s, over a frequency. For codes 11
    // and 13 the frequency depends on k, and codes 2 and 25 yield 0.
    const Case cases[] = {
        {3, 0, 0.19029367279836487}, {7, 0, 0.24421021342456825}, {11, -7, 299792458.0 / 1598.0625e6},
        {13, 6, 299792458.0 / 1248.625e6}, {21, 0, 299792458.0 / 1561.098e6}, {2, 0, 0.0}, {25, 0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CarrierWavelength(c.code, c.k), c.metres) << int(c.code);
}

} // namespace
