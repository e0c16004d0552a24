// Configuration packets: golden payloads written from the byte tables, decoded field by field,
// encoded back byte for byte, the mini form's hundredths, the merge of a received configuration,
// and the payloads that must be refused.
#include "PayloadBytes.h"
#include "ReferenceDecoder.h"

#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace payloadtest;

// One table entry as it travels, three bytes: row, column and value.
struct Cell {
    uint8_t row, column, value;
};

// The full form in wire order with distinct values in every field; `cells` is the table as sent.
Bytes FullConfigPayload(std::initializer_list<Cell> cells)
{
    // The fixed part is 40 bytes up to the entry count at index 39 (4-byte reason, 31 bytes 60 to
    // 90, then 93, 94, 95, the 0xC3 byte and the count) plus 79 bytes after the entries, so the
    // payload is 119 + 3 × entries bytes.
    PayloadBytes p;
    p.u32(0x8EB102);
    for (int n = 60; n <= 90; ++n)
        p.u8(n);
    p.u8(93).u8(94).u8(95).u8(0xC3).u8(static_cast<uint8_t>(cells.size()));
    for (const Cell& c : cells)
        p.u8(c.row).u8(c.column).u8(c.value);
    p.f64(100.0).u8(0x80).i16(256).i16(-500).i16(0).i16(500).i16(60).i16(-7).u8(92).u8(17).u8(18).u8(19).u8(36);
    // Nine floats, 0.5 to 8.5, fill elevationMask, floatSetting1, signalMask, pdopMask,
    // floatSetting4 and floatSettings5to8, in that order.
    for (int i = 0; i < 9; ++i)
        p.f32(0.5f + i);
    p.f32(2.0f).f32(0.56f).f32(-0.56f).f32(1e-6f).u8(45);
    return p.bytes();
}

TEST(ConfigPackets, FullConfigurationDecodesEveryFieldAndEncodesBack)
{
    const Bytes golden = FullConfigPayload({{0, 3, 1}, {2, 11, 7}, {6, 25, 0x80}});
    ASSERT_EQ(golden.size(), 128u) << "119 bytes and three table entries";
    CConfigPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 1, golden));
    const ConfigRecord& c = packet.GetRecord();
    EXPECT_EQ(c.reason, 0x8EB102u);
    EXPECT_EQ(c.positionMode, 60);
    EXPECT_EQ(c.dgpsMode, 61);
    EXPECT_EQ(c.operatingParameter, 62);
    for (int n = 63; n <= 90; ++n)
        EXPECT_EQ(c.bytes63to90[n - 63], n);
    EXPECT_EQ(c.byte91, 0) << "not carried";
    // Byte 92 does not travel beside 93 to 95; it comes from the tail, after the correction age
    // limits.
    EXPECT_EQ(c.bytes92to95[0], 92);
    EXPECT_EQ(c.bytes92to95[1], 93);
    EXPECT_EQ(c.bytes92to95[3], 95);
    EXPECT_EQ(c.wordSettingA, 0xC3u);
    // Table cells are also reachable as Byte<100 + 26 × row + column>: row 0 column 3 is byte 103,
    // row 2 column 11 is byte 163, and row 6 column 25 is byte 281.
    EXPECT_EQ(c.Byte<103>(), 1);
    EXPECT_EQ(c.settingTable[2][11], 7);
    EXPECT_EQ(c.Byte<163>(), 7);
    EXPECT_EQ(c.Byte<281>(), 0x80);
    // Only the three cells that were sent may be set; every other cell must stay zero.
    int nonZeroCells = 0;
    for (const auto& row : c.settingTable)
        for (uint8_t cell : row)
            nonZeroCells += cell != 0;
    EXPECT_EQ(nonZeroCells, 3);
    EXPECT_EQ(c.doubleSetting, 100.0);
    EXPECT_EQ(c.wordSettingB, 0x80u);
    EXPECT_EQ(c.shortSettings[0], 256);
    EXPECT_EQ(c.shortSettings[1], -500);
    EXPECT_EQ(c.shortSettings[3], 500);
    EXPECT_EQ(c.correctionAgeLimits[0], 60);
    EXPECT_EQ(c.correctionAgeLimits[7], -7);
    for (int k : {1, 6, 8, 13})
        EXPECT_EQ(c.correctionAgeLimits[k], 0) << "limit " << k << " is not carried";
    EXPECT_EQ(c.bytes317to319[0], 17);
    EXPECT_EQ(c.bytes317to319[2], 19);
    EXPECT_EQ(c.byte336, 36);
    EXPECT_EQ(c.elevationMask, 0.5f);
    EXPECT_EQ(c.floatSetting1, 1.5f);
    EXPECT_EQ(c.signalMask, 2.5f);
    EXPECT_EQ(c.pdopMask, 3.5f);
    EXPECT_EQ(c.floatSetting4, 4.5f);
    EXPECT_EQ(c.floatSettings5to8[0], 5.5f);
    EXPECT_EQ(c.floatSettings5to8[3], 8.5f);
    EXPECT_EQ(c.floatSettings9to12[0], 2.0f);
    EXPECT_EQ(c.floatSettings9to12[2], -0.56f);
    EXPECT_EQ(c.floatSettings9to12[3], 1e-6f);
    EXPECT_EQ(c.byte345, 45);

    const Encoded back = EncodePacket(packet);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.id, 19u);
    EXPECT_EQ(back.subId, 1u);
    EXPECT_EQ(back.payload, golden);
    EXPECT_EQ(DescribeText(packet), "Full Config Packet");
    EXPECT_EQ(LogNameText(packet), "Cfg");
}

