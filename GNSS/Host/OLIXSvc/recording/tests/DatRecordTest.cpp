// The ".dat" record: golden bytes of every type and subtype, the frame rules, the writer's limits,
// the two decoding paths and readers fed counts and lengths that do not fit.
#include "DatGoldenRecords.h"
#include "LogCapture.h"

#include "Host/OLIXSvc/recording/DatRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Serializes into a buffer of room bytes, the writer's limit by default, and trims it to the
// reported length. A refusal sets ok to false and returns nothing.
Bytes Encode(CDatRecord& record, bool& ok, uint32_t room = CDatRecord::kWriterLimit)
{
    Bytes out(room);
    uint32_t count = 0;
    ok = record.Serialize(out.data(), room, count);
    out.resize(ok ? count : 0);
    return out;
}

// For records expected to encode: the test fails if the writer refuses.
Bytes Encode(CDatRecord& record)
{
    bool ok = false;
    Bytes out = Encode(record, ok);
    EXPECT_TRUE(ok);
    return out;
}

// Formats two uppercase hex digits per byte, with spaces between and a new line every 16 bytes, so
// a mismatch shows as a readable diff.
std::string Hex(const Bytes& bytes)
{
    std::string text;
    // Room for two digits and the terminating NUL.
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
        if (i > 0)
            text += i % 16 == 0 ? '\n' : ' ';
        text += cell;
    }
    return text;
}

// A name missing from the golden table throws invalid_argument, which ends the test instead of
// comparing against nothing.
const dattest::GoldenRecord& Golden(const std::string& name)
{
    for (const auto& golden : dattest::GoldenRecords()) {
        if (golden.name == name)
            return golden;
    }
    throw std::invalid_argument(name);
}

// A record on the heap, outside any pool.
std::unique_ptr<CDatRecord> NewRecord()
{
    return std::make_unique<CDatRecord>();
}

TEST(DatRecord, EveryTypeEncodesToItsGoldenBytes)
{
    auto record = NewRecord();
    // One record is reused across every golden case, and each Fill sets it up for that case.
    for (const auto& golden : dattest::GoldenRecords()) {
        golden.Fill(*record);
        EXPECT_EQ(Hex(Encode(*record)), Hex(golden.Expected())) << golden.name;
    }
}

// Decoding a record and encoding it again gives the same bytes, through either decoding path.
// 5/2 leaves its tail unread while the tail flag is 0 and 34 has no reader: both stand apart.
TEST(DatRecord, DecodedRecordsEncodeBackUnchanged)
{
    auto record = NewRecord();
    for (const auto& golden : dattest::GoldenRecords()) {
        if (golden.name == "5/2" || golden.name == "34/0")
            continue;
        const Bytes bytes = golden.Expected();
        // Whole-record path: header and body together in one buffer.
        ASSERT_TRUE(record->ParseBody(bytes.data(), bytes.size())) << golden.name;
        EXPECT_EQ(Hex(Encode(*record)), Hex(bytes)) << golden.name << " (whole record)";

        // Cleared first so the second path cannot pass on fields left behind by the first.
        record->Clear();
        // Body path: the header sets the type and body size, then Decode reads the body alone.
        ASSERT_TRUE(record->ParseHeader(bytes.data(), 4)) << golden.name;
        ASSERT_EQ(record->GetBodySize(), golden.bodySize) << golden.name;
        ASSERT_TRUE(record->Decode(bytes.data() + 4, record->GetBodySize())) << golden.name;
        EXPECT_EQ(Hex(Encode(*record)), Hex(bytes)) << golden.name << " (body alone)";
    }
}

TEST(DatRecord, VersionsRecordReadsItsTailOnlyWhenFlagged)
{
    auto record = NewRecord();
    Bytes bytes = Golden("5/2").Expected();
    ASSERT_EQ(bytes.size(), 64u);
    ASSERT_TRUE(record->ParseBody(bytes.data(), bytes.size()));
    EXPECT_EQ(record->Fields().r5_2.productCode, 0x42);
    EXPECT_EQ(record->Fields().r5_2.m, 0) << "tail flag 0: the tail stays unread";

    // Body byte 40 is the tail flag. With it set to 1, the tail is read and m becomes 6.
    bytes[4 + 40] = 1;
    ASSERT_TRUE(record->ParseBody(bytes.data(), bytes.size()));
    EXPECT_EQ(record->Fields().r5_2.m, 6);
}

