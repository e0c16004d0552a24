// Records walked from the measurement epoch (17, 27, 29) and the corrections record: which blocks and
// signals become entries, the ranges, Doppler, flags, change counters and fix codes, as tables, and
// the pool left as it was when no record is made.
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "Host/OLIXSvc/recording/OLIXConv.h"
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"
#include "DatRecordBytes.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Seed function handed to the converter. The lock-change test expects the first change counter to
// be 8, one above this 7.
int FixedSeed()
{
    return 7;
}

// Fixture for the conversions: each test gets a temporary data root, a fresh record pool, a
// converter bound to that pool and seed, a measurement packet already at time status 3, and an
// empty position fix. Members are built in declaration order, so the pool exists before the
// converter takes a reference to it, and the packet exists before m binds to its record.
class DatMeasurementConversion : public ::testing::Test {
protected:
    // A GPS satellite in block k with one valid L1 C/A entry 0 as its reference, usable.
    ChannelBlock& Satellite(uint32_t k, uint8_t number, uint8_t system = 0)
    {
        ChannelBlock& b = m.channels[k];
        // Every map slot starts at -1, so only the slots a test sets name an entry. Slot 1 is the
        // reference and slot 2 is the second signal used by record 17.
        std::fill(std::begin(b.signalMap), std::end(b.signalMap), int8_t(-1));
        b.satelliteNumber = number;
        b.system = system;
        b.signalRecordCount = 1;
        // Slot 1 pointing at entry 0 makes the single entry the reference. The skip tests break
        // the satellite by clearing this slot or by pointing it past signalRecordCount.
        b.signalMap[1] = 0;
        // A zero here makes the satellite unusable, which drops it from records 27 and 29.
        b.pageSends = 1;
        // The two base ranges pair with offset1 and offset2. The default range is 2.0e7 + 5, and
        // the raw-range setting gives 2.1e7 + 7.
        b.baseValue1 = 2.0e7;
        b.baseValue2 = 2.1e7;
        // Doppler comes out as minus this rate over the signal's wavelength, about -998.5 for GPS
        // code 3.
        b.rateValue = 190.0f;
        // These angles are in radians. Record 17 reports them as rounded degrees: 0.5 gives 29 and
        // 1.5 gives 86.
        b.elevation = 0.5f;
        b.azimuth = 1.5f;
        SignalRecord& s = b.signals[0];
        s.signalType = 3;
        s.pageSendable = 1;
        s.offset1 = 5.0f;
        s.offset2 = 7.0f;
        s.signalValue = 1234.5;
        // This value passes through as strength 455 in record 27 and becomes a C/N0 of 45.5 in
        // record 17.
        s.signalLevel = 455;
        // The converter remembers this lock count per signal, and a different value on a later
        // epoch counts as a change.
        s.counter = 100;
        return b;
    }

    // Builds record 27 from the fixture's packet and fix. Callers get nullptr when no record is
    // made and must Release any record they do get.
    CDatRecord* Record27() { return conv.Convert_27(packet.get(), fix.get()); }

    // Writes Config.txt before the settings are first read.
    void Settings(const std::string& lines)
    {
        // This is the folder the settings are read from under the temporary root.
        const auto folder = root.Path() / "Windows" / "OLIXData";
        std::filesystem::create_directories(folder);
        // An empty string still writes an empty file, which leaves the raw-range switch at its
        // default.
        std::ofstream(folder / "Config.txt", std::ios::binary) << lines;
    }

    // Dropping the singleton makes the next read load Config.txt again, so no test sees another
    // test's settings.
    void TearDown() override { CConfigManager::DeleteInstance(); }

    olixtest::TempDataRoot root;
    std::unique_ptr<CDatRecordPool> pool =
        std::make_unique<CDatRecordPool>(ShortageReport::eEvery, kNoFreeDatRecordText);
    COLIXConv conv{*pool, FixedSeed};
    std::unique_ptr<CMeasurementPacket> packet = [] {
        auto p = std::make_unique<CMeasurementPacket>();
        // Status 3 lets record 27 be made; the first test shows that 2 does not.
        p->GetRecord().timeStatus = 3;
        return p;
    }();
    // Reference into the packet's own record: tests edit the measurement through m, and the
    // converter reads the same object.
    MeasurementRecord& m = packet->GetRecord();
    std::unique_ptr<CPositionFixPacket> fix = std::make_unique<CPositionFixPacket>();
};