TEST(ConfigPackets, SettingTableIsSentRowByRowWithoutItsEmptyCells)
{
    CConfigPacket packet;
    // Entries out of order and one that sets a cell to 0 decode to the same table.
    ASSERT_TRUE(ParsePayload(packet, 1, FullConfigPayload({{6, 25, 0x80}, {2, 11, 7}, {4, 4, 0}, {0, 3, 1}})));
    // The encoder writes only non-zero cells, row by row, so the order is restored and the {4, 4,
    // 0} entry disappears.
    const Encoded back = EncodePacket(packet);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.payload, FullConfigPayload({{0, 3, 1}, {2, 11, 7}, {6, 25, 0x80}}));

    EXPECT_FALSE(EncodePacket(CConfigPacket()).ok) << "sub-ID 0 has no form";
    // With no entries the count is 0, and the payload is the bare 119 bytes.
    ASSERT_TRUE(ParsePayload(packet, 1, FullConfigPayload({})));
    EXPECT_EQ(EncodePacket(packet).payload.size(), 119u);
}

TEST(ConfigPackets, EveryTableCellTravelsAndReadsBack)
{
    // A configuration that is saved must read back, however many cells are set.
    CConfigPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 1, FullConfigPayload({})));
    // With all 7 × 26 cells set, the encoder writes every one of them at 3 bytes each, and the
    // decoder must take a count that fills the table.
    for (auto& row : packet.GetRecord().settingTable)
        for (uint8_t& cell : row)
            cell = 0x80;
    const Encoded full = EncodePacket(packet);
    ASSERT_TRUE(full.ok);
    ASSERT_EQ(full.payload.size(), 119u + 3 * ConfigRecord::kTableCells);
    CConfigPacket back;
    ASSERT_TRUE(ParsePayload(back, 1, full.payload));
    // Byte 100 is row 0 column 0 and byte 281 is row 6 column 25: the first and last cells.
    EXPECT_EQ(back.GetRecord().Byte<100>(), 0x80);
    EXPECT_EQ(back.GetRecord().Byte<281>(), 0x80);
}