TEST(DatRecord, LongTypesCarryATwoByteLength)
{
    auto record = NewRecord();
    record->SetType(17, 0);
    auto& r17 = record->Fields().r17;
    r17.count = 44;
    for (int i = 0; i < 44; ++i)
        r17.entries[i].observationFlags = 0xC0;
    const Bytes bytes = Encode(*record);
    // 44 entries of 48 bytes follow the 4-byte header and the 17-byte fixed part, giving 4 + 17 +
    // 2112 = 2133. That is 0x0855, written low byte first at byte 1 and high byte at byte 2.
    ASSERT_EQ(bytes.size(), 2133u);
    EXPECT_EQ(bytes[1], 0x55);
    EXPECT_EQ(bytes[2], 0x08);

    ASSERT_TRUE(record->ParseBody(bytes.data(), bytes.size()));
    EXPECT_EQ(record->Header().subtype, 0x08) << "the subtype byte holds the length's high byte";
    // The body size excludes the 4 header bytes: 2133 - 4.
    EXPECT_EQ(record->GetBodySize(), 2129u);
}

TEST(DatRecord, ShortTypesKeepTheirSubtypeWhateverItHolds)
{
    auto record = NewRecord();
    for (uint8_t subtype : {0, 1, 200}) {
        record->SetType(15, subtype);
        const Bytes bytes = Encode(*record);
        // The subtype byte is written as given, even 200.
        ASSERT_EQ(bytes.size(), 124u);
        EXPECT_EQ(bytes[2], subtype);
    }
}

// A record 27 of exactly `total` bytes: satellites of six signals, topped up byte by byte with
// extension bytes.
void FillMeasurementsOfLength(CDatRecord& record, uint32_t total)
{
    record.SetType(27, 0);
    auto& r = record.Fields().r27;
    // Bytes after the header and fixed part. Each satellite with six plain signals takes 172 of
    // them.
    uint32_t rest = total - 4 - 17;
    r.satelliteCount = static_cast<uint8_t>(rest / 172);
    uint32_t extra = rest % 172;
    // The remainder is spread out: one byte per flagged satellite, then up to two per signal. A
    // flagged signal adds one byte, and 0x80 in its first extension byte adds a second. For 5119,
    // the 5098 bytes give 29 satellites (4988 bytes) with 110 left over.
    for (int i = 0; i < r.satelliteCount; ++i) {
        auto& satellite = r.satellites[i];
        satellite.signalCount = 6;
        if (extra > 0) {
            satellite.flags = DatRecord27::kExtension;
            --extra;
        }
        for (auto& signal : satellite.signals) {
            uint32_t take = std::min<uint32_t>(extra, 2);
            if (take > 0)
                signal.flags = DatRecord27::kExtension;
            if (take == 2)
                signal.extension[0] = 0x80;
            extra -= take;
        }
    }
    // The remainder must be used up exactly; 29 satellites can take up to 13 extra bytes each.
    ASSERT_EQ(extra, 0u);
}

TEST(DatRecord, TheFileWritersLimitIsBelow5120Bytes)
{
    auto record = NewRecord();
    struct Case {
        uint32_t total;
        bool written;
    };
    // 5119 is the largest length written; from 5120 on the writer refuses.
    for (Case c : {Case{4000, true}, Case{5119, true}, Case{5120, false}, Case{5121, false}}) {
        FillMeasurementsOfLength(*record, c.total);
        Bytes out(CDatRecord::kWriterLimit, 0xEE);
        uint32_t count = 0;
        EXPECT_EQ(record->Serialize(out.data(), CDatRecord::kWriterLimit, count), c.written) << c.total;
        // count is set even on refusal, and the 0xEE fill checks that nothing was copied.
        EXPECT_EQ(count, c.total) << "the length is reported either way";
        if (!c.written) {
            EXPECT_EQ(out[0], 0xEE) << "nothing copied";
        }
    }
}

TEST(DatRecord, RecordsThatCannotBeFramedAreRefused)
{
    struct Case {
        const char* what;
        uint8_t type, subtype;
        void (*fill)(DatFieldUnion&);
    };
    const Case cases[] = {
        {"a type outside the table", 99, 0, [](DatFieldUnion&) {}},
        {"a subtype outside the table", 19, 2, [](DatFieldUnion&) {}},
        {"navigation data of version 3", 28, 0, [](DatFieldUnion& f) { f.r28.version = 3; }},
        {"corrections without value 1", 98, 0, [](DatFieldUnion& f) { f.r98 = {4, 0, 1, 3, {}}; }},
        {"corrections without value 2", 98, 0, [](DatFieldUnion& f) { f.r98 = {4, 1, 0, 3, {}}; }},
        {"corrections without data", 98, 0, [](DatFieldUnion& f) { f.r98 = {4, 1, 1, 0, {}}; }},
        {"a short record over 255 bytes", 11, 1, [](DatFieldUnion& f) { f.r11.count = 87; }},
        {"a count beyond its array", 17, 0, [](DatFieldUnion& f) { f.r17.count = 128; }},
    };
    auto record = NewRecord();
    for (const Case& c : cases) {
        record->SetType(c.type, c.subtype);
        c.fill(record->Fields());
        bool ok = true;
        Encode(*record, ok);
        EXPECT_FALSE(ok) << c.what;
    }
    record->SetType(11, 1);
    record->Fields().r11.count = 86;
    bool ok = false;
    // 86 entries of type 11 give 254 bytes; 87 would pass the 255-byte cap of a short record.
    EXPECT_EQ(Encode(*record, ok).size(), 254u) << "86 satellites still fit";
}

