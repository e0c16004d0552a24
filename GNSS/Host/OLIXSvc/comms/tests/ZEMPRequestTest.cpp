// Every request form of the client ZEMP decoder, in both framings, and the id translations.
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/ZEMPPacketIds.h"
#include "SampleFrames.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using olixtest::Bytes;
using olixtest::ZEMPRecord;

// The same flag picks the framing twice: once in ZEMPRecord when the raw record is built, and once
// in ParseFraming when it is decoded.
constexpr bool kClassic = false;
constexpr bool kNewer = true;
// The decoder reports this id or subId when it has none. That covers unknown classic ids, one-byte
// ids, and newer requests whose payload is empty.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// These are the two categories a decoded request can report; a row's category says whether its
// payload selected the query or the set form.
constexpr uint32_t kQuery = 1;
constexpr uint32_t kSet = 2;

// A rejected case fills only its first five fields. The defaults expect no id, no subId, the query
// category and no field check, and they are never compared once acceptance fails.
struct RequestCase {
    std::string name;
    bool newer;
    uint32_t wireId;
    Bytes payload;
    // Must equal ParseFraming's return value; when it is false the test stops before comparing
    // anything else.
    bool accepted;
    uint32_t id = kNone;
    uint32_t subId = kNone;
    uint32_t category = kQuery;
    // Optional check of the decoded fields. It runs last, after the id, subId, category and length
    // expectations.
    std::function<void(const CZEMPPacket&)> check = nullptr;
};

// Lets GoogleTest print a failing parameter by its case name instead of dumping the struct's
// bytes.
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

// The arguments come in the opposite order to the Bytes constructor's, so Repeat(7, 14) gives
// fourteen bytes of value 7.
Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }

// Joins the parts in the order given, so Concat({{7}, Repeat(3, 14)}) is a 15-byte payload that
// starts with the count 7.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Returns the decoded fields viewed as Layout. On a layout mismatch it records a failure and
// returns a value-initialised static, one per Layout, so a check lambda can keep reading fields
// without dereferencing null.
template <class Layout>
const Layout& As(const CZEMPPacket& packet)
{
    const Layout* layout = packet.FieldsAs<Layout>();
    EXPECT_NE(layout, nullptr);
    static const Layout kEmpty{};
    return layout ? *layout : kEmpty;
}

// Used for requests the decoder accepts but gives no layout, such as ids without a reader and the
// query forms of some ids.
void NoFields(const CZEMPPacket& packet) { EXPECT_TRUE(std::holds_alternative<std::monostate>(packet.Fields())); }

// Twenty-six bytes. The 0x8E89 set case reads every checked field from this table, and the case
// that drops its last byte expects a query with no fields, so this exact length is what selects
// the set form.
const Bytes kDGPSConfig = {0x02, 0x01, 0x12, 0x34, 0x00, 0x05, 0x00, 0x06, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xDE, 0xAD,
    0xBE, 0xEF, 0x00, 0x07, 0x00, 0x08, 0x03, 0x09};