TEST_F(DatMeasurementConversion, Record27NeedsTimeAFixAndASatelliteAndGivesBackItsRecord)
{
    Satellite(4, 12);
    const size_t free = pool->FreeCount();
    // Without a fix, no record 27 is made even though a good satellite is present.
    EXPECT_EQ(conv.Convert_27(packet.get(), nullptr), nullptr);
    m.timeStatus = 2;
    EXPECT_EQ(Record27(), nullptr);
    m.timeStatus = 3;
    // With its only satellite unusable, the epoch yields nothing.
    m.channels[4].pageSends = 0;
    EXPECT_EQ(Record27(), nullptr) << "no satellite qualifies";
    // The refused attempts give back any record they took, so the free count is unchanged.
    EXPECT_EQ(pool->FreeCount(), free);
    m.channels[4].pageSends = 1;
    CDatRecord* record = Record27();
    ASSERT_NE(record, nullptr);
    // A record that is made stays taken until Release puts it back.
    EXPECT_EQ(pool->FreeCount(), free - 1);
    record->Release();
}

// Each case spoils satellite 30 in block 9 one way while satellite 5 in block 2 stays good, so the
// record must still exist and list satellite 5 alone.
TEST_F(DatMeasurementConversion, SatelliteSkipRules)
{
    struct Case {
        const char* name;
        void (*spoil)(ChannelBlock&);
    };
    // In the "past the entries" case, index 3 is beyond the single recorded entry.
    const Case cases[] = {
        {"no satellite", [](ChannelBlock& b) { b.satelliteNumber = 0; }},
        {"no reference", [](ChannelBlock& b) { b.signalMap[1] = -1; }},
        {"reference past the entries", [](ChannelBlock& b) { b.signalMap[1] = 3; }},
        {"reference not valid", [](ChannelBlock& b) { b.signals[0].pageSendable = 0; }},
        {"not usable", [](ChannelBlock& b) { b.pageSends = 0; }},
    };
    for (const Case& c : cases) {
        // Clearing the whole record also clears timeStatus, which is why the next line sets it
        // back to 3.
        m = {};
        m.timeStatus = 3;
        Satellite(2, 5);
        c.spoil(Satellite(9, 30));
        CDatRecord* record = Record27();
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->Fields().r27.satelliteCount, 1) << c.name;
        EXPECT_EQ(record->Fields().r27.satellites[0].number, 5) << c.name;
        record->Release();
    }
}

