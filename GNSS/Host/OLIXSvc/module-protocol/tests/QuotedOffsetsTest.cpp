// The payload fields that the output and recording code reads, held against the wire layouts.
//
// Those readers were written against offsets into a record of their own: a fix record 16 bytes
// longer than ours, aligned almanac and ephemeris blocks, 200-byte measurement blocks. Each row keeps
// the offset the readers quote, as a record of what they were written against, next to the wire
// offset of the same field and the record field that now carries it by name. Where the two disagree
// on a field's width, signedness or name, the wire layout decides, and the row says so.
//
// Every row puts a distinctive value at its wire offset in an otherwise patterned payload of the
// class's proper length, decodes it with the service codec, expects exactly that value, with the
// row's width and signedness, in the named field, and expects the encoder to put it back at the
// same wire offset.
#include "PayloadBytes.h"

#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

namespace {

using namespace payloadtest;

// Wire kinds a row can assert; Raw64 is an 8-byte field the record keeps as bytes rather than as a
// number.
enum class Kind { U8, S8, U16, S16, U32, S32, F32, F64, Raw64 };

// Byte count of a kind, used both to write a row's value and to compare the re-encoded bytes; the
// trailing 0 is reached only by a value outside the enum.
int Width(Kind kind)
{
    switch (kind) {
    case Kind::U8: case Kind::S8: return 1;
    case Kind::U16: case Kind::S16: return 2;
    case Kind::U32: case Kind::S32: case Kind::F32: return 4;
    case Kind::F64: case Kind::Raw64: return 8;
    }
    return 0;
}

// A record field as read: the kind its C++ type gives and its bits.
struct FieldValue {
    // Kind taken from the C++ type of the record field, so a field of the wrong width or
    // signedness fails the kind check.
    Kind kind;
    // Bit pattern of the field zero-extended to 64 bits, comparable with the little-endian bytes a
    // row wrote.
    uint64_t bits;
};

// Maps the field's exact type to a kind, uint8_t to U8, int16_t to S16 and so on; any type not
// listed, double among them, falls through to F64.
template <class T>
FieldValue Read(T value)
{
    constexpr Kind kind = std::is_same_v<T, uint8_t> ? Kind::U8
        : std::is_same_v<T, int8_t>                  ? Kind::S8
        : std::is_same_v<T, uint16_t>                ? Kind::U16
        : std::is_same_v<T, int16_t>                 ? Kind::S16
        : std::is_same_v<T, uint32_t>                ? Kind::U32
        : std::is_same_v<T, int32_t>                 ? Kind::S32
        : std::is_same_v<T, float>                   ? Kind::F32
                                                     : Kind::F64;
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8);
    // Casting to the unsigned type of the same size keeps a negative value from sign-extending: an
    // int8_t of -89 yields 0xA7, the byte Distinctive writes for S8.
    if constexpr (sizeof(T) == 1)
        return {kind, std::bit_cast<uint8_t>(value)};
    else if constexpr (sizeof(T) == 2)
        return {kind, std::bit_cast<uint16_t>(value)};
    else if constexpr (sizeof(T) == 4)
        return {kind, std::bit_cast<uint32_t>(value)};
    else
        return {kind, std::bit_cast<uint64_t>(value)};
}

// Eight bytes the record keeps as they came.
FieldValue Read(const uint8_t (&bytes)[8])
{
    // Rebuilds the stored bytes little-endian with the last byte highest: D4 C5 B6 A7 98 BA DC FE
    // give 0xFEDCBA98A7B6C5D4, the Raw64 distinctive value.
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    return {Kind::Raw64, bits};
}

// Which entry of a list a row reads: list entry or block `i`, signal entry or code `j`.
struct Where {
    // First index: a used-satellite, clock, orbit or table entry, or in measurement rows the
    // channel number.
    int i = 0;
    // Second index, used by measurement rows: the signal entry, or the signal code that keys the
    // signal map and the second map.
    int j = 0;
};

using Accessor = FieldValue (*)(const void* record, Where at);

// Casts the untyped record from GetPayload back to R and runs the row's lambda on it; R must be
// the record type of the row's packet id, since nothing checks the cast.
template <class R, auto Get>
FieldValue Field(const void* record, Where at)
{
    return Get(*static_cast<const R*>(record), at);
}
// Each alias binds a row's lambda to one record type, so the accessor alone decides how the row's
// void pointer is read.
template <auto Get> constexpr Accessor NoFix = &Field<NoFixRecord, Get>;
template <auto Get> constexpr Accessor Fix = &Field<FixRecord, Get>;
template <auto Get> constexpr Accessor Meas = &Field<MeasurementRecord, Get>;
template <auto Get> constexpr Accessor Alm = &Field<AlmanacRecord, Get>;
template <auto Get> constexpr Accessor Nav = &Field<NavRecord, Get>;
template <auto Get> constexpr Accessor Utc = &Field<UTCRecord, Get>;
template <auto Get> constexpr Accessor Iono = &Field<IonoRecord, Get>;
template <auto Get> constexpr Accessor SVSel = &Field<SVSelectionRecord, Get>;
template <auto Get> constexpr Accessor Health = &Field<HealthRecord, Get>;
template <auto Get> constexpr Accessor Plat = &Field<PlatformRecord, Get>;
template <auto Get> constexpr Accessor Cfg = &Field<ConfigRecord, Get>;
template <auto Get> constexpr Accessor LastCorr = &Field<LastCorrectionRecord, Get>;
template <auto Get> constexpr Accessor ExtCorr = &Field<ExtCorrectionRecord, Get>;
template <auto Get> constexpr Accessor DGPSCfg = &Field<DGPSConfigRecord, Get>;
template <auto Get> constexpr Accessor Feature = &Field<FeatureConfigRecord, Get>;
template <auto Get> constexpr Accessor Baro = &Field<BarometerRecord, Get>;
template <auto Get> constexpr Accessor SVMask = &Field<SVMaskRecord, Get>;
template <auto Get> constexpr Accessor RFPower = &Field<RFPowerRecord, Get>;
template <auto Get> constexpr Accessor Antenna = &Field<AntennaConfigRecord, Get>;

// One checked field: where the readers quote it, where it travels on the wire, its wire kind and
// how to read it from the decoded record.
struct Row {
    const char* name; // as the readers call the field
    // Packet id, used both to pick the base payload and to create the packet.
    uint32_t id;
    // Sub-id the payload is parsed under; for ids 6 and 24 it also picks the payload length.
    uint32_t subId;
    uint32_t quotedOffset; // documentation only: what the readers were written against
    // Offset where the test writes the value, little-endian over Width(kind) bytes, and where the
    // encoder must put it back.
    uint32_t wireOffset;
    Kind kind; // decided from the wire layout
    // Reads the field from the decoded record at `at`.
    Accessor field;
    // Index or indices for list fields; left zero for single fields.
    Where at = {};
    std::optional<uint64_t> value = {}; // a count or slot the payload's layout needs, else distinctive
};