TEST(ConfigPackets, MiniConfigurationDecodesEveryFieldAndEncodesBack)
{
    // 22 bytes: the reason, three 16-bit masks in hundredths (500, 2400, 9900), correction age
    // limit 0 (60), bytes 92, 317 and 318, positionMode, dgpsMode and operatingParameter, then
    // bytes 63, 64, 65 and 78.
    const Bytes golden = {0x2C, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x60, 0x09, 0xAC, 0x26, 0x3C, 0x00, 0x01, 0x02, 0x03,
        0x03, 0x05, 0x01, 0x80, 0x02, 0x04, 0x06};
    CConfigPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 2, golden));
    const ConfigRecord& c = packet.GetRecord();
    EXPECT_EQ(c.reason, 0x2Cu);
    // The elevation mask arrives in hundredths of a degree and is kept in radians, so 500 is 5
    // degrees; the signal and pdop masks are only divided by 100.
    EXPECT_EQ(c.elevationMask, 0.0872664675f) << "500 hundredths of a degree, one step above 0.08726646f";
    EXPECT_EQ(c.signalMask, 24.0f);
    EXPECT_EQ(c.pdopMask, 99.0f);
    EXPECT_EQ(c.correctionAgeLimits[0], 60);
    EXPECT_EQ(c.Byte<92>(), 1);
    EXPECT_EQ(c.Byte<317>(), 2);
    EXPECT_EQ(c.Byte<318>(), 3);
    EXPECT_EQ(c.positionMode, 3);
    EXPECT_EQ(c.dgpsMode, 5);
    EXPECT_EQ(c.operatingParameter, 1);
    EXPECT_EQ(c.Byte<63>(), 0x80);
    EXPECT_EQ(c.Byte<64>(), 2);
    EXPECT_EQ(c.Byte<65>(), 4);
    EXPECT_EQ(c.Byte<78>(), 6);
    EXPECT_EQ(c.doubleSetting, 0.0);
    EXPECT_EQ(c.Byte<66>(), 0);

    const Encoded back = EncodePacket(packet);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.subId, 2u);
    EXPECT_EQ(back.payload, golden);
    EXPECT_EQ(DescribeText(packet), "Mini Config Packet");
    EXPECT_EQ(LogNameText(packet), "MiniCfg");
}

// A zero reason, the three masks, and 12 zero bytes for the rest of the mini form: 22 bytes.
Bytes MiniPayload(uint16_t elevation, uint16_t signal, uint16_t pdop)
{
    return PayloadBytes().u32(0).u16(elevation).u16(signal).u16(pdop).fill(12, 0).bytes();
}

TEST(ConfigPackets, MiniMasksConvertToTheNearestHundredth)
{
    CConfigPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 2, MiniPayload(499, 0, 0)));
    // 499 hundredths is 4.99 degrees, decoded into radians.
    EXPECT_EQ(packet.GetRecord().elevationMask, 0.08709193f);

    struct Case {
        float elevation, signal, pdop;
        uint16_t hundredths[3];
    };
    const Case cases[] = {
        {0.08726646f, 24.0f, 99.0f, {500, 2400, 9900}},                     // 5 degrees is 499.99998... hundredths
        {0.17453292f, 2.3f, 0.02f, {1000, 230, 2}},                         // 10 degrees; values below the hundredth
        {-1.0f, NAN, 1e9f, {0, 0, 65535}},                                  // outside the field: clamped
    };
    // Encoding turns each mask back into hundredths rounded to the nearest: 0.08726646 radians
    // lies just under 500 and gives 500, 2.3 gives 230, negative and NaN values give 0, and
    // anything too large gives 65535.
    for (const Case& c : cases) {
        packet.GetRecord().elevationMask = c.elevation;
        packet.GetRecord().signalMask = c.signal;
        packet.GetRecord().pdopMask = c.pdop;
        const Encoded out = EncodePacket(packet);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.payload, MiniPayload(c.hundredths[0], c.hundredths[1], c.hundredths[2])) << c.elevation;
    }
}

TEST(ConfigPackets, MiniMasksComeBackFromTheModuleUnchanged)
{
    // The module echoes what it was sent, the echo is merged and sent again: no value may drift.
    // Every value up to 20.00, then samples up to the field's end.
    CConfigPacket packet;
    // Steps are 1 below 2000, 7 below 10000 and 61 after that; the pdop mask runs down from
    // 0xFFFF, so both ends of the field are covered.
    for (uint32_t value = 0; value <= 0xFFFF; value += value < 2000 ? 1 : value < 10000 ? 7 : 61) {
        const Bytes sent = MiniPayload(value, value, static_cast<uint16_t>(0xFFFF - value));
        ASSERT_TRUE(ParsePayload(packet, 2, sent));
        const Encoded again = EncodePacket(packet);
        ASSERT_TRUE(again.ok);
        ASSERT_EQ(again.payload, sent) << value;
    }
}