TEST_F(DatMeasurementConversion, ClockFlagsAndBlock)
{
    struct Case {
        uint8_t states[5];
        uint32_t fixValue;
        uint8_t flags;
        uint8_t fixedLength;
        std::vector<uint8_t> clockSystems;
    };
    // Each row holds five clock states, the fix's carried value, the expected flags, the first
    // body byte and the listed clock systems. Entries 0 and 1 both in state 2 set 0x22 and add 4
    // bytes to the 17-byte fixed part, and a non-zero carried value sets 0x10 and adds 1 byte. So
    // row two gives 17 + 4 + 1 = 22 and row four gives 17 + 1 = 18. With the block present, the
    // entries in state 2 list systems 0, 2, 5 and 255 for entries 0, 1, 3 and 4.
    const Case cases[] = {
        {{2, 2, 0, 0, 0}, 0, 0x22, 21, {0, 2}},
        {{2, 2, 0, 2, 2}, 0x1FF, 0x32, 22, {0, 2, 5, 255}},
        {{2, 0, 2, 2, 2}, 0, 0x00, 17, {}},
        {{0, 2, 0, 0, 0}, 3, 0x10, 18, {}},
    };
    // One usable satellite keeps the record coming. The loop reuses the packet and rewrites all
    // five states on each row.
    Satellite(0, 1);
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            m.clockEntries[i].state = c.states[i];
            // The terms are 1000, 2000 and so on, so the checks can tell entries apart. Each term
            // is scaled by 3.3356409519815205e-6.
            m.clockEntries[i].term = 1000.0 * (i + 1);
        }
        m.referenceClockSystem = 3;
        fix->Fix().carriedValueE = c.fixValue;
        CDatRecord* record = Record27();
        ASSERT_NE(record, nullptr);
        const DatRecord27& r = record->Fields().r27;
        EXPECT_EQ(r.flags, c.flags) << int(c.states[1]) << " " << c.fixValue;
        ASSERT_EQ(r.clockCount, c.clockSystems.size());
        for (size_t i = 0; i < c.clockSystems.size(); ++i)
            EXPECT_EQ(r.clocks[i].system, c.clockSystems[i]);
        if (c.flags & DatRecord27::kClockBlock) {
            EXPECT_EQ(r.clockSystem, 5);
            EXPECT_FLOAT_EQ(r.secondClockOffsetMs, 2000.0 * 3.3356409519815205e-6);
            EXPECT_DOUBLE_EQ(r.clocks[0].offsetMs, 1000.0 * 3.3356409519815205e-6);
        }
        if (c.flags & DatRecord27::kFixByte) {
            // Only the low byte of the carried value is kept, so 0x1FF gives 0xFF.
            EXPECT_EQ(r.fixByte, static_cast<uint8_t>(c.fixValue));
        }
        const auto bytes = EncodeRecord(record);
        ASSERT_GT(bytes.size(), 4u);
        // Byte 4 is the first byte after the 4-byte header and holds the fixed part's length.
        EXPECT_EQ(bytes[4], c.fixedLength) << "first body byte";
        record->Release();
    }
}

TEST_F(DatMeasurementConversion, UsableSignalsArePackedInEntryOrder)
{
    // Galileo block 3 with satellite 8. The entries below are copies of entry 0, each with one
    // field changed.
    ChannelBlock& b = Satellite(3, 8, 3); // Galileo
    b.signalRecordCount = 3;
    b.signals[1] = b.signals[0];
    b.signals[1].signalType = 6;
    // An entry that is not valid and whose code does not always count leaves no signal.
    b.signals[1].pageSendable = 0; // not usable
    b.signals[2] = b.signals[0];
    b.signals[2].signalType = 13;
    b.signals[2].signalLevel = 301;
    CDatRecord* record = Record27();
    ASSERT_NE(record, nullptr);
    const DatRecord27::Satellite& s = record->Fields().r27.satellites[0];
    // Entries 0 and 2 remain and keep their order, so the second packed signal is entry 2 with
    // strength 301.
    ASSERT_EQ(s.signalCount, 2);
    EXPECT_EQ(s.signals[0].strength, 455);
    EXPECT_EQ(s.signals[1].strength, 301);
    // Code 13 on this system comes out as band 1, type 0.
    EXPECT_EQ(s.signals[1].band, 1);
    EXPECT_EQ(s.signals[1].type, 0);
    record->Release();

    // A reference entry that maps to no signal leaves the satellite written with none.
    b.signalRecordCount = 1;
    // b still refers to the packet's block, so edits made after Release shape the next conversion.
    // With one entry left, only the unmappable reference remains.
    b.signals[0].signalType = 7; // needs an attribute that this block lacks
    record = Record27();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Fields().r27.satelliteCount, 1);
    EXPECT_EQ(record->Fields().r27.satellites[0].signalCount, 0);
    record->Release();

    // An entry whose code always counts is kept even when not valid.
    b.signalRecordCount = 3;
    // With entry 0 invalid, the satellite would be skipped for an invalid reference, so the
    // reference moves to entry 2. Entry 1 stays dropped, which leaves two signals.
    b.signals[0].pageSendable = 0;
    b.signals[0].signalType = 11;
    b.signalMap[1] = 2;
    record = Record27();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Fields().r27.satellites[0].signalCount, 2) << "entry 0 code 11, entry 2 valid";
    record->Release();
}