// Distinctive values: every byte at 0xA0 or above, where the pattern never goes; the signed ones
// are negative.
uint64_t Distinctive(Kind kind)
{
    // Values are per kind rather than per row, since each row decodes its own fresh payload.
    switch (kind) {
    case Kind::U8: case Kind::S8: return 0xA7;
    case Kind::U16: case Kind::S16: return 0xB3C5;
    case Kind::U32: case Kind::S32: return 0xC1D2E3F4;
    case Kind::F32: return std::bit_cast<uint32_t>(-1234.5f);
    case Kind::F64: return std::bit_cast<uint64_t>(-98765.4321);
    case Kind::Raw64: return 0xFEDCBA98A7B6C5D4;
    }
    return 0;
}

// Bytes below 0xA0 that change from one offset to the next.
Bytes Patterned(size_t length)
{
    // The length is the packet's proper payload length, so a parse that checks the length accepts
    // it.
    Bytes bytes(length);
    // Values run 0 to 0x9E and neighbours always differ by 29 modulo 0x9F: byte 0 is 11, byte 1 is
    // 40, byte 5 is 156 and byte 6 wraps to 26.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>((i * 29 + 11) % 0x9F);
    return bytes;
}

// Fix, full form: 2 list Q entries, 3 used satellites, 2 pairs; 227 + 8 + 12 + 32 + 4 bytes.
constexpr uint32_t kFixUsed = 3;
// Per-satellite groups of 4 bytes start here, satellite number first, then system index, then
// ephemeris issue; the 8 bytes of list Q end here.
constexpr uint32_t kFixUsedSatellites = 173; // after list Q at 165
// 173 plus 3 groups of 4 plus 4 entries of 8 gives 217; the pair count byte follows the word at
// 221.
constexpr uint32_t kFixValueE = kFixUsedSatellites + 4 * kFixUsed + 8 * (kFixUsed + 1);
// Length with 2 pairs; the last byte, 282, is the one the flag row reads.
constexpr uint32_t kFixLength = 283;

Bytes FullFixPayload()
{
    // Count bytes are set so the decoder walks the layout the offsets above assume; patterned
    // values there would change the list lengths.
    Bytes p = Patterned(kFixLength);
    p[27] = 2;        // list Q count
    p[28] = kFixUsed; // used count
    p[kFixValueE + 4] = 2; // pair count
    return p;
}

// Measurement, full form: 5 clock entries, then channel blocks 0 and 43, each with six signal map
// pairs, three signal records in slots 0 to 2 and two second-map pairs.
constexpr uint32_t kClockEntries = 5;
// 130: five 17-byte clock entries from 44 end at 128, the reference clock byte sits at 129, and
// the first channel number follows.
constexpr uint32_t kMeasBlocks = 45 + 17 * kClockEntries; // first channel number byte
// 151 bytes: 42 fixed bytes, 6 signal map pairs, 3 signal records of 31 bytes and 2 second-map
// pairs.
constexpr uint32_t kBlockLength = 42 + 2 * 6 + 31 * 3 + 2 * 2;
// Each block starts just after its channel number byte: 131, then 131 + 151 + 1 = 283; the payload
// ends at 283 + 151 = 434.
constexpr uint32_t kBlockStart[] = {kMeasBlocks + 1, kMeasBlocks + 1 + kBlockLength + 1};
// Channel numbers are also the record's channel index, so the second block decodes into
// channels[43], not channels[1].
constexpr uint8_t kBlockChannel[] = {0, 43};
constexpr uint8_t kMapCodes[] = {1, 2, 3, 6, 7, 24};
constexpr uint8_t kSecondMapCodes[] = {3, 24};

Bytes FullMeasurementPayload()
{
    Bytes p = Patterned(kBlockStart[1] + kBlockLength);
    // Header count bytes: two channel blocks and five clock entries.
    p[4] = 2; // channel count
    p[5] = kClockEntries;
    for (int b = 0; b < 2; ++b) {
        const uint32_t s = kBlockStart[b];
        // Each block's channel number sits in the byte before its start.
        p[s - 1] = kBlockChannel[b];
        // Map pair count at s + 2, then pairs of code and slot from s + 3 to s + 14.
        p[s + 2] = std::size(kMapCodes);
        for (size_t k = 0; k < std::size(kMapCodes); ++k) {
            p[s + 3 + 2 * k] = kMapCodes[k];
            p[s + 4 + 2 * k] = 0; // slot
        }
        p[s + 15] = 3; // slot count
        p[s + 16] = 3; // signal record count
        // Each 31-byte signal record begins with its slot byte, set to 0, 1 and 2 so the three
        // records fill the three slots.
        for (uint8_t j = 0; j < 3; ++j)
            p[s + 17 + 31 * j] = j;
        p[s + 143] = std::size(kSecondMapCodes);
        for (size_t k = 0; k < std::size(kSecondMapCodes); ++k) {
            p[s + 144 + 2 * k] = kSecondMapCodes[k];
            p[s + 145 + 2 * k] = 0x55; // the encoder sends non-zero entries only
        }
    }
    return p;
}

// Full configuration with the eleven enable bytes the readers use as its setting table.
constexpr uint16_t kEnableBytes[] = {103, 106, 107, 163, 165, 166, 194, 207, 211, 228, 251};
// 73: eleven 3-byte table entries start at 40, after their count at 39; fields past the table are
// given relative to this.
constexpr uint32_t kConfigAfterTable = 40 + 3 * std::size(kEnableBytes);

Bytes FullConfigPayload()
{
    // 152 bytes: 119 outside the table plus 33 table bytes.
    Bytes p = Patterned(119 + 3 * std::size(kEnableBytes));
    p[39] = std::size(kEnableBytes);
    for (size_t k = 0; k < std::size(kEnableBytes); ++k) {
        // Each entry is row, column, value: the readers' byte 103 is cell 3, row 0 column 3; byte
        // 251 is cell 151, row 5 column 21.
        p[40 + 3 * k] = static_cast<uint8_t>((kEnableBytes[k] - 100) / 26);
        p[41 + 3 * k] = static_cast<uint8_t>((kEnableBytes[k] - 100) % 26);
        p[42 + 3 * k] = static_cast<uint8_t>(0x40 + k); // the encoder sends non-zero cells only
    }
    return p;
}

// Patterned payload with one count byte set to the list length the base size was built for.
Bytes PatternedWith(size_t length, size_t offset, uint8_t count)
{
    Bytes p = Patterned(length);
    p[offset] = count;
    return p;
}