TEST(ConfigPackets, MergeTakesWhatTheFormCarries)
{
    // Stored holds fields of both forms plus a table cell, and received differs in each, so every
    // check shows which side won.
    ConfigRecord stored{};
    stored.reason = 0x22;
    stored.doubleSetting = 100.0;
    stored.Byte<66>() = 10;
    stored.Byte<103>() = 1;
    stored.correctionAgeLimits[3] = 60;

    ConfigRecord received{};
    received.reason = 0x75;
    received.elevationMask = 0.2f;
    received.signalMask = 30.0f;
    received.pdopMask = 12.0f;
    received.floatSetting4 = 9.0f;
    received.correctionAgeLimits[0] = 30;
    received.doubleSetting = 5.0;
    for (uint8_t& b : received.bytes63to90)
        b = 0xEE;
    received.positionMode = 5;
    received.dgpsMode = 3;
    received.operatingParameter = 2;
    received.Byte<92>() = 1;
    received.Byte<317>() = 1;
    received.Byte<318>() = 1;
    received.Byte<319>() = 9;

    ConfigRecord mini = stored;
    // Sub-ID 2 takes only the mini form's fields from received: the masks, correction age limit 0,
    // the three modes, and bytes 63 to 65, 78, 92, 317 and 318.
    ASSERT_TRUE(MergeConfigPayload(mini, received, 2));
    EXPECT_EQ(mini.reason, 0x22u);
    EXPECT_EQ(mini.elevationMask, 0.2f);
    EXPECT_EQ(mini.signalMask, 30.0f);
    EXPECT_EQ(mini.pdopMask, 12.0f);
    EXPECT_EQ(mini.correctionAgeLimits[0], 30);
    EXPECT_EQ(mini.correctionAgeLimits[3], 60);
    EXPECT_EQ(mini.positionMode, 5);
    EXPECT_EQ(mini.dgpsMode, 3);
    EXPECT_EQ(mini.operatingParameter, 2);
    EXPECT_EQ(mini.Byte<63>(), 0xEE);
    EXPECT_EQ(mini.Byte<65>(), 0xEE);
    EXPECT_EQ(mini.Byte<78>(), 0xEE);
    EXPECT_EQ(mini.Byte<92>(), 1);
    EXPECT_EQ(mini.Byte<318>(), 1);
    EXPECT_EQ(mini.Byte<66>(), 10) << "byte 66 is not in the mini form";
    // Bytes 77 and 319, the double, floatSetting4 and cell 103 lie outside the mini form, so they
    // keep their stored values.
    EXPECT_EQ(mini.Byte<77>(), 0);
    EXPECT_EQ(mini.Byte<319>(), 0);
    EXPECT_EQ(mini.doubleSetting, 100.0);
    EXPECT_EQ(mini.floatSetting4, 0.0f);
    EXPECT_EQ(mini.Byte<103>(), 1);

    ConfigRecord full = stored;
    // Sub-ID 1 takes every field but the reason, including received's table, which is empty and so
    // clears cell 103.
    ASSERT_TRUE(MergeConfigPayload(full, received, 1));
    EXPECT_EQ(full.reason, 0x22u) << "the stored reason stays";
    EXPECT_EQ(full.doubleSetting, 5.0);
    EXPECT_EQ(full.floatSetting4, 9.0f);
    EXPECT_EQ(full.Byte<66>(), 0xEE);
    EXPECT_EQ(full.Byte<103>(), 0);
    EXPECT_EQ(full.Byte<319>(), 9);

    ConfigRecord other = stored;
    // Any other sub-ID is refused and leaves the target unchanged, byte for byte.
    EXPECT_FALSE(MergeConfigPayload(other, received, 3));
    EXPECT_EQ(std::memcmp(&other, &stored, sizeof stored), 0);
}