TEST_F(DatMeasurementConversion, UnmappableSignalIsLoggedAndLeftOut)
{
    LogCapture log;
    ChannelBlock& b = Satellite(0, 3);
    b.signalRecordCount = 2;
    b.signals[1] = b.signals[0];
    // Entry 0 still packs, while entry 1 is left out and logs exactly one failure line.
    b.signals[1].signalType = 7; // needs an attribute that this block lacks
    CDatRecord* record = Record27();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Fields().r27.satellites[0].signalCount, 1);
    EXPECT_EQ(log.Count("Failed to convert brackel data to .dat format!"), 1u);
    record->Release();
}

TEST_F(DatMeasurementConversion, RawRangeSwitchPicksTheRangeAndTheSatelliteFlag)
{
    struct Case {
        const char* setting;
        double range;
        uint8_t satelliteFlags;
    };
    // Reference flags bit 7 clear: satellite flag bit 4.
    const Case cases[] = {{"WRITE_DAT_RAW_RANGE = 1\n", 2.1e7 + 7.0, 0x10}, {"", 2.0e7 + 5.0, 0x14}};
    for (const Case& c : cases) {
        // The singleton is dropped before the file is written, so this row's settings are the ones
        // read.
        CConfigManager::DeleteInstance();
        Settings(c.setting);
        Satellite(0, 3);
        CDatRecord* record = Record27();
        ASSERT_NE(record, nullptr);
        const DatRecord27::Satellite& s = record->Fields().r27.satellites[0];
        EXPECT_EQ(s.signals[0].range, c.range) << c.setting;
        EXPECT_EQ(s.flags, c.satelliteFlags) << c.setting;
        record->Release();
    }
}

TEST_F(DatMeasurementConversion, DopplerAndExtensionOfTheFirstEntry)
{
    struct Case {
        uint8_t system;
        uint8_t code;
        int8_t channel;
        double wavelength; // 0: no Doppler
    };
    // GPS code 3 and GLONASS code 11 on channel -7 have wavelengths. Code 24 has none, so it gets
    // no Doppler, no 0x04 flag and one log line.
    const Case cases[] = {
        {0, 3, 0, 0.19029367279836487},
        {2, 11, -7, 0.1875974550432164},
        {0, 24, 0, 0.0},
    };
    for (const Case& c : cases) {
        // A capture per row, so the log count covers that row alone.
        LogCapture log;
        ChannelBlock& b = Satellite(6, 20, c.system);
        b.frequencyChannel = c.channel;
        b.signals[0].signalType = c.code;
        CDatRecord* record = Record27();
        ASSERT_NE(record, nullptr);
        const DatRecord27::Satellite& s = record->Fields().r27.satellites[0];
        const DatRecord27::Signal& g = s.signals[0];
        // GLONASS, system 2, reports its frequency channel; other systems report the block index
        // 6.
        EXPECT_EQ(s.channel, c.system == 2 ? c.channel : 6);
        if (c.wavelength != 0.0) {
            EXPECT_FLOAT_EQ(g.doppler, static_cast<float>(-190.0 / c.wavelength)) << int(c.code);
            EXPECT_TRUE(g.flags & 0x04);
        } else {
            EXPECT_EQ(g.doppler, 0.0f);
            EXPECT_FALSE(g.flags & 0x04);
            EXPECT_EQ(log.Count("COLIXConv::GetWavelength() - Unsupported system (24)!"), 1u);
        }
        record->Release();
    }

    struct Mode {
        uint16_t mode;
        uint8_t valid;
        uint8_t extension;
    };
    // The mode in the upper 16 bits of entry 0's tracking flags picks its first extension byte.
    // Modes 10 and 11 give 0x24, 13 gives 0x28, 19 gives 0x2C, 17 gives 0x34 and 12 gives 0x20.
    // Mode 16 with the entry not valid gives 0x10.
    const Mode modes[] = {{10, 1, 0x24}, {11, 1, 0x24}, {13, 1, 0x28}, {19, 1, 0x2C},
                          {16, 0, 0x10}, {17, 1, 0x34}, {12, 1, 0x20}};
    for (const Mode& c : modes) {
        ChannelBlock& b = Satellite(6, 20);
        b.signalMap[1] = 1; // the reference elsewhere keeps the satellite whatever entry 0's valid byte
        b.signalRecordCount = 2;
        // Entry 1 copies entry 0 before entry 0's flags and valid byte change, so the reference in
        // entry 1 stays valid.
        b.signals[1] = b.signals[0];
        b.signals[0].trackingFlags = uint32_t(c.mode) << 16;
        b.signals[0].pageSendable = c.valid;
        CDatRecord* record = Record27();
        ASSERT_NE(record, nullptr);
        const DatRecord27::Signal& g = record->Fields().r27.satellites[0].signals[0];
        EXPECT_EQ(g.extension[0], c.extension) << c.mode;
        EXPECT_TRUE(g.flags & DatRecord27::kExtension);
        // Only the first entry carries an extension; entry 1 does not.
        EXPECT_FALSE(record->Fields().r27.satellites[0].signals[1].flags & DatRecord27::kExtension);
        const auto bytes = EncodeRecord(record);
        // The offset is 4 header bytes, then the 17-byte fixed part, then 10 bytes into the first
        // satellite.
        ASSERT_GT(bytes.size(), 4u + 17 + 10);
        EXPECT_EQ(bytes[4 + 17 + 10], 28) << "signal block length with its extension byte";
        record->Release();
    }
}