// Payload of the proper length per id and sub-id; for id 6, sub-ids 0 to 2 take 200, 161 and 98
// bytes and any other 229, and id 24 takes 4 bytes for sub-id 0, else 12.
Bytes BasePayload(uint32_t id, uint32_t subId)
{
    switch (id) {
    case 2: return Patterned(5);
    case 3: return FullFixPayload();
    case 4: return FullMeasurementPayload();
    case 5: return Patterned(79);
    case 6: return Patterned(subId == 0 ? 200 : subId == 1 ? 161 : subId == 2 ? 98 : 229);
    case 7: return Patterned(27);
    case 8: return Patterned(33);
    // 20 fixed bytes plus 3 pairs with the count at 3; the pairs fill 4 to 9 and PDOP starts at
    // 10.
    case 14: return PatternedWith(20 + 2 * 3, 3, 3);
    case 15: return Patterned(15);
    case 18: return Patterned(31);
    case 19: return FullConfigPayload();
    case 20: return Patterned(15);
    case 21: return Patterned(25);
    case 22: return Patterned(50);
    case 23: return Patterned(6);
    case 24: return Patterned(subId == 0 ? 4 : 12);
    // 39 mask bytes at 2 to 40, their count at 1.
    case 26: return PatternedWith(2 + 39, 1, 39);
    case 28: return Patterned(2);
    case 38: return Patterned(9);
    }
    // An id without a base payload fails the test and returns an empty payload, which the size
    // assertion then stops.
    ADD_FAILURE() << "no payload for id " << id;
    return {};
}

using K = Kind;

// Id 2 is a 5-byte form; the id 3 rows use the full form FullFixPayload builds.
void AddFixRows(std::vector<Row>& rows)
{
    rows.push_back({"time of week", 2, 0, 0, 0, K::U32, NoFix<[](auto& r, Where) { return Read(r.timeOfWeek); }>});

    rows.push_back({"time of week", 3, 1, 0, 0, K::U32, Fix<[](auto& r, Where) { return Read(r.timeOfWeek); }>});
    rows.push_back({"clock drift", 3, 1, 144, 20, K::F32, Fix<[](auto& r, Where) { return Read(r.clockDrift); }>});
    rows.push_back({"GPS week", 3, 1, 500, 24, K::U16, Fix<[](auto& r, Where) { return Read(r.gpsWeek); }>});
    // 3 keeps the used count the payload was laid out for.
    rows.push_back({"number of used satellites", 3, 1, 576, 28, K::U8,
        Fix<[](auto& r, Where) { return Read(r.usedCount); }>, {}, kFixUsed});
    // The per-satellite lists the readers take one after the other travel as one group per
    // satellite; the readers' "system codes" are system indices.
    for (int i : {0, 2}) {
        // Indices 0 and 2 are the first and last of three groups; the quoted lists step by 1 per
        // satellite, the wire by 4 per group.
        const uint32_t group = kFixUsedSatellites + 4 * i;
        rows.push_back({"used satellite number", 3, 1, 578u + i, group, K::U8,
            Fix<[](auto& r, Where at) { return Read(r.usedNumbers[at.i]); }>, {i}});
        rows.push_back({"used satellite system code", 3, 1, 622u + i, group + 1, K::U8,
            Fix<[](auto& r, Where at) { return Read(r.usedSystems[at.i]); }>, {i}});
        rows.push_back({"used satellite ephemeris issue", 3, 1, 666u + i, group + 2, K::U8,
            Fix<[](auto& r, Where at) { return Read(r.usedEphemerisIssues[at.i]); }>, {i}});
    }
    // The word and the flag the fix conversion copies are value E and mode byte T4, the last byte.
    rows.push_back({"word the fix conversion copies", 3, 1, 756, kFixValueE, K::U32,
        Fix<[](auto& r, Where) { return Read(r.valueE); }>});
    rows.push_back({"flag the fix conversion copies", 3, 1, 912, kFixLength - 1, K::U8,
        Fix<[](auto& r, Where) { return Read(r.baroAided); }>});
}

void AddMeasurementHeadRows(std::vector<Row>& rows)
{
    // Id 4 sub-id 1; the quoted offsets run 2 ahead of the wire up to the second time word and 8
    // ahead from the GPS week.
    rows.push_back({"measurement time", 4, 1, 0, 0, K::U32, Meas<[](auto& r, Where) { return Read(r.timeOfWeek); }>});
    rows.push_back({"receiver clock offset", 4, 1, 16, 14, K::F64,
        Meas<[](auto& r, Where) { return Read(r.clockOffset); }>});
    rows.push_back({"second time word", 4, 1, 32, 30, K::U32,
        Meas<[](auto& r, Where) { return Read(r.measurementTime); }>});
    // Quoted signed; the week travels unsigned.
    rows.push_back({"GPS week", 4, 1, 44, 36, K::U16, Meas<[](auto& r, Where) { return Read(r.gpsWeek); }>});
    rows.push_back({"measurement state", 4, 1, 48, 40, K::U8, Meas<[](auto& r, Where) { return Read(r.timeStatus); }>});
    // Clock entries are 17 bytes on the wire from 44, the term first and the state as the entry's
    // last byte; the readers quote terms as an 8-byte array from 56 and states as bytes from 136.
    for (int k = 0; k < static_cast<int>(kClockEntries); ++k) {
        rows.push_back({"clock offset of clock k", 4, 1, 56u + 8 * k, 44u + 17 * k, K::F64,
            Meas<[](auto& r, Where at) { return Read(r.clockEntries[at.i].term); }>, {k}});
        rows.push_back({"state of clock k", 4, 1, 136u + k, 60u + 17 * k, K::U8,
            Meas<[](auto& r, Where at) { return Read(r.clockEntries[at.i].state); }>, {k}});
    }
    // Quoted signed; it is a clock system code 0 to 4 and travels unsigned.
    rows.push_back({"index of the reference clock", 4, 1, 141, 44 + 17 * kClockEntries, K::U8,
        Meas<[](auto& r, Where) { return Read(r.referenceClockSystem); }>});
}

void AddSignalEntryRows(std::vector<Row>& rows, int b, uint32_t block, int j)
{
    // Readers quote 200-byte channel blocks from 144 by channel number, with 32-byte signal
    // entries from 32 in each; channel 43, entry 2 is quoted at 144 + 8600 + 32 + 64 = 8840.
    const uint32_t quoted = 144 + 200 * b + 32 + 32 * j;
    // Block 0, entry 1: 131 + 18 + 31 = 180, the signal code byte; the carrier phase starts one
    // byte on.
    const uint32_t wire = kBlockStart[block] + 18 + 31 * j; // after the entry's slot byte
    const Where at{b, j};
    rows.push_back({"carrier phase", 4, 1, quoted, wire + 1, K::F64,
        Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signals[w.j].signalValue); }>, at});
    rows.push_back({"range part (with base 136)", 4, 1, quoted + 8, wire + 9, K::F32,
        Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signals[w.j].offset1); }>, at});
    rows.push_back({"raw range part (with base 128)", 4, 1, quoted + 12, wire + 13, K::F32,
        Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signals[w.j].offset2); }>, at});
    rows.push_back({"signal flags", 4, 1, quoted + 16, wire + 17, K::U32,
        Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signals[w.j].trackingFlags); }>, at});
    // The tracking mode is the upper half of the signal flags.
    rows.push_back({"tracking mode", 4, 1, quoted + 18, wire + 19, K::U16, Meas<[](auto& r, Where w) {
        // Shifting down 16 bits picks the bytes at wire + 19 and wire + 20, the only bytes this
        // row overwrites; the low half of the flags stays patterned.
        return Read(static_cast<uint16_t>(r.channels[w.i].signals[w.j].trackingFlags >> 16));
    }>, at});
    rows.push_back({"carrier-to-noise density", 4, 1, quoted + 20, wire + 21, K::U16,
        Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signals[w.j].signalLevel); }>, at});
    // The type code goes first on the wire.
    rows.push_back({"signal code", 4, 1, quoted + 22, wire, K::U8,
        Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signals[w.j].signalType); }>, at});
    rows.push_back({"lock value", 4, 1, quoted + 24, wire + 23, K::U32,
        Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signals[w.j].counter); }>, at});
    rows.push_back({"mark", 4, 1, quoted + 28, wire + 27, K::U8,
        Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signals[w.j].byte28); }>, at});
    rows.push_back({"valid", 4, 1, quoted + 29, wire + 28, K::U8,
        Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signals[w.j].pageSendable); }>, at});
}