TEST(ConfigPackets, OtherConfigurationPacketsDecodeEveryFieldAndEncodeBack)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<COLIXPacketBase>()> make;
        Bytes golden;
        std::function<void(const COLIXPacketBase&)> check;
        const char* describe;
        const char* logName;
    };
    PayloadBytes dgps;
    // The DGPS form is 50 bytes: the reason, a 16-bit station id, source, byte 7, byte 10, one
    // byte per SBAS satellite from 120 to 158, then bytes 50 and 51.
    dgps.u32(0x8E89).i16(-1).u8(3).u8(1).u8(0x03);
    for (int s = 120; s <= 158; ++s)
        dgps.u8(s == 120 ? 0x84 : s == 158 ? 0x80 : 3);
    dgps.u8(50).u8(51);
    const Case cases[] = {
        {"DGPS", [] { return std::make_unique<CDGPSConfigPacket>(); }, dgps.bytes(),
            [](const COLIXPacketBase& p) {
                const auto& r = static_cast<const CDGPSConfigPacket&>(p).GetRecord();
                EXPECT_EQ(r.reason, 0x8E89u);
                EXPECT_EQ(r.stationId, -1);
                EXPECT_EQ(r.source, 3);
                EXPECT_EQ(r.byte7, 1);
                EXPECT_EQ(r.field8, 0);
                EXPECT_EQ(r.byte10, 3);
                EXPECT_EQ(r.sbasSatellites[0], 0x84) << "satellite 120";
                EXPECT_EQ(r.sbasSatellites[1], 3);
                EXPECT_EQ(r.sbasSatellites[158 - DGPSConfigRecord::kFirstSbasSatellite], 0x80);
                EXPECT_EQ(r.byte50, 50);
                EXPECT_EQ(r.byte51, 51);
            },
            "DGPSCfg - ID:-1 Src:3", "DGPSCfg"},
        {"feature", [] { return std::make_unique<CFeatureConfigPacket>(); },
            {0x02, 0x2C, 0x00, 0x00, 0x01, 0x00},
            [](const COLIXPacketBase& p) {
                const auto& r = static_cast<const CFeatureConfigPacket&>(p).GetRecord();
                EXPECT_EQ(r.reason, 0x2C02u);
                EXPECT_EQ(r.egpsSwitch, 1);
                EXPECT_EQ(r.barometerSwitch, 0);
            },
            "FeatureCfg EGPS Enabled, Baro Disabled Reason:0x2C02", "FeatureCfg"},
        {"antenna", [] { return std::make_unique<CAntennaConfigPacket>(); },
            {0x11, 0x2C, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF, 0xFE},
            [](const COLIXPacketBase& p) {
                const auto& r = static_cast<const CAntennaConfigPacket&>(p).GetRecord();
                EXPECT_EQ(r.reason, 0x2C11u);
                // 0xFFFFFFFB reads as -5 and 0xFE as -2, because both antenna fields are signed.
                EXPECT_EQ(r.antennaValue, -5);
                EXPECT_EQ(r.antennaByte, -2);
            },
            "Antenna Cfg: -5/-2 Reason:0x2C11", "AntCfg"},
        {"mask", [] { return std::make_unique<CSVMaskPacket>(); }, {0x04, 0x03, 0x01, 0x00, 0x01},
            [](const COLIXPacketBase& p) {
                const auto& r = static_cast<const CSVMaskPacket&>(p).GetRecord();
                EXPECT_EQ(r.system, 4);
                EXPECT_EQ(r.count, 3);
                EXPECT_EQ(r.masks[0], 1);
                EXPECT_EQ(r.masks[1], 0);
                EXPECT_EQ(r.masks[2], 1);
                EXPECT_EQ(r.masks[3], 0);
            },
            "SV Mask: Type 4", "SVMasksQ"},
    };
    // Each case must parse under sub-ID 0, show its fields, describe itself, give its log name and
    // encode back to its golden bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packet = c.make();
        ASSERT_TRUE(ParsePayload(*packet, 0, c.golden));
        c.check(*packet);
        EXPECT_EQ(DescribeText(*packet), c.describe);
        EXPECT_EQ(LogNameText(*packet), c.logName);
        const Encoded back = EncodePacket(*packet);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.payload, c.golden);
    }
}

TEST(ConfigPackets, FeatureReasonIsPaddedToFourDigits)
{
    CFeatureConfigPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 0, {0x2C, 0x00, 0x00, 0x00, 0x00, 0x07}));
    // The reason is printed four wide and padded with blanks, not zeros, and any non-zero
    // barometer byte, here 7, reads as enabled.
    EXPECT_EQ(DescribeText(packet), "FeatureCfg EGPS Disabled, Baro Enabled Reason:0x  2C");
}