TEST_F(DatMeasurementConversion, TrackingBitsComeFromEntryZeroForGpsOnly)
{
    struct Case {
        uint8_t system;
        uint8_t secondSignalFlags;
    };
    // For GPS, entry 0's tracking bits 0x18 show up on the second signal as flags 0x20 and 0x40.
    // For Galileo those flags stay clear.
    const Case cases[] = {{0, 0x20 | 0x40}, {3, 0x00}};
    for (const Case& c : cases) {
        ChannelBlock& b = Satellite(1, 9, c.system);
        b.signalRecordCount = 2;
        b.signals[1] = b.signals[0];
        b.signals[1].signalType = 11;
        // A zero signal value means no phase, so the second signal's low bits read 0x02, a range
        // alone.
        b.signals[1].signalValue = 0.0;
        b.signals[0].trackingFlags = 0x18;
        b.signals[1].trackingFlags = 0x00;
        CDatRecord* record = Record27();
        ASSERT_NE(record, nullptr);
        const DatRecord27::Signal& second = record->Fields().r27.satellites[0].signals[1];
        EXPECT_EQ(second.flags & 0x60, c.secondSignalFlags) << int(c.system);
        EXPECT_EQ(second.flags & 0x03, 0x02) << "no phase, a range";
        record->Release();
    }
}

TEST_F(DatMeasurementConversion, LockChangesRaiseTheCounterAndFlag)
{
    Satellite(5, 14);
    const uint32_t locks[] = {100, 100, 101, 101};
    const uint8_t counters[] = {8, 8, 9, 9}; // seeded 7; the first epoch is a new key
    const bool changed[] = {true, false, true, false};
    // The same converter runs every epoch, so each conversion compares against the lock count kept
    // from the last one. A repeat of 100 keeps 8 without the 0x08 flag, and 101 raises the counter
    // to 9 once.
    for (int epoch = 0; epoch < 4; ++epoch) {
        m.channels[5].signals[0].counter = locks[epoch];
        CDatRecord* record = Record27();
        ASSERT_NE(record, nullptr);
        const DatRecord27::Signal& g = record->Fields().r27.satellites[0].signals[0];
        EXPECT_EQ(g.changeCounter, counters[epoch]) << epoch;
        EXPECT_EQ((g.flags & 0x08) != 0, changed[epoch]) << epoch;
        record->Release();
    }
}