void AddMeasurementBlockRows(std::vector<Row>& rows)
{
    for (uint32_t block = 0; block < 2; ++block) {
        // The channel number is both the record's channel index and the base of the quoted block:
        // channel 43 is quoted at 144 + 8600 = 8744.
        const int b = kBlockChannel[block];
        const uint32_t q = 144 + 200 * b;
        const uint32_t s = kBlockStart[block];
        const Where at{b};
        rows.push_back({"satellite number", 4, 1, q, s, K::U8,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].satelliteNumber); }>, at});
        rows.push_back({"system", 4, 1, q + 1, s + 1, K::U8,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].system); }>, at});
        // 3 keeps the count the three signal records need.
        rows.push_back({"number of signal entries", 4, 1, q + 3, s + 16, K::U8,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signalRecordCount); }>, at, 3});
        // Each signal map entry travels as the slot byte of its code's pair.
        for (size_t k = 0; k < std::size(kMapCodes); ++k) {
            const int c = kMapCodes[k];
            // The readers index the map by code, so quoted offsets jump with c while the wire
            // keeps one pair per listed code; value 2 names a slot that exists, which a
            // distinctive value would not.
            rows.push_back({"entry index of signal code c", 4, 1, q + 4 + c, s + 4 + 2 * static_cast<uint32_t>(k),
                K::S8, Meas<[](auto& r, Where w) { return Read(r.channels[w.i].signalMap[w.j]); }>, {b, c}, 2});
        }
        for (int j = 0; j < 3; ++j)
            AddSignalEntryRows(rows, b, block, j);
        // The bases follow the three 31-byte records: s + 17 + 93 = s + 110.
        rows.push_back({"raw range base", 4, 1, q + 128, s + 110, K::F64,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].baseValue2); }>, at});
        rows.push_back({"other range base", 4, 1, q + 136, s + 118, K::F64,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].baseValue1); }>, at});
        rows.push_back({"range rate", 4, 1, q + 144, s + 126, K::F32,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].rateValue); }>, at});
        rows.push_back({"azimuth", 4, 1, q + 148, s + 130, K::F32,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].azimuth); }>, at});
        rows.push_back({"elevation", 4, 1, q + 152, s + 134, K::F32,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].elevation); }>, at});
        rows.push_back({"GLONASS frequency channel", 4, 1, q + 160, s + 140, K::S8,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].frequencyChannel); }>, at});
        // Each second-map byte travels as the value byte of its code's pair.
        for (size_t k = 0; k < std::size(kSecondMapCodes); ++k) {
            const int c = kSecondMapCodes[k];
            // The readers quote the second map by code from q + 165; on the wire it is code and
            // value pairs after its count at s + 143.
            rows.push_back({"attribute of signal code c", 4, 1, q + 165 + c, s + 145 + 2 * static_cast<uint32_t>(k),
                K::U8, Meas<[](auto& r, Where w) { return Read(r.channels[w.i].secondMap[w.j]); }>, {b, c}});
        }
        // These two bytes, s + 148 and s + 149, come just before the block's last byte at s + 150.
        rows.push_back({"satellite attribute", 4, 1, q + 191, s + 148, K::U8,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].pageSystemBits); }>, at});
        rows.push_back({"usable flag", 4, 1, q + 192, s + 149, K::U8,
            Meas<[](auto& r, Where w) { return Read(r.channels[w.i].pageSends); }>, at});
    }
}

void AddAlmanacRows(std::vector<Row>& rows)
{
    // Id 5, 79 bytes; the readers' aligned block puts the fields from the eccentricity on 6 bytes
    // past the wire, where the first float follows number and system directly.
    rows.push_back({"satellite number", 5, 0, 0, 0, K::U8, Alm<[](auto& r, Where) { return Read(r.satelliteNumber); }>});
    rows.push_back({"system", 5, 0, 1, 1, K::U8, Alm<[](auto& r, Where) { return Read(r.systemIndex); }>});
    rows.push_back({"eccentricity", 5, 0, 8, 2, K::F32, Alm<[](auto& r, Where) { return Read(r.kepler.eccentricity); }>});
    rows.push_back({"reference time", 5, 0, 12, 6, K::F32,
        Alm<[](auto& r, Where) { return Read(r.kepler.referenceTime); }>});
    rows.push_back({"inclination", 5, 0, 16, 10, K::F32, Alm<[](auto& r, Where) { return Read(r.kepler.inclination); }>});
    rows.push_back({"rate of right ascension", 5, 0, 20, 14, K::F32,
        Alm<[](auto& r, Where) { return Read(r.kepler.rateOfRightAscension); }>});
    rows.push_back({"square root of the semi-major axis", 5, 0, 24, 18, K::F32,
        Alm<[](auto& r, Where) { return Read(r.kepler.sqrtSemiMajorAxis); }>});
    // The readers swap these two names against their positions: by name, the ascending node comes
    // before the perigee on the wire.
    rows.push_back({"argument of perigee", 5, 0, 28, 26, K::F32,
        Alm<[](auto& r, Where) { return Read(r.kepler.argumentOfPerigee); }>});
    // By position the ascending node at wire 22 comes before the perigee at 26, while the readers
    // quote 32 and 28.
    rows.push_back({"longitude of the ascending node", 5, 0, 32, 22, K::F32,
        Alm<[](auto& r, Where) { return Read(r.kepler.rightAscension); }>});
    rows.push_back({"mean anomaly", 5, 0, 36, 30, K::F32, Alm<[](auto& r, Where) { return Read(r.kepler.meanAnomaly); }>});
    rows.push_back({"clock term af0", 5, 0, 40, 34, K::F32, Alm<[](auto& r, Where) { return Read(r.kepler.clockBias); }>});
    rows.push_back({"clock term af1", 5, 0, 44, 38, K::F32, Alm<[](auto& r, Where) { return Read(r.kepler.clockDrift); }>});
    // From validity the gap stays 6, but health is quoted 7 bytes past the wire: 84 against 77.
    rows.push_back({"validity", 5, 0, 72, 66, K::F32, Alm<[](auto& r, Where) { return Read(r.kepler.almanacTimeValue); }>});
    rows.push_back({"week", 5, 0, 76, 70, K::S16, Alm<[](auto& r, Where) { return Read(r.kepler.week); }>});
    rows.push_back({"health", 5, 0, 84, 77, K::U16, Alm<[](auto& r, Where) { return Read(r.kepler.health); }>});
}