// Read together, the rows show where a subId comes from. A classic multi-byte id reports its
// second id byte, so 0x6E01 gives 0x01 and 0x8EB100 gives 0xB1. A newer multi-byte id reports its
// first payload byte, so 0x6E01 with {8} gives 8, or kNone when the payload is empty. One-byte ids
// report kNone in both framings. Newer ids 0x94xx and 0x96xx come back in their long forms, so
// 0x9402 is reported as 0x8EB102.
const RequestCase kCases[] = {
    // Ids of the classic framing.
    {"classic unknown one-byte id", kClassic, 0x55, {1, 2}, true, kNone, kNone, kQuery, NoFields},
    {"classic 0x8E 0xB1 with d1 1 is unknown", kClassic, 0x8EB101, {}, true, kNone},
    {"classic 0x6A with d0 2 is unknown", kClassic, 0x6A02, {}, true, kNone},
    {"classic 0x6B with d0 4 is unknown", kClassic, 0x6B04, {}, true, kNone},
    {"classic 0x7A with d0 0x08 is unknown", kClassic, 0x7A08, {}, true, kNone},
    {"newer 0x9400 is 0x8EB100", kNewer, 0x9400, {}, true, 0x8EB100},
    {"newer one-byte 0x1F stays 0x1F", kNewer, 0x1F, {}, true, 0x1F},
    {"newer id without a reader", kNewer, 0x4501, {1, 2, 3}, true, 0x4501, kNone, kQuery, NoFields},
    // Resets.
    {"hard reset", kClassic, 0x1E, {3}, true, 0x1E, kNone, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPResetRequest>(p).mode, 3); }},
    {"hard reset without mode fails", kClassic, 0x1E, {}, false},
    {"hard reset with two bytes fails", kNewer, 0x1E, {1, 2}, false},
    {"soft reset without mode", kClassic, 0x25, {}, true, 0x25, kNone, kSet,
        [](const CZEMPPacket& p) { EXPECT_FALSE(As<ZEMPResetRequest>(p).hasMode); }},
    {"soft reset with mode", kNewer, 0x25, {7}, true, 0x25, kNone, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPResetRequest>(p).mode, 7); }},
    {"soft reset with two bytes fails", kClassic, 0x25, {1, 2}, false},
    // Plain byte requests: set form at their length, query otherwise.
    {"0x1F set", kNewer, 0x1F, {4, 5}, true, 0x1F, kNone, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPByteValues>(p).values[1], 5); }},
    {"0x1F query", kClassic, 0x1F, {4}, true, 0x1F, kNone, kQuery, NoFields},
    {"0x39 classic set", kClassic, 0x39, {1, 2}, true, 0x39, kNone, kSet},
    {"0x39 newer has no reader", kNewer, 0x39, {1, 2}, true, 0x39, kNone, kQuery, NoFields},
    {"0x3B set", kClassic, 0x3B, {1, 2}, true, 0x3B, kNone, kSet},
    {"0x3C set", kNewer, 0x3C, {1, 2}, true, 0x3C, kNone, kSet},
    {"0x6E01 classic set", kClassic, 0x6E01, {8, 9}, true, 0x6E01, 0x01, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPByteValues>(p).values[0], 8); }},
    {"0x6E01 newer query", kNewer, 0x6E01, {8}, true, 0x6E01, 8, kQuery},
    {"0x22 set", kClassic, 0x22, {1}, true, 0x22, kNone, kSet},
    {"0x75 set", kNewer, 0x75, {2}, true, 0x75, kNone, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPByteValues>(p).values[0], 2); }},
    {"0x35 set", kClassic, 0x35, {1, 2, 3, 4}, true, 0x35, kNone, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPByteValues>(p).values[3], 4); }},
    {"0x70 query", kNewer, 0x70, {1, 2, 3}, true, 0x70, kNone, kQuery},
    {"0x6A01 classic set", kClassic, 0x6A01, {1, 2, 3}, true, 0x6A01, 0x01, kSet},
    {"0x7C00 classic set", kClassic, 0x7C00, {9}, true, 0x7C00, 0x00, kSet},
    {"0x7C01 newer set", kNewer, 0x7C01, {1, 2}, true, 0x7C01, 1, kSet},
    {"0x7C02 classic set", kClassic, 0x7C02, {0x12, 0x34, 0x56, 0x78}, true, 0x7C02, 0x02, kSet,
        [](const CZEMPPacket& p) {
            // The 0x7C02 payload is read as 16-bit words with the high byte first, so 0x12, 0x34
            // gives 0x1234.
            EXPECT_EQ(As<ZEMPWordValues>(p).values[0], 0x1234);
            EXPECT_EQ(As<ZEMPWordValues>(p).values[1], 0x5678);
        }},
    {"0x7C03 classic set", kClassic, 0x7C03, {0xAB, 0xCD}, true, 0x7C03, 0x03, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPWordValues>(p).values[0], 0xABCD); }},
    {"0x77 set", kClassic, 0x77, {0x01, 0x02}, true, 0x77, kNone, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPWordValues>(p).values[0], 0x0102); }},
    // Operating parameters and the 0x2C family.
    {"0x2C classic set", kClassic, 0x2C, {5, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0}, true, 0x2C,
        kNone, kSet,
        [](const CZEMPPacket& p) {
            // After the mode byte come four-byte floats, high byte first. Bytes 1 to 4 are
            // 0x3F800000, which is 1.0f, and bytes 13 to 16 are 0xC0000000, which is -2.0f.
            const auto& f = As<ZEMPOperatingParameters>(p);
            EXPECT_EQ(f.mode, 5);
            EXPECT_EQ(f.values[0], 1.0f);
            EXPECT_EQ(f.values[1], 2.0f);
            EXPECT_EQ(f.values[3], -2.0f);
        }},
    {"0x2C classic query", kClassic, 0x2C, {5}, true, 0x2C, kNone, kQuery},
    {"0x2C newer has no reader", kNewer, 0x2C, Repeat(0, 17), true, 0x2C, kNone, kQuery, NoFields},
    {"0x2C01 set", kNewer, 0x2C01, {0, 0, 1, 0}, true, 0x2C01, 0, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPLongValue>(p).value, 256u); }},
    {"0x2C02 set", kNewer, 0x2C02, {1, 2, 3, 4, 5, 6, 7, 8}, true, 0x2C02, 1, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPFeatureSwitches>(p).reserved[3], 8); }},
    {"0x2C10 has no fields", kNewer, 0x2C10, {1, 2}, true, 0x2C10, 1, kQuery, NoFields},
    {"0x2C11 set", kNewer, 0x2C11, Concat({{0x01, 0x02}, Repeat(7, 14)}), true, 0x2C11, 1, kSet,
        [](const CZEMPPacket& p) {
            // The word takes the first two payload bytes. The first of them, 0x01, also gives the
            // subId 1, and the 14 bytes after the word fill bytes[0..13].
            EXPECT_EQ(As<ZEMPWordAndBytes>(p).value, 0x0102);
            EXPECT_EQ(As<ZEMPWordAndBytes>(p).bytes[13], 7);
        }},
    // Satellite masks.
    {"0x3901 set", kNewer, 0x3901, {2, 1, 2, 0xAA, 0xBB, 3, 0}, true, 0x3901, 2, kSet,
        [](const CZEMPPacket& p) {
            // The payload traces as: count 2, then system 1 with 2 mask bytes (0xAA, 0xBB), then
            // system 3 with 0 mask bytes. The cases after this one show that every declared mask
            // byte must be present and no byte may be left over.
            const auto& f = As<ZEMPSVMaskRequest>(p);
            EXPECT_EQ(f.systemCount, 2);
            EXPECT_EQ(f.systems[0].satellites[1], 0xBB);
            EXPECT_EQ(f.systems[1].system, 3);
        }},
    {"0x3901 all counts 0 is a query", kNewer, 0x3901, {1, 1, 0}, true, 0x3901, 1, kQuery},
    {"0x3901 with a byte left over fails", kNewer, 0x3901, {1, 1, 1, 5, 9}, false},
    {"0x3901 with a missing mask byte fails", kNewer, 0x3901, {1, 1, 2, 5}, false},
    {"0x3901 keeps 39 of 40 mask bytes", kNewer, 0x3901, Concat({{1, 1, 40}, Repeat(1, 39), {2}}), true, 0x3901, 1,
        kSet, [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPSVMaskRequest>(p).systems[0].satellites[38], 1); }},
    {"0x3901 with six systems, the most that fit", kNewer, 0x3901,
        Concat({{6}, {1, 1, 5}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 2, 8, 9}}), true, 0x3901, 6, kSet,
        [](const CZEMPPacket& p) {
            // The payload holds exactly six system entries of differing lengths; the seven-system
            // case after it is refused.
            const auto& f = As<ZEMPSVMaskRequest>(p);
            EXPECT_EQ(f.systemCount, 6);
            EXPECT_EQ(f.systems[5].system, 6);
            EXPECT_EQ(f.systems[5].satellites[1], 9);
        }},
    {"0x3901 with more systems than fit fails", kNewer, 0x3901, Concat({{7}, Repeat(0, 14)}), false},
    // Satellite data and items.
    {"0x38 query", kClassic, 0x38, {1, 3, 9}, true, 0x38, kNone, kQuery,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPSatDataRequest>(p).satellite, 9); }},
    {"0x38 set", kNewer, 0x38, {1, 3, 9, 0}, true, 0x38, kNone, kSet},
    {"0x38 short fails", kClassic, 0x38, {1, 3}, false},
    {"0x3F logging stop", kClassic, 0x3F, {0x40, 0}, true, 0x3F, kNone, kQuery,
        [](const CZEMPPacket& p) {
            // Selector 0x40 with flag 0 stops logging; nothing follows the flag, so no texts are
            // read.
            EXPECT_EQ(As<ZEMPItemRequest>(p).flag, 0);
            EXPECT_FALSE(As<ZEMPItemRequest>(p).hasTexts);
        }},
    {"0x3F logging start with texts", kNewer, 0x3F, {0x40, 1, 2, 'D', 0xE9, 1, 'f'}, true, 0x3F, kNone, kQuery,
        [](const CZEMPPacket& p) {
            // Each text is a length byte followed by that many bytes, and each byte is widened to
            // one UTF-16 unit, so 0xE9 becomes U+00E9.
            const auto& f = As<ZEMPItemRequest>(p);
            EXPECT_TRUE(f.hasTexts);
            EXPECT_EQ(std::u16string(f.folder), u"D\u00E9");
            EXPECT_EQ(std::u16string(f.fileName), u"f");
        }},
    {"0x3F a zero inside a text is kept with its length", kNewer, 0x3F, {0x40, 1, 0, 3, 'a', 0, 'b'}, true, 0x3F,
        kNone, kQuery,
        [](const CZEMPPacket& p) {
            // The explicit length is needed because the std::u16string pointer constructor stops
            // at the first zero and would give only u"a".
            const auto& f = As<ZEMPItemRequest>(p);
            EXPECT_EQ(f.folderLength, 0);
            EXPECT_EQ(std::u16string(f.fileName, f.fileNameLength), std::u16string(u"a\0b", 3));
        }},
    {"0x3F texts of a long payload are not kept", kClassic, 0x3F, Concat({{0x42, 1, 125}, Repeat('a', 125), {0}}),
        true, 0x3F, kNone, kQuery, [](const CZEMPPacket& p) { EXPECT_FALSE(As<ZEMPItemRequest>(p).hasTexts); }},
    {"0x3F short item", kClassic, 0x3F, {0x22, 4, 5}, true, 0x3F, kNone, kQuery,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPItemRequest>(p).values[1], 5); }},
    {"0x3F triple item cut short still holds", kNewer, 0x3F, {0x23, 1}, true, 0x3F, kNone, kQuery},
    {"0x3F without selector fails", kClassic, 0x3F, {}, false},
    // DGPS mode.
    {"0x62 query", kClassic, 0x62, {}, true, 0x62, kNone, kQuery},
    {"0x62 mode", kClassic, 0x62, {2, 9}, true, 0x62, kNone, kSet,
        [](const CZEMPPacket& p) { EXPECT_FALSE(As<ZEMPDGPSMode>(p).hasStation); }},
    {"0x62 mode and station", kNewer, 0x62, {2, 0, 0x01, 0x02}, true, 0x62, kNone, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPDGPSMode>(p).station, 0x0102); }},
    // Statistics and intervals.
    {"0x6B00 set", kClassic, 0x6B00, {1, 2, 3, 4, 5}, true, 0x6B00, 0x00, kSet},
    {"0x6B01 query", kNewer, 0x6B01, {1}, true, 0x6B01, 1, kQuery},
    {"0x6B02 no fields", kClassic, 0x6B02, {1}, true, 0x6B02, 0x02, kQuery, NoFields},
    {"0x6B03 no fields", kNewer, 0x6B03, {}, true, 0x6B03, kNone, kQuery, NoFields},
    {"0x6E05 set", kClassic, 0x6E05, {1, 0, 0, 0x03, 0xE8}, true, 0x6E05, 0x05, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPMeasOutputInterval>(p).intervalMs, 1000u); }},
    // NMEA options.
    {"0x7A07 query", kClassic, 0x7A07, {2}, true, 0x7A07, 0x07, kQuery,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPNMEAOptions>(p).port, 2); }},
    {"0x7A07 set", kNewer, 0x7A07, {2, 1, 0, 0}, true, 0x7A07, 2, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPNMEAOptions>(p).option, 1); }},
    {"0x7A07 other length fails", kClassic, 0x7A07, {2, 1}, false},
    {"0x7AC0 set", kClassic, 0x7AC0, {1, 5, 0, 0, 0, 0x3F}, true, 0x7AC0, 0xC0, kSet,
        [](const CZEMPPacket& p) {
            // Byte 1 is the interval and bytes 2 to 5 are the mask, high byte first, so 0, 0, 0,
            // 0x3F gives 0x3F.
            EXPECT_EQ(As<ZEMPNMEAIntervalMask>(p).intervalSeconds, 5);
            EXPECT_EQ(As<ZEMPNMEAIntervalMask>(p).sentenceMask, 0x3Fu);
        }},
    {"0x7AC0 query", kNewer, 0x7AC0, {1}, true, 0x7AC0, 1, kQuery},
    {"0x7AC0 other length fails", kNewer, 0x7AC0, {1, 2, 3}, false},
    {"0x7AC6 query", kClassic, 0x7AC6, {1, 2}, true, 0x7AC6, 0xC6, kQuery},
    {"0x7AC6 selector 2 with one byte", kClassic, 0x7AC6, {1, 2, 7}, true, 0x7AC6, 0xC6, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPNMEAFormatOptions>(p).values[0], 7); }},
    {"0x7AC6 selector 2 with two bytes fails", kClassic, 0x7AC6, {1, 2, 7, 8}, false},
    {"0x7AC6 selector 4 with three bytes", kNewer, 0x7AC6, {1, 4, 7, 8, 9}, true, 0x7AC6, 1, kSet},
    {"0x7AC6 selector 0 with one byte fails", kNewer, 0x7AC6, {1, 0, 7}, false},
    {"0x7AC6 selector 5 fails", kNewer, 0x7AC6, {1, 5}, false},
    // Port configuration.
    {"0xBC set", kClassic, 0xBC, {4, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 0xBC, kNone, kSet,
        [](const CZEMPPacket& p) {
            // The first byte is the port, and the nine bytes after it land in settings[0..8].
            EXPECT_EQ(As<ZEMPPortConfig>(p).port, 4);
            EXPECT_EQ(As<ZEMPPortConfig>(p).settings[8], 9);
        }},
    {"0xBC query", kNewer, 0xBC, {4}, true, 0xBC, kNone, kQuery,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPPortConfig>(p).port, 4); }},
    {"0xBC empty fails", kClassic, 0xBC, {}, false},
    // DGPS configuration.
    {"0x8E89 classic set", kClassic, 0x8E89, kDGPSConfig, true, 0x8E89, 0x89, kSet,
        [](const CZEMPPacket& p) {
            // Each expectation reads a field at a fixed position in kDGPSConfig, so changing that
            // table means updating these values with it.
            const auto& f = As<ZEMPDGPSConfig>(p);
            EXPECT_EQ(f.mode, 2);
            EXPECT_EQ(f.word2, 0x1234);
            EXPECT_EQ(f.value8, 1.0);
            EXPECT_EQ(f.long16, 0xDEADBEEFu);
            EXPECT_EQ(f.flags, 3);
            EXPECT_EQ(f.byte25, 9);
        }},
    {"0x8E89 classic with 25 bytes is a query", kClassic, 0x8E89, Bytes(kDGPSConfig.begin(), kDGPSConfig.end() - 1),
        true, 0x8E89, 0x89, kQuery, NoFields},
    {"0x8E9A no fields", kClassic, 0x8E9A, {1}, true, 0x8E9A, 0x9A, kQuery, NoFields},
    // Reports.
    {"0x8EB100 classic with five bytes", kClassic, 0x8EB100, {1, 2, 3, 4, 5}, true, 0x8EB100, 0xB1, kQuery,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPReportRequest>(p).values[2], 3); }},
    {"0x8EB100 other length reads nothing", kNewer, 0x9400, {1, 2}, true, 0x8EB100, 1, kQuery, NoFields},
    {"0x9402 set", kNewer, 0x9402, {1, 2, 3, 4}, true, 0x8EB102, 1, kSet},
    {"0x9402 query", kNewer, 0x9402, {}, true, 0x8EB102, kNone, kQuery},
    {"0x9402 other length fails", kNewer, 0x9402, {1, 2}, false},
    {"0x9403 seven pairs", kNewer, 0x9403, Concat({{7}, Repeat(3, 14)}), true, 0x8EB103, 7, kSet,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPConfigReport>(p).second[6], 3); }},
    {"0x9403 eight pairs fail", kNewer, 0x9403, Concat({{8}, Repeat(3, 16)}), false},
    {"0x9403 pair missing fails", kNewer, 0x9403, {2, 1, 1}, false},
    {"0x9600 list", kNewer, 0x9600, {2, 5, 0xA, 130, 0xB}, true, 0x8EA500, 2, kSet,
        [](const CZEMPPacket& p) {
            // The payload is a count followed by (satellite, value) pairs, and the newer id 0x9600
            // is reported as 0x8EA500.
            EXPECT_EQ(As<ZEMPSVList>(p).count, 2);
            EXPECT_EQ(As<ZEMPSVList>(p).satellites[1], 130);
        }},
    {"0x9600 satellites at the ends of both ranges", kNewer, 0x9600, {4, 0, 1, 11, 2, 120, 3, 158, 4}, true,
        0x8EA500, 4, kSet,
        [](const CZEMPPacket& p) {
            // Together with the failing cases for 12, 119 and 159 that follow, this fixes the
            // accepted satellite numbers at 0 to 11 and 120 to 158.
            const auto& f = As<ZEMPSVList>(p);
            EXPECT_EQ(f.count, 4);
            EXPECT_EQ(f.satellites[1], 11);
            EXPECT_EQ(f.satellites[2], 120);
            EXPECT_EQ(f.satellites[3], 158);
            EXPECT_EQ(f.values[3], 4);
        }},
    {"0x9600 satellite 12 fails", kNewer, 0x9600, {1, 12, 0xA}, false},
    {"0x9600 satellite 119 fails", kNewer, 0x9600, {1, 119, 0xA}, false},
    {"0x9600 satellite 159 fails", kNewer, 0x9600, {1, 159, 0xA}, false},
    {"0x9600 more pairs than fit fails", kNewer, 0x9600, Concat({{40}, Repeat(1, 80)}), false},
    {"0x9600 query", kNewer, 0x9600, {}, true, 0x8EA500, kNone, kQuery},
    // Raw correction block.
    {"0x1A00 block", kNewer, 0x1A00, {0, 0, 0, 3, 0xD3, 0x00, 0x13}, true, 0x1A00, kNone, kSet,
        [](const CZEMPPacket& p) {
            // A four-byte count, high byte first, comes before the block, so 0, 0, 0, 3 means
            // three bytes. The next case's count is 0x1388 (5000) against two bytes and is
            // refused. A 2048-byte block is accepted but reports length 0.
            EXPECT_EQ(As<ZEMPRawBlock>(p).length, 3u);
            EXPECT_EQ(As<ZEMPRawBlock>(p).bytes[0], 0xD3);
        }},
    {"0x1A00 count above the bytes fails", kNewer, 0x1A00, {0, 0, 0x13, 0x88, 1, 2}, false},
    {"0x1A00 longer than the field has length 0", kNewer, 0x1A00, Concat({{0, 0, 0x08, 0}, Repeat(1, 2048)}), true,
        0x1A00, kNone, kSet, [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPRawBlock>(p).length, 0u); }},
    {"0x1A00 without count fails", kNewer, 0x1A00, {0, 1}, false},
    {"0x1A classic no fields", kClassic, 0x1A, {1, 2}, true, 0x1A, kNone, kQuery, NoFields},
    {"0x27 without data asks for levels 0", kNewer, 0x27, {}, true, 0x27, kNone, kQuery,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPByteValues>(p).values[0], 0); }},
    {"0x27 takes its first byte only", kClassic, 0x27, {5, 6}, true, 0x27, kNone, kQuery,
        [](const CZEMPPacket& p) { EXPECT_EQ(As<ZEMPByteValues>(p).values[0], 5); }},
    // Groups whose newer ids come back as one fixed id.
    {"newer 0x9805", kNewer, 0x9805, {}, true, 0x8EC0FF},
};

class ZEMPRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(ZEMPRequest, Decodes)
{
    const RequestCase& c = GetParam();
    // The framing flag given to ZEMPRecord here is the same one given to ParseFraming below.
    const auto raw = ZEMPRecord(c.newer, c.wireId, c.payload);
    auto packet = std::make_unique<CZEMPPacket>();
    // ASSERT so that a wrong acceptance ends the case before fields of a half-parsed packet are
    // compared.
    ASSERT_EQ(packet->ParseFraming(*raw, c.newer), c.accepted);
    if (!c.accepted)
        return;
    EXPECT_EQ(packet->GetId(), c.id);
    EXPECT_EQ(packet->GetSubId(), c.subId);
    EXPECT_EQ(packet->GetCategory(), c.category);
    // Both the payload length and the kept record's length must equal the raw record's length,
    // whatever layout was decoded.
    EXPECT_EQ(packet->GetPayloadLength(), raw->length);
    EXPECT_EQ(packet->GetKind(), eKindZEMP);
    EXPECT_EQ(packet->GetRecord().length, raw->length);
    if (c.check)
        c.check(*packet);
}

// GoogleTest allows only letters, digits and underscores in parameter names, so every other
// character becomes '_'; "0x9600 list" becomes "0x9600_list". The cast keeps negative char values
// away from std::isalnum.
std::string CaseName(const testing::TestParamInfo<RequestCase>& info)
{
    std::string name;
    for (char ch : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Forms, ZEMPRequest, testing::ValuesIn(kCases), CaseName);

// In the classic framing the first data byte completes the two-byte 0x8E id. Overwriting it with
// 0x8A turns the DGPS configuration into an id that ClassicZEMPRequestId maps to kNone, and
// ParseFraming still accepts the record.
TEST(ZEMPRequestDecoder, ClassicIdBytesThatNameNoRequestGiveAnUnknownId)
{
    // 0x8E followed by 0x8A: the second id byte names no request.
    auto raw = ZEMPRecord(kClassic, 0x8E89, kDGPSConfig);
    raw->data[0] = 0x8A;
    auto packet = std::make_unique<CZEMPPacket>();
    EXPECT_EQ(ClassicZEMPRequestId(raw->id, raw->data, raw->length), kNone);
    EXPECT_TRUE(packet->ParseFraming(*raw, kClassic)) << "an unknown classic id is queued with no fields";
    EXPECT_EQ(packet->GetId(), kNone);
}

// One packet object is parsed twice. The second parse, of an id with no reader and an empty
// payload, must keep neither the fields nor the subId of the 0xBC request before it.
TEST(ZEMPRequestDecoder, AFreshParseForgetsTheFieldsOfTheLastRequest)
{
    auto packet = std::make_unique<CZEMPPacket>();
    ASSERT_TRUE(packet->ParseFraming(*ZEMPRecord(kNewer, 0xBC, {4}), kNewer));
    ASSERT_TRUE(packet->ParseFraming(*ZEMPRecord(kNewer, 0x4501, {}), kNewer)); // an id without a reader
    EXPECT_TRUE(std::holds_alternative<std::monostate>(packet->Fields()));
    EXPECT_EQ(packet->GetSubId(), kNone);
}

struct IdPair {
    uint32_t longId;
    uint32_t newerId;
};

// Plain rows must translate both ways exactly. Group rows go forward to their newer id, but the
// newer id comes back as the group's id ending in 0xFF, so the two directions are not inverses for
// groups.
TEST(ZEMPRequestIds, EveryTranslationRowAndItsInverse)
{
    const IdPair rows[] = {{0x8F9306, 0x9006}, {0x8F9307, 0x9007}, {0x8EA400, 0x9200}, {0x8EA406, 0x9206},
        {0x8FA401, 0x9301}, {0x8FA405, 0x9305}, {0x8EB100, 0x9400}, {0x8EB102, 0x9402}, {0x8EB103, 0x9403},
        {0x8FB100, 0x9500}, {0x8FB103, 0x9503}, {0x8EA500, 0x9600}, {0x8FA500, 0x9700}, {0x8FB200, 0x9702},
        {0x8FB201, 0x9703}};
    for (const IdPair& row : rows) {
        EXPECT_EQ(ToZEMPv2PacketId(row.longId), row.newerId) << std::hex << row.longId;
        EXPECT_EQ(FromZEMPv2PacketId(row.newerId), row.longId) << std::hex << row.newerId;
    }
    const IdPair groups[] = {{0x8EC000, 0x9800}, {0x8EC00B, 0x980B}, {0x8EC020, 0x9820}, {0x8FC005, 0x9905},
        {0x8EA307, 0x9A07}, {0x8FA300, 0x9B00}};
    // Paired with groups by index, so both arrays must keep the same length and order.
    const uint32_t fixed[] = {0x8EC0FF, 0x8EC0FF, 0x8EC0FF, 0x8FC0FF, 0x8EA3FF, 0x8FA3FF};
    for (size_t i = 0; i < std::size(groups); ++i) {
        EXPECT_EQ(ToZEMPv2PacketId(groups[i].longId), groups[i].newerId) << std::hex << groups[i].longId;
        EXPECT_EQ(FromZEMPv2PacketId(groups[i].newerId), fixed[i]) << std::hex << groups[i].newerId;
    }
    // Neighbours outside the rows stay as they are.
    for (uint32_t id : {0x8EA403u, 0x8EB101u, 0x8FB202u, 0x8EC00Cu, 0x8EA308u, 0x1Fu, 0x4501u})
        EXPECT_EQ(ToZEMPv2PacketId(id), id) << std::hex << id;
    // Ids already in long form, such as 0x8EB100, and newer ids outside the table, such as 0x9401,
    // pass through FromZEMPv2PacketId unchanged.
    for (uint32_t id : {0x9401u, 0x9701u, 0x9203u, 0x9008u, 0x1Fu, 0x8EB100u})
        EXPECT_EQ(FromZEMPv2PacketId(id), id) << std::hex << id;
}

} // namespace