TEST(DatRecord, HeaderAcceptsAnyMarkerButNoUnframeableLength)
{
    auto record = NewRecord();
    struct Case {
        Bytes header;
        bool accepted;
    };
    // The marker byte is not checked, and an unknown type with a 4-byte length is accepted. For
    // long type 27, the bytes 0xFF 0x13 give 5119 and are accepted, while 0x00 0x14 give 5120 and
    // are refused. Three bytes are too few for a header.
    const Case cases[] = {
        {{'x', 10, 0, 19}, true},
        {{'t', 4, 0, 99}, true},
        {{'t', 3, 0, 19}, false},
        {{'t', 0xFF, 0x13, 27}, true},  // 5119
        {{'t', 0x00, 0x14, 27}, false}, // 5120
        {{'t', 10, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record->ParseHeader(c.header.data(), c.header.size()), c.accepted) << Hex(c.header);
}

TEST(DatRecord, TypesWithoutAReaderDecodeNothing)
{
    auto record = NewRecord();
    const Bytes body(40, 0x11);
    // Type 34, unknown type 99, and type 30 subtype 2 on the body path: Decode succeeds and leaves
    // the field area as it was, with 0x5A still in its first byte.
    for (Bytes header : {Bytes{'t', 44, 0, 34}, Bytes{'t', 44, 0, 99}, Bytes{'t', 44, 2, 30}}) {
        record->Clear();
        record->Fields().raw[0] = 0x5A;
        ASSERT_TRUE(record->ParseHeader(header.data(), 4));
        EXPECT_TRUE(record->Decode(body.data(), body.size())) << Hex(header);
        EXPECT_EQ(record->Fields().raw[0], 0x5A) << Hex(header) << ": nothing read";
    }
}

TEST(DatRecord, SettingsSubtypesDecodeByPath)
{
    auto record = NewRecord();
    Bytes whole = Golden("30/3").Expected();
    // On the whole-record path, subtype 2 is read with the 30/3 reader.
    whole[2] = 2;
    ASSERT_TRUE(record->ParseBody(whole.data(), whole.size()));
    EXPECT_EQ(record->Fields().r30.angleDeg, 10) << "whole-record decoding reads 30/2 as 30/3";

    whole[2] = 0;
    ASSERT_TRUE(record->ParseHeader(whole.data(), 4));
    // On the body path, subtype 0 copies exactly 8 bytes and refuses 7.
    ASSERT_TRUE(record->Decode(whole.data() + 4, 8));
    EXPECT_EQ(0, std::memcmp(record->Fields().r30_0.first, whole.data() + 4, 8)) << "30/0 copies 6 + 2 bytes";
    EXPECT_FALSE(record->Decode(whole.data() + 4, 7));
}

// A reader given a body one byte short returns false and keeps the fields before the gap. Bodies
// whose last field is "the rest of the record" are complete at any length, and 34 has no reader.
TEST(DatRecord, ShortBodiesStopAtTheFirstMissingField)
{
    const std::set<std::string> restOfRecord = {"5/2", "19/3", "19/8", "20/1", "34/0", "98/0"};
    auto record = NewRecord();
    for (const auto& golden : dattest::GoldenRecords()) {
        const Bytes bytes = golden.Expected();
        // Cut one byte short, only the six types whose last field takes the rest of the record
        // still succeed.
        bool complete = record->ParseBody(bytes.data(), bytes.size() - 1);
        EXPECT_EQ(complete, restOfRecord.count(golden.name) == 1) << golden.name;
    }
    const Bytes ephemeris = Golden("21/0").Expected();
    // The 21/0 reader stops at the gap but keeps what it read before it: satellite 17 and
    // values[18].
    EXPECT_FALSE(record->ParseBody(ephemeris.data(), ephemeris.size() - 1));
    EXPECT_EQ(record->Fields().r21.satellite, 17);
    EXPECT_EQ(record->Fields().r21.values[18], 0.125);
}

TEST(DatRecord, TextEndsWithItsRecord)
{
    auto record = NewRecord();
    Bytes bytes = Golden("19/3").Expected();
    const Bytes next = dattest::GoldenRecords()[0].Expected();
    // The next golden record follows the text. The reader stops at the text record's own length
    // and gets "abc".
    bytes.insert(bytes.end(), next.begin(), next.end());
    ASSERT_TRUE(record->ParseBody(bytes.data(), bytes.size()));
    EXPECT_STREQ(record->Fields().r19_3.text, "abc");
}

// Counts read from a file that exceed the field structure fail the read; nothing lands past it
// (AddressSanitizer watches the field area's neighbours in the pool-less heap record).
TEST(DatRecord, CountsBeyondTheirArraysAreRefused)
{
    struct Case {
        const char* what;
        uint8_t type, subtype;
        std::vector<std::pair<uint32_t, uint8_t>> bodyBytes;
    };
    const Case cases[] = {
        {"27: 255 satellites of 255 signals", 27, 0, {{15, 255}, {17 + 4, 255}}},
        {"27: 81 satellites", 27, 0, {{15, 81}}},
        {"27: 29 clocks", 27, 0, {{16, DatRecord27::kClockBlock}, {19, 29}}},
        {"17: 128 entries", 17, 0, {{16, 128}}},
        {"29: 85 satellites", 29, 0, {{8, 85}}},
        {"40: 28 entries", 40, 0, {{6, 28}}},
        {"5/7: 120 entries", 5, 7, {{10, 120}}},
    };
    auto record = NewRecord();
    for (const Case& c : cases) {
        // Long types get a 5000-byte record with the length's high byte in the subtype slot; short
        // types get 255 bytes with the subtype there. Each row then plants an oversized count at a
        // body offset.
        uint32_t total = CDatRecord::IsLongType(c.type) ? 5000 : 255;
        Bytes bytes(total, 0);
        bytes[0] = 't';
        bytes[1] = static_cast<uint8_t>(total);
        bytes[2] = CDatRecord::IsLongType(c.type) ? static_cast<uint8_t>(total >> 8) : c.subtype;
        bytes[3] = c.type;
        for (auto [offset, value] : c.bodyBytes)
            bytes[4 + offset] = value;
        EXPECT_FALSE(record->ParseBody(bytes.data(), bytes.size())) << c.what;
    }
}

TEST(DatRecord, SignalExtensionChainsKeepTwoBytesAndResume)
{
    auto record = NewRecord();
    const auto& golden = Golden("27");
    Bytes bytes = golden.Expected();
    // The second signal's extension grows into the chain 0x80 0x80 0x05.
    bytes[4 + 98] = 0x80;
    bytes.insert(bytes.begin() + 4 + 99, {0x80, 0x05});
    bytes[1] = static_cast<uint8_t>(bytes.size());
    ASSERT_TRUE(record->ParseBody(bytes.data(), bytes.size()));
    const auto& signal = record->Fields().r27.satellites[0].signals[1];
    EXPECT_EQ(signal.extension[0], 0x80);
    EXPECT_EQ(signal.extension[1], 0x80);
    // The reader keeps the first two bytes of the chain and resumes after 0x05, so the record
    // writes back one byte shorter.
    EXPECT_EQ(Encode(*record).size(), bytes.size() - 1) << "written back as a chain of two";
}

TEST(DatRecord, PoolHandsOutEachRecordOnceAndLogsTheShortage)
{
    LogCapture capture;
    auto pool = std::make_unique<CDatRecordPool>(ShortageReport::eEvery, kNoFreeDatRecordText);
    // Reset before taking records. Each taken record reports the dat kind.
    pool->Reset();
    std::vector<CDatRecord*> taken;
    for (size_t i = 0; i < CDatRecordPool::Size(); ++i) {
        CDatRecord* record = GetFreeDatRecord(*pool);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->Kind(), eRecordDat);
        // A mark that shows whether a retaken record has been cleared.
        record->Fields().raw[100] = 0x77;
        taken.push_back(record);
    }
    // All 184 records handed out are distinct.
    EXPECT_EQ(std::set<CDatRecord*>(taken.begin(), taken.end()).size(), 184u);
    EXPECT_EQ(GetFreeDatRecord(*pool), nullptr);
    // The 185th request fails and logs the shortage once.
    EXPECT_EQ(capture.Count("Error retrieving dat record packet!"), 1u);

    taken[57]->Release();
    taken[57]->Release(); // a second release leaves it free once, never twice
    CDatRecord* again = GetFreeDatRecord(*pool);
    // The one freed record is the one handed out next, and after it the pool is empty again.
    ASSERT_EQ(again, taken[57]);
    EXPECT_EQ(again->Fields().raw[100], 0) << "a taken record starts clear";
    EXPECT_EQ(GetFreeDatRecord(*pool), nullptr);
}

} // namespace