void AddGpsEphemerisRows(std::vector<Row>& rows)
{
    // Byte 1 is the system index, which the readers call the system code.
    rows.push_back({"system code", 6, 0, 1, 1, K::U8, Nav<[](auto& r, Where) { return Read(r.systemIndex); }>});
    // Most GPS rows quote 6 bytes past the wire; the satellite number at 193 is the one 7 bytes
    // off.
    rows.push_back({"satellite number", 6, 0, 200, 193, K::U8,
        Nav<[](auto& r, Where) { return Read(r.gps.ephemerisSatellite); }>});
    // Also read as "byte 196": the low byte of this 16-bit issue.
    rows.push_back({"issue", 6, 0, 196, 190, K::U16, Nav<[](auto& r, Where) { return Read(r.gps.orbit.perSatelliteWord); }>});
    rows.push_back({"u16 at 40", 6, 0, 40, 34, K::U16, Nav<[](auto& r, Where) { return Read(r.gps.clockWord34); }>});
    rows.push_back({"u16 at 42", 6, 0, 42, 36, K::U16, Nav<[](auto& r, Where) { return Read(r.gps.clockWord36); }>});
    rows.push_back({"f32 at 8", 6, 0, 8, 2, K::F32, Nav<[](auto& r, Where) { return Read(r.gps.timeValue); }>});
    rows.push_back({"f32 at 12", 6, 0, 12, 6, K::F32, Nav<[](auto& r, Where) { return Read(r.gps.clockValue6); }>});
    rows.push_back({"f32 at 20", 6, 0, 20, 14, K::F32, Nav<[](auto& r, Where) { return Read(r.gps.clockTime14); }>});
    rows.push_back({"f32 at 24", 6, 0, 24, 18, K::F32, Nav<[](auto& r, Where) { return Read(r.gps.clockValue18); }>});
    rows.push_back({"f32 at 28", 6, 0, 28, 22, K::F32, Nav<[](auto& r, Where) { return Read(r.gps.clockValue22); }>});
    rows.push_back({"f32 at 32", 6, 0, 32, 26, K::F32, Nav<[](auto& r, Where) { return Read(r.gps.clockValue26); }>});
    // Quoted as f32: an untyped 4-byte value on the wire, kept as its bits.
    rows.push_back({"f32 at 36", 6, 0, 36, 30, K::U32, Nav<[](auto& r, Where) { return Read(r.gps.clockValue30); }>});
    // Singles 2 to 8 sit at 162, 166 and so on up to 186 on the wire.
    for (int k = 2; k < 9; ++k)
        rows.push_back({"orbit f32", 6, 0, 160u + 4 * k, 154u + 4 * k, K::F32,
            Nav<[](auto& r, Where at) { return Read(r.gps.orbit.singles[at.i]); }>, {k}});
    // Nine doubles fill 42 to 113, right after the four flag bytes at 38 to 41.
    for (int k = 0; k < 9; ++k)
        rows.push_back({"orbit f64", 6, 0, 48u + 8 * k, 42u + 8 * k, K::F64,
            Nav<[](auto& r, Where at) { return Read(r.gps.orbit.doubles[at.i]); }>, {k}});
    for (int k = 0; k < 4; ++k)
        rows.push_back({"flag bits", 6, 0, 44u + k, 38u + k, K::U8,
            Nav<[](auto& r, Where at) { return Read(r.gps.clockBytes38[at.i]); }>, {k}});
    rows.push_back({"flag bits", 6, 0, 198, 192, K::U8, Nav<[](auto& r, Where) { return Read(r.gps.orbit.byte); }>});
}

void AddOtherEphemerisRows(std::vector<Row>& rows)
{
    // Sub-id 1, 161 bytes; GLONASS rows also quote 6 bytes past the wire.
    rows.push_back({"GLONASS slot number", 6, 1, 151, 145, K::U8, Nav<[](auto& r, Where) { return Read(r.glonass.slotNumber); }>});
    rows.push_back({"GLONASS issue", 6, 1, 158, 152, K::U8, Nav<[](auto& r, Where) { return Read(r.glonass.bytes148[4]); }>});
    for (int k = 0; k < 14; ++k)
        rows.push_back({"GLONASS f64", 6, 1, 8u + 8 * k, 2u + 8 * k, K::F64,
            Nav<[](auto& r, Where at) { return Read(r.glonass.values2[at.i]); }>, {k}});
    for (int k = 0; k < 4; ++k)
        rows.push_back({"GLONASS u32", 6, 1, 120u + 4 * k, 114u + 4 * k, K::U32,
            Nav<[](auto& r, Where at) { return Read(r.glonass.values114[at.i]); }>, {k}});
    rows.push_back({"GLONASS u16 at 140", 6, 1, 140, 134, K::U16, Nav<[](auto& r, Where) { return Read(r.glonass.words134[0]); }>});
    // words134 holds 16-bit words, so index 3 sits at 134 + 6 = 140.
    rows.push_back({"GLONASS u16 at 146", 6, 1, 146, 140, K::U16, Nav<[](auto& r, Where) { return Read(r.glonass.words134[3]); }>});
    rows.push_back({"GLONASS byte 148", 6, 1, 148, 142, K::U8, Nav<[](auto& r, Where) { return Read(r.glonass.byte142); }>});
    rows.push_back({"GLONASS byte 149", 6, 1, 149, 143, K::U8, Nav<[](auto& r, Where) { return Read(r.glonass.byte143); }>});
    // Quoted as bytes; on the wire a signed byte and the low byte of a signed 16-bit value.
    rows.push_back({"GLONASS byte 150", 6, 1, 150, 144, K::S8, Nav<[](auto& r, Where) { return Read(r.glonass.byte144); }>});
    rows.push_back({"GLONASS byte 152", 6, 1, 152, 146, K::S16, Nav<[](auto& r, Where) { return Read(r.glonass.value146); }>});
    // bytes148 index k sits at 148 + k; index 4 is the issue row above, and index 12 reaches 160,
    // the last payload byte.
    for (int k : {0, 1, 2, 3, 8, 9, 10, 11, 12})
        rows.push_back({"GLONASS bytes 154 to 157 and 162 to 166", 6, 1, 154u + k, 148u + k, K::U8,
            Nav<[](auto& r, Where at) { return Read(r.glonass.bytes148[at.i]); }>, {k}});

    // Sub-id 2, 98 bytes; the 6-byte shift holds here too, except for the satellite number at 0.
    rows.push_back({"SBAS satellite number", 6, 2, 0, 0, K::U8, Nav<[](auto& r, Where) { return Read(r.satelliteNumber); }>});
    rows.push_back({"SBAS issue", 6, 2, 102, 96, K::U8, Nav<[](auto& r, Where) { return Read(r.sbas.byte96); }>});
    rows.push_back({"SBAS u32 at 96", 6, 2, 96, 90, K::U32, Nav<[](auto& r, Where) { return Read(r.sbas.value90); }>});
    // Quoted signed; the byte travels unsigned.
    rows.push_back({"SBAS s8 at 103", 6, 2, 103, 97, K::U8, Nav<[](auto& r, Where) { return Read(r.sbas.byte97); }>});

    // Sub-id 3, 229 bytes; the Galileo gap is 6 here, 8 at the issue and 11 for the last two rows.
    rows.push_back({"Galileo satellite number", 6, 3, 8, 2, K::U8,
        Nav<[](auto& r, Where) { return Read(r.galileo.satelliteNumber); }>});
    rows.push_back({"Galileo issue", 6, 3, 164, 156, K::U16,
        Nav<[](auto& r, Where) { return Read(r.galileo.orbit.perSatelliteWord); }>});
    rows.push_back({"Galileo f32 at 136", 6, 3, 136, 128, K::F32,
        Nav<[](auto& r, Where) { return Read(r.galileo.orbit.singles[2]); }>});
    // The pair at 159 carries its value from 161, two bytes in.
    rows.push_back({"Galileo u32 at 172", 6, 3, 172, 161, K::U32, Nav<[](auto& r, Where) { return Read(r.galileo.pair159.value); }>});
    rows.push_back({"Galileo byte 181", 6, 3, 181, 170, K::U8, Nav<[](auto& r, Where) { return Read(r.galileo.bytes170[0]); }>});
}