TEST(ConfigPackets, SatelliteMaskOfEverySystem)
{
    // The log name ends in the system letter: G S R E Q C for 0 to 5 and '?' beyond, the same
    // letters that satellite names use.
    const char* names[] = {"SVMasksG", "SVMasksS", "SVMasksR", "SVMasksE", "SVMasksQ", "SVMasksC", "SVMasks?",
        "SVMasks?"};
    for (uint8_t system = 0; system < 8; ++system) {
        CSVMaskPacket packet;
        Bytes payload = {system, SVMaskRecord::kMaxMasks};
        payload.resize(2 + SVMaskRecord::kMaxMasks, 1);
        ASSERT_TRUE(ParsePayload(packet, 0, payload)) << int(system);
        EXPECT_EQ(packet.GetRecord().masks[38], 1);
        EXPECT_EQ(LogNameText(packet), names[system]);
        EXPECT_EQ(EncodePacket(packet).payload, payload);
    }
    CSVMaskPacket empty;
    // A count of 0 is accepted and encodes back to just the system and the count.
    ASSERT_TRUE(ParsePayload(empty, 0, {1, 0}));
    EXPECT_EQ(EncodePacket(empty).payload, (Bytes{1, 0}));
}

Bytes Shorter(Bytes payload)
{
    payload.pop_back();
    return payload;
}

Bytes Longer(Bytes payload)
{
    payload.push_back(0);
    return payload;
}

// Payloads one byte short or long, and counts and cells beyond the record.
TEST(ConfigPackets, WrongLengthsAndCountsAreRefused)
{
    const Bytes full = FullConfigPayload({{1, 1, 1}});
    const Bytes mini = MiniPayload(1, 2, 3);
    Bytes mask40 = {1, 40};
    mask40.resize(42, 1);
    Bytes tooManyEntries = full;
    tooManyEntries[39] = 2; // announces a second entry that is not there
    Bytes beyondTheTable = FullConfigPayload({});
    beyondTheTable[39] = ConfigRecord::kTableCells + 1;
    struct Case {
        const char* name;
        uint32_t id, subId;
        Bytes payload;
    };
    // Every case must be refused; "mini as full" and "full as mini" show that the sub-ID picks the
    // form, and "mask long" announces one mask but carries two, so leftover bytes fail these
    // packets.
    const Case cases[] = {
        {"full short", 19, 1, Shorter(full)},
        {"full long", 19, 1, Longer(full)},
        {"full empty", 19, 1, {}},
        {"table row 7", 19, 1, FullConfigPayload({{7, 0, 1}})},
        {"table column 26", 19, 1, FullConfigPayload({{0, 26, 1}})},
        {"table count above its entries", 19, 1, tooManyEntries},
        {"table count above the table", 19, 1, beyondTheTable},
        {"mini as full", 19, 1, mini},
        {"full as mini", 19, 2, full},
        {"mini short", 19, 2, Shorter(mini)},
        {"mini long", 19, 2, Longer(mini)},
        {"config sub-ID 0", 19, 0, mini},
        {"config sub-ID 3", 19, 3, {}},
        {"DGPS short", 22, 0, Bytes(49, 0)},
        {"DGPS long", 22, 0, Bytes(51, 0)},
        {"feature short", 23, 0, Bytes(5, 0)},
        {"feature long", 23, 0, Bytes(7, 0)},
        {"mask count 40", 26, 0, mask40},
        {"mask short", 26, 0, {1, 3, 1, 1}},
        {"mask long", 26, 0, {1, 1, 1, 1}},
        {"mask empty", 26, 0, {}},
        {"antenna short", 38, 0, Bytes(8, 0)},
        {"antenna long", 38, 0, Bytes(10, 0)},
    };
    for (const Case& c : cases) {
        const auto packet = CreateModulePacket(c.id);
        EXPECT_FALSE(ParsePayload(*packet, c.subId, c.payload)) << c.name;
    }
    // Zero-filled payloads of exactly 50, 6 and 9 bytes parse, so the refusals above come from
    // length alone.
    for (uint32_t id : {22u, 23u, 38u}) {
        const auto packet = CreateModulePacket(id);
        const size_t length = id == 22 ? 50 : id == 23 ? 6 : 9;
        EXPECT_TRUE(ParsePayload(*packet, 0, Bytes(length, 0))) << id;
    }
}

} // namespace