TEST_F(DatMeasurementConversion, Record17TakesGpsSatellitesWithBothFrequencies)
{
    // Carried over unchanged into measurementTimeMs.
    m.timeOfWeek = 296430000;
    // Scaled by the same 3.3356409519815205e-6 factor and stored as a float.
    m.clockOffset = 3000.0;
    ChannelBlock& gps = Satellite(0, 4);
    gps.signalRecordCount = 2;
    gps.signals[1] = gps.signals[0];
    gps.signals[1].signalType = 6;
    // Against entry 0's offset1 of 5, this gives a range difference of 5 - 9 = -4.
    gps.signals[1].offset1 = 9.0f;
    // 3000 over 10 would be 300, so the second C/N0 is capped at 255.
    gps.signals[1].signalLevel = 3000; // clamped
    gps.signals[1].trackingFlags = 0x01;
    // Slot 2 names entry 1 as the second-frequency signal.
    gps.signalMap[2] = 1;
    gps.signals[0].trackingFlags = 0x18;
    // System 2 is not listed in record 17, so the count stays at 2.
    Satellite(1, 40, 2); // GLONASS: not in this record
    ChannelBlock& single = Satellite(2, 7);
    single.signalMap[2] = 1;
    single.signalRecordCount = 2;
    single.signals[1] = single.signals[0];
    // Bit 0 of this second signal's tracking flags is clear, so satellite 7 is listed without the
    // second-frequency flag.
    single.signals[1].trackingFlags = 0x04;

    CDatRecord* record = conv.Convert_17_0(packet.get());
    ASSERT_NE(record, nullptr);
    const DatRecord17& r = record->Fields().r17;
    EXPECT_EQ(r.measurementTimeMs, 296430000.0);
    EXPECT_EQ(r.clockOffsetMs, static_cast<float>(3000.0 * 3.3356409519815205e-6));
    ASSERT_EQ(r.count, 2);
    const DatRecord17::Entry& e = r.entries[0];
    EXPECT_EQ(e.satellite, 4);
    // The flags of the dual-frequency satellite 4 combine to 0xFF.
    EXPECT_EQ(e.observationFlags, 0xD0 | 0x08 | 0x02 | 0x04 | 0x21);
    EXPECT_EQ(e.secondFrequencyFlags, 0x04);
    EXPECT_EQ(e.elevation, 29);
    EXPECT_EQ(e.azimuth, 86);
    EXPECT_DOUBLE_EQ(e.cn0, 45.5);
    EXPECT_EQ(e.cn0Second, 255.0);
    EXPECT_EQ(e.rangeDifference, -4.0);
    EXPECT_DOUBLE_EQ(e.doppler, -190.0f / 0.19029367279836487);
    EXPECT_EQ(e.a, 1);
    const DatRecord17::Entry& f = r.entries[1];
    EXPECT_EQ(f.satellite, 7);
    EXPECT_EQ(f.observationFlags & DatRecord17::kSecondFrequency, 0) << "second signal's flag bit 0 clear";
    EXPECT_EQ(f.secondFrequencyFlags, 0x00);
    // 4 header bytes, the 17-byte fixed part, and 120 bytes for the two entries.
    EXPECT_EQ(EncodeRecord(record).size(), 4u + 17 + 72 + 48);
    record->Release();
}

TEST_F(DatMeasurementConversion, Record17WithReferenceInASecondEntryReportsNoChangeOnSteadyLocks)
{
    ChannelBlock& b = Satellite(0, 4);
    b.signalRecordCount = 2;
    b.signals[1] = b.signals[0];
    b.signals[1].counter = 555;
    b.signalMap[1] = 1; // the reference is entry 1, the second signal entry 0
    b.signalMap[2] = 0;
    // Both conversions run on the same converter each epoch, with entries 0 and 1 holding locks
    // 100 and 555. From the second epoch on, neither record may report a change.
    for (int epoch = 0; epoch < 3; ++epoch) {
        CDatRecord* r17 = conv.Convert_17_0(packet.get());
        CDatRecord* r27 = Record27();
        ASSERT_NE(r17, nullptr);
        ASSERT_NE(r27, nullptr);
        if (epoch > 0) {
            EXPECT_EQ(r17->Fields().r17.entries[0].observationFlags & 0x06, 0) << epoch;
            EXPECT_EQ(r27->Fields().r27.satellites[0].signals[0].flags & 0x08, 0) << epoch;
        }
        r17->Release();
        r27->Release();
    }
}