void AddUtcAndIonoRows(std::vector<Row>& rows)
{
    // Quoted as f64 and f32; untyped 8- and 4-byte values on the wire, kept as they came.
    rows.push_back({"f64 at 0", 7, 0, 0, 0, K::Raw64, Utc<[](auto& r, Where) { return Read(r.bytes0); }>});
    // Id 7, 27 bytes, with the same offsets on both sides; byte26 is the last byte.
    rows.push_back({"f32 at 8", 7, 0, 8, 8, K::U32, Utc<[](auto& r, Where) { return Read(r.value8); }>});
    rows.push_back({"f32 at 12", 7, 0, 12, 12, K::F32, Utc<[](auto& r, Where) { return Read(r.referenceTime); }>});
    rows.push_back({"current leap seconds", 7, 0, 16, 16, K::S16, Utc<[](auto& r, Where) { return Read(r.leapSeconds); }>});
    // Quoted unsigned; the weeks and the day travel signed.
    rows.push_back({"week of the UTC parameters", 7, 0, 18, 18, K::S16, Utc<[](auto& r, Where) { return Read(r.referenceWeek); }>});
    rows.push_back({"week of the leap-second change", 7, 0, 20, 20, K::S16,
        Utc<[](auto& r, Where) { return Read(r.leapChangeWeek); }>});
    rows.push_back({"day of the leap-second change", 7, 0, 22, 22, K::S16,
        Utc<[](auto& r, Where) { return Read(r.leapChangeDay); }>});
    rows.push_back({"future leap seconds", 7, 0, 24, 24, K::S16,
        Utc<[](auto& r, Where) { return Read(r.leapSecondsAfterChange); }>});
    rows.push_back({"valid", 7, 0, 26, 26, K::U8, Utc<[](auto& r, Where) { return Read(r.byte26); }>});

    // Quoted as f32; untyped 4-byte values on the wire, carried as their bits.
    for (int k = 0; k < 8; ++k)
        rows.push_back({"ionosphere coefficient", 8, 0, 4u * k, 4u * k, K::U32,
            Iono<[](auto& r, Where at) { return Read(r.coefficients[at.i]); }>, {k}});
}

void AddStatusRows(std::vector<Row>& rows)
{
    // Id 14, 26 bytes: the readers quote lists of 44 numbers then 44 systems against wire pairs
    // from 4, and every DOP 82 bytes past the wire.
    rows.push_back({"fix mode code", 14, 0, 0, 0, K::U8, SVSel<[](auto& r, Where) { return Read(r.status); }>});
    // 3 keeps the count at the three pairs the base payload holds.
    rows.push_back({"number of satellites", 14, 0, 3, 3, K::U8, SVSel<[](auto& r, Where) { return Read(r.count); }>, {}, 3});
    // The two lists travel as one pair per satellite.
    for (int i : {0, 2}) {
        // Pair i starts at 4 + 2i: satellite 2 has its number at 8 and its system at 9.
        rows.push_back({"satellite number", 14, 0, 4u + i, 4u + 2 * i, K::U8,
            SVSel<[](auto& r, Where at) { return Read(r.satelliteNumbers[at.i]); }>, {i}});
        rows.push_back({"system code", 14, 0, 48u + i, 5u + 2 * i, K::U8,
            SVSel<[](auto& r, Where at) { return Read(r.satelliteSystems[at.i]); }>, {i}});
    }
    rows.push_back({"PDOP", 14, 0, 92, 10, K::F32, SVSel<[](auto& r, Where) { return Read(r.pdop); }>});
    rows.push_back({"DOP 2", 14, 0, 96, 14, K::F32, SVSel<[](auto& r, Where) { return Read(r.dilution2); }>});
    rows.push_back({"DOP 3", 14, 0, 100, 18, K::F32, SVSel<[](auto& r, Where) { return Read(r.dilution3); }>});
    rows.push_back({"DOP 4", 14, 0, 104, 22, K::F32, SVSel<[](auto& r, Where) { return Read(r.dilution4); }>});

    // Id 15, 15 bytes; from offset 8 on the wire runs two bytes behind, so byte4 is the last byte,
    // 14.
    rows.push_back({"byte 0", 15, 0, 0, 0, K::U8, Health<[](auto& r, Where) { return Read(r.bytes[0]); }>});
    rows.push_back({"byte 2", 15, 0, 2, 2, K::U8, Health<[](auto& r, Where) { return Read(r.bytes[2]); }>});
    rows.push_back({"byte 3", 15, 0, 3, 3, K::U8, Health<[](auto& r, Where) { return Read(r.bytes[3]); }>});
    rows.push_back({"u16 at 4", 15, 0, 4, 4, K::U16, Health<[](auto& r, Where) { return Read(r.word); }>});
    rows.push_back({"u32 at 8", 15, 0, 8, 6, K::U32, Health<[](auto& r, Where) { return Read(r.value1); }>});
    // Quoted as a signed 16-bit value and a signed byte: a u32 and a u8 on the wire.
    rows.push_back({"s16 at 12", 15, 0, 12, 10, K::U32, Health<[](auto& r, Where) { return Read(r.value2); }>});
    rows.push_back({"s8 at 16", 15, 0, 16, 14, K::U8, Health<[](auto& r, Where) { return Read(r.byte4); }>});

    // Id 20, 15 bytes; the readers' bytes 16 to 18 are the wire's last three, 12 to 14.
    rows.push_back({"u16 at 2", 20, 0, 2, 2, K::U16, LastCorr<[](auto& r, Where) { return Read(r.channel); }>});
    rows.push_back({"byte 16", 20, 0, 16, 12, K::U8, LastCorr<[](auto& r, Where) { return Read(r.type); }>});
    rows.push_back({"byte 17", 20, 0, 17, 13, K::U8, LastCorr<[](auto& r, Where) { return Read(r.subtype); }>});
    rows.push_back({"byte 18", 20, 0, 18, 14, K::U8, LastCorr<[](auto& r, Where) { return Read(r.flag); }>});

    // Id 21, 25 bytes, with the same offsets on both sides.
    rows.push_back({"word at 0", 21, 0, 0, 0, K::U32, ExtCorr<[](auto& r, Where) { return Read(r.byteCount); }>});
    rows.push_back({"word at 4", 21, 0, 4, 4, K::U32, ExtCorr<[](auto& r, Where) { return Read(r.duration); }>});
    rows.push_back({"word at 8", 21, 0, 8, 8, K::U32, ExtCorr<[](auto& r, Where) { return Read(r.correctionCount); }>});
    rows.push_back({"word at 12", 21, 0, 12, 12, K::U32, ExtCorr<[](auto& r, Where) { return Read(r.carrierCount); }>});
    rows.push_back({"word at 16", 21, 0, 16, 16, K::U32, ExtCorr<[](auto& r, Where) { return Read(r.codeCount); }>});
    rows.push_back({"u16 at 20", 21, 0, 20, 20, K::U16, ExtCorr<[](auto& r, Where) { return Read(r.reference); }>});
    rows.push_back({"u16 at 22", 21, 0, 22, 22, K::U16, ExtCorr<[](auto& r, Where) { return Read(r.custom); }>});
    rows.push_back({"byte 24", 21, 0, 24, 24, K::U8, ExtCorr<[](auto& r, Where) { return Read(r.type); }>});

    // Id 24 has two forms: sub-id 1 is 12 bytes with the time first, sub-id 0 is 4 bytes holding
    // only the pressure at 0.
    rows.push_back({"time", 24, 1, 0, 0, K::U32, Baro<[](auto& r, Where) { return Read(r.timeOfWeek); }>});
    rows.push_back({"pressure", 24, 1, 4, 4, K::F32, Baro<[](auto& r, Where) { return Read(r.pressure); }>});
    rows.push_back({"pressure", 24, 0, 4, 0, K::F32, Baro<[](auto& r, Where) { return Read(r.pressure); }>});

    // Id 28, 2 bytes.
    rows.push_back({"byte 0", 28, 0, 0, 0, K::U8, RFPower<[](auto& r, Where) { return Read(r.rfByte); }>});
    rows.push_back({"byte 1", 28, 0, 1, 1, K::U8, RFPower<[](auto& r, Where) { return Read(r.secondBandEnable); }>});
}

void AddPlatformRows(std::vector<Row>& rows)
{
    // Quoted as 16 bits with the platform version in its upper bits; one byte on the wire.
    rows.push_back({"platform number", 18, 0, 0, 0, K::U8, Plat<[](auto& r, Where) { return Read(r.platformNumber); }>});
    // Id 18 is the 31-byte platform payload; after the one-byte platform number the wire runs one
    // byte behind the quoted offsets.
    rows.push_back({"version number", 18, 0, 2, 1, K::U16, Plat<[](auto& r, Where) { return Read(r.engineVersion); }>});
    rows.push_back({"firmware build", 18, 0, 4, 3, K::U32, Plat<[](auto& r, Where) { return Read(r.firmwareVersion); }>});
    // The version bytes lie inside the firmware word at 3 to 6: byte 5 is bits 16 to 23 and byte 6
    // bits 24 to 31, so 0x0402000A has minor 2 and major 4.
    rows.push_back({"minor version", 18, 0, 6, 5, K::U8,
        Plat<[](auto& r, Where) { return Read(static_cast<uint8_t>(r.firmwareVersion >> 16)); }>});
    rows.push_back({"major version", 18, 0, 7, 6, K::U8,
        Plat<[](auto& r, Where) { return Read(static_cast<uint8_t>(r.firmwareVersion >> 24)); }>});
    rows.push_back({"year", 18, 0, 8, 7, K::U16, Plat<[](auto& r, Where) { return Read(r.buildYear); }>});
    rows.push_back({"month", 18, 0, 10, 9, K::U8, Plat<[](auto& r, Where) { return Read(r.buildMonth); }>});
    rows.push_back({"day", 18, 0, 11, 10, K::U8, Plat<[](auto& r, Where) { return Read(r.buildDay); }>});
    rows.push_back({"seconds of that day", 18, 0, 12, 11, K::U32, Plat<[](auto& r, Where) { return Read(r.buildTimeOfDay); }>});
}