TEST_F(DatMeasurementConversion, Record29FixTypeTable)
{
    struct Case {
        uint32_t fixType;
        uint32_t source;
        uint32_t quality;
        uint8_t precise;
        uint8_t code;
        uint8_t codeB;
    };
    // Worked rows: type 5 from source 2 codes 7. Type 3 from source 1 with quality 3 and the
    // precise byte codes 15. The same type with quality 5 and no precise byte codes 3, with code B
    // 5. Type 4 with quality 255 codes 0, as do source 2 with quality 4, and types 0 and 9.
    const Case cases[] = {
        {1, 2, 255, 0, 1, 0},  {2, 2, 255, 0, 2, 0},  {5, 2, 255, 0, 7, 0},  {6, 2, 255, 0, 9, 0},
        {7, 2, 255, 0, 10, 0}, {8, 2, 255, 0, 11, 0}, {0, 2, 255, 0, 0, 0},  {9, 2, 255, 0, 0, 0},
        {3, 1, 3, 1, 15, 0},   {4, 1, 4, 1, 5, 4},    {3, 1, 5, 0, 3, 5},    {3, 1, 6, 0, 3, 0},
        {4, 1, 255, 1, 0, 0},  {3, 2, 4, 0, 0, 0},
    };
    // One satellite in the epoch. Each row rewrites only the four fix fields it tests.
    Satellite(0, 4);
    for (const Case& c : cases) {
        PositionFix& f = fix->Fix();
        f.fixType = c.fixType;
        f.source = c.source;
        f.quality = c.quality;
        f.precise = c.precise;
        CDatRecord* record = conv.Convert_29_0(fix.get(), packet.get());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Fields().r29.fixType, c.code) << c.fixType << " " << c.quality;
        EXPECT_EQ(record->Fields().r29.fixCodeB, c.codeB) << c.fixType << " " << c.quality;
        record->Release();
    }
}

TEST_F(DatMeasurementConversion, Record29FieldsAndSatelliteList)
{
    PositionFix& f = fix->Fix();
    f.gpsWeek = 1818;
    // 296430.9876 seconds becomes 296430987 milliseconds, with the fraction of a millisecond
    // dropped.
    f.timeOfWeek = 296430.9876;
    f.secondStatus = 0;
    f.solutionFlag = 1;
    f.latitude = 0.5;
    // North velocity is taken from velocity[1] and east from velocity[0], so the checks expect 2.0
    // and 1.0.
    f.velocity[0] = 1.0f;
    f.velocity[1] = 2.0f;
    // Dilutions and the correction age are stored as raw float bits.
    f.dilutions[0] = 1.5f;
    f.accuracy.sigmaNorth = 0.25;
    f.accuracy.varianceFactor = 2.0;
    f.fixType = 3;
    f.source = 1;
    f.quality = 4;
    f.precise = 1; // a usable RTK fix with the precise byte: code 5, with the precise block
    f.correctionAge = 1.5f;
    f.usedCount = 2;
    f.usedNumbers[0] = 4;
    f.usedSystems[0] = 0;
    f.usedNumbers[1] = 9;
    f.usedSystems[1] = 0; // satellite 9 is Galileo in the epoch: not the used one
    f.satelliteBytes[3] = 1;
    Satellite(0, 4);
    Satellite(3, 9, 3).signals[0].trackingFlags = 0x80;
    // Satellite 11 is unusable and left off the list, which holds only satellites 4 and 9.
    Satellite(5, 11).pageSends = 0;

    CDatRecord* record = conv.Convert_29_0(fix.get(), packet.get());
    ASSERT_NE(record, nullptr);
    const DatRecord29& r = record->Fields().r29;
    EXPECT_EQ(r.headerByte, 15);
    EXPECT_EQ(r.gpsWeek, 1818);
    EXPECT_EQ(r.timeOfWeekMs, 296430987u);
    EXPECT_EQ(r.solutionState, 1);
    EXPECT_EQ(r.usedCount, 2);
    EXPECT_EQ(r.dimension, 5);
    EXPECT_EQ(r.tag, 93);
    // Latitude is converted from radians to degrees.
    EXPECT_DOUBLE_EQ(r.latitudeDeg, 0.5 * 57.29577951308232);
    EXPECT_EQ(r.northVelocity, 2.0);
    EXPECT_EQ(r.eastVelocity, 1.0);
    EXPECT_EQ(r.dilution[0], std::bit_cast<uint32_t>(1.5f));
    EXPECT_EQ(r.fixValues[0], 0.25f);
    EXPECT_EQ(r.fixValues[4], 2.0f);
    EXPECT_EQ(r.preciseTag, 7);
    EXPECT_EQ(r.preciseValue, std::bit_cast<uint32_t>(1.5f));
    ASSERT_EQ(r.satelliteCount, 2);
    EXPECT_EQ(r.satellites[0].number, 4);
    EXPECT_EQ(r.satellites[0].flags, 0x01 | 0x02);
    EXPECT_EQ(r.satellites[1].number, 9);
    EXPECT_EQ(r.satellites[1].system, 3);
    EXPECT_EQ(r.satellites[1].flags, 0x18);
    record->Release();
}