void AddConfigRows(std::vector<Row>& rows)
{
    // t is 73, the first byte after the setting table; the table's size moves every later field.
    constexpr uint32_t t = kConfigAfterTable;
    // Id 19 sub-id 1, 152 bytes.
    rows.push_back({"reason", 19, 1, 0, 0, K::U32, Cfg<[](auto& r, Where) { return Read(r.reason); }>});
    rows.push_back({"angle", 19, 1, 16, t + 26, K::F32, Cfg<[](auto& r, Where) { return Read(r.elevationMask); }>});
    // Quoted as 32-bit values; single floats on the wire.
    rows.push_back({"32-bit value at 24", 19, 1, 24, t + 34, K::F32, Cfg<[](auto& r, Where) { return Read(r.signalMask); }>});
    rows.push_back({"32-bit value at 28", 19, 1, 28, t + 38, K::F32, Cfg<[](auto& r, Where) { return Read(r.pdopMask); }>});
    rows.push_back({"32-bit value at 32", 19, 1, 32, t + 42, K::F32, Cfg<[](auto& r, Where) { return Read(r.floatSetting4); }>});
    // Byte takes the quoted offset as its template argument; `template` is needed because r's type
    // depends on the lambda's auto parameter.
    rows.push_back({"position mode", 19, 1, 60, 4, K::U8, Cfg<[](auto& r, Where) { return Read(r.template Byte<60>()); }>});
    rows.push_back({"byte 62", 19, 1, 62, 6, K::U8, Cfg<[](auto& r, Where) { return Read(r.template Byte<62>()); }>});
    rows.push_back({"byte 65", 19, 1, 65, 9, K::U8, Cfg<[](auto& r, Where) { return Read(r.template Byte<65>()); }>});
    rows.push_back({"byte 92", 19, 1, 92, t + 21, K::U8, Cfg<[](auto& r, Where) { return Read(r.template Byte<92>()); }>});
    rows.push_back({"byte 317", 19, 1, 317, t + 22, K::U8, Cfg<[](auto& r, Where) { return Read(r.template Byte<317>()); }>});
    // The enable bytes are setting table cells; each travels as the value byte of its entry.
    for (int k = 0; k < static_cast<int>(std::size(kEnableBytes)); ++k) {
        // The readers' byte less 100, matching the row and column bytes the base payload wrote for
        // entry k.
        const int cell = kEnableBytes[k] - 100;
        // Value byte of entry k at 42 + 3k; the accessor splits the cell into row and column by
        // the record's table width.
        rows.push_back({"enable byte", 19, 1, kEnableBytes[k], 42u + 3 * k, K::U8, Cfg<[](auto& r, Where at) {
            return Read(r.settingTable[at.i / ConfigRecord::kTableColumns][at.i % ConfigRecord::kTableColumns]);
        }>, {cell}});
    }
    // Quoted unsigned; correction-age limit 0 travels signed.
    rows.push_back({"u16 at 288", 19, 1, 288, t + 17, K::S16, Cfg<[](auto& r, Where) { return Read(r.correctionAgeLimits[0]); }>});

    // Id 22, 50 bytes; from the readers' byte 10 on the wire runs two bytes behind.
    rows.push_back({"reason", 22, 0, 0, 0, K::U32, DGPSCfg<[](auto& r, Where) { return Read(r.reason); }>});
    rows.push_back({"s16 at 4", 22, 0, 4, 4, K::S16, DGPSCfg<[](auto& r, Where) { return Read(r.stationId); }>});
    rows.push_back({"byte 6", 22, 0, 6, 6, K::U8, DGPSCfg<[](auto& r, Where) { return Read(r.source); }>});
    rows.push_back({"byte 10", 22, 0, 10, 8, K::U8, DGPSCfg<[](auto& r, Where) { return Read(r.byte10); }>});
    // 39 SBAS entries from 9 to 47, one for each PRN from 120 to 158.
    rows.push_back({"SBAS PRN 120", 22, 0, 11, 9, K::U8, DGPSCfg<[](auto& r, Where) { return Read(r.sbasSatellites[0]); }>});
    rows.push_back({"SBAS PRN 158", 22, 0, 49, 47, K::U8, DGPSCfg<[](auto& r, Where) { return Read(r.sbasSatellites[38]); }>});

    // Id 23, 6 bytes.
    rows.push_back({"reason", 23, 0, 0, 0, K::U32, Feature<[](auto& r, Where) { return Read(r.reason); }>});
    rows.push_back({"EGPS switch", 23, 0, 4, 4, K::U8, Feature<[](auto& r, Where) { return Read(r.egpsSwitch); }>});
    rows.push_back({"barometer switch", 23, 0, 5, 5, K::U8, Feature<[](auto& r, Where) { return Read(r.barometerSwitch); }>});

    // The readers' "system code" here is the system index.
    rows.push_back({"system code", 26, 0, 0, 0, K::U8, SVMask<[](auto& r, Where) { return Read(r.system); }>});
    // 39 keeps the count at the mask bytes the 41-byte base holds.
    rows.push_back({"mask byte count", 26, 0, 1, 1, K::U8, SVMask<[](auto& r, Where) { return Read(r.count); }>, {}, 39});
    rows.push_back({"first mask byte", 26, 0, 2, 2, K::U8, SVMask<[](auto& r, Where) { return Read(r.masks[0]); }>});
    rows.push_back({"last mask byte", 26, 0, 40, 40, K::U8, SVMask<[](auto& r, Where) { return Read(r.masks[38]); }>});

    // Id 38, 9 bytes.
    rows.push_back({"reason", 38, 0, 0, 0, K::U32, Antenna<[](auto& r, Where) { return Read(r.reason); }>});
    // Quoted as a signed 16-bit value: the antenna value is 32 bits on the wire.
    rows.push_back({"s16 at 4", 38, 0, 4, 4, K::S32, Antenna<[](auto& r, Where) { return Read(r.antennaValue); }>});
}

// Collects all rows in a fixed order; the test checks each row on its own.
std::vector<Row> QuotedFields()
{
    std::vector<Row> rows;
    AddFixRows(rows);
    AddMeasurementHeadRows(rows);
    AddMeasurementBlockRows(rows);
    AddAlmanacRows(rows);
    AddGpsEphemerisRows(rows);
    AddOtherEphemerisRows(rows);
    AddUtcAndIonoRows(rows);
    AddStatusRows(rows);
    AddPlatformRows(rows);
    AddConfigRows(rows);
    return rows;
}

TEST(QuotedOffsets, EachQuotedFieldTravelsAtItsWireOffsetUnderItsName)
{
    // Each row gets a fresh base payload and packet, so no row sees another's writes.
    for (const Row& row : QuotedFields()) {
        SCOPED_TRACE(testing::Message() << row.id << "/" << row.subId << " \"" << row.name << "\" quoted at "
                                        << row.quotedOffset << ", wire offset " << row.wireOffset);
        // A row's own value wins over the distinctive one where a count or slot must stay valid.
        const uint64_t value = row.value.value_or(Distinctive(row.kind));
        const int width = Width(row.kind);
        Bytes payload = BasePayload(row.id, row.subId);
        // Stops before writing past the end, for instance on an unknown id's empty payload.
        ASSERT_LE(row.wireOffset + width, payload.size());
        // Writes the value little-endian, the byte order the decoder reads.
        for (int i = 0; i < width; ++i)
            payload[row.wireOffset + i] = static_cast<uint8_t>(value >> (8 * i));

        // Created from the id by the module packet table, then parsed under the row's sub-id.
        auto packet = CreateModulePacket(row.id);
        ASSERT_TRUE(ParsePayload(*packet, row.subId, payload));
        void* record = nullptr;
        // GetPayload hands back the decoded record untyped; the row's accessor casts it back.
        ASSERT_TRUE(packet->GetPayload(&record));
        const FieldValue field = row.field(record, row.at);
        // A kind mismatch means the record field's type has the wrong width or signedness for the
        // wire.
        EXPECT_EQ(field.kind, row.kind);
        EXPECT_EQ(field.bits, value);

        const Encoded encoded = EncodePacket(*packet);
        ASSERT_TRUE(encoded.ok);
        // The encoder must reproduce the full length, so counts and lists come back the same size.
        ASSERT_EQ(encoded.payload.size(), payload.size());
        // Only the row's own bytes are compared with what was written.
        EXPECT_EQ(Bytes(encoded.payload.begin() + row.wireOffset, encoded.payload.begin() + row.wireOffset + width),
            Bytes(payload.begin() + row.wireOffset, payload.begin() + row.wireOffset + width));
    }
}

} // namespace