TEST_F(DatMeasurementConversion, CountsBeyondTheArraysStayInside)
{
    // Block 43 claims 255 entries, slot 2 points at entry 100, the fix claims 255 used satellites,
    // and its time and latitude are not finite. Each conversion must still make a record that
    // encodes.
    ChannelBlock& b = Satellite(43, 200);
    b.signalRecordCount = 255;
    b.signalMap[2] = 100;
    fix->Fix().usedCount = 255;
    fix->Fix().timeOfWeek = std::numeric_limits<double>::quiet_NaN();
    fix->Fix().latitude = std::numeric_limits<double>::infinity();
    for (CDatRecord* record :
         {conv.Convert_17_0(packet.get()), Record27(), conv.Convert_29_0(fix.get(), packet.get())}) {
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(EncodeRecord(record).empty());
        record->Release();
    }
    // Every record went back, leaving the whole pool free.
    EXPECT_EQ(pool->FreeCount(), CDatRecordPool::Size());
}

TEST_F(DatMeasurementConversion, CorrectionsRecord)
{
    auto corrections = std::make_unique<CCorrectionsPacket>();
    auto rawBlock = std::make_unique<OLIXRawPacket>();
    OLIXRawPacket& raw = *rawBlock;
    // Three raw bytes parse into a corrections packet, and the record keeps all three.
    raw.length = 3;
    raw.data[0] = 0xD3;
    raw.data[2] = 0x13;
    ASSERT_TRUE(corrections->Parse(raw));
    CDatRecord* record = conv.Convert_98_0(corrections.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Fields().r98.format, 255) << "format word 0";
    EXPECT_EQ(record->Fields().r98.dataLength, 3);
    EXPECT_EQ(record->Fields().r98.data[2], 0x13);
    record->Release();

    // 300 bytes are clipped to 244 with format 255. 600 bytes, being over 512, leave no data and
    // format 0.
    for (uint32_t length : {300u, 600u}) {
        raw.length = length;
        ASSERT_TRUE(corrections->Parse(raw));
        record = conv.Convert_98_0(corrections.get());
        ASSERT_NE(record, nullptr);
        DatRecord98& r = record->Fields().r98;
        EXPECT_EQ(r.dataLength, length > 512 ? 0 : 244) << length;
        EXPECT_EQ(r.format, length > 512 ? 0 : 255) << length;
        // The parser leaves both trailing values 0, which the writer refuses; with values the
        // clipped block still frames as one short record.
        r.value1 = 1;
        r.value2 = 2;
        // Only the clipped 300-byte case is framed, since a record with no data is refused by the
        // writer.
        if (length < 512) {
            const auto bytes = EncodeRecord(record);
            ASSERT_EQ(bytes.size(), 255u) << "the short length byte stays true";
            EXPECT_EQ(bytes[1], 255);
        }
        record->Release();
    }
}

} // namespace
