// The body writers and readers of the record table, each a walk of its field structure
// (DatFieldsFirst.h, DatFieldsSecond.h), and the body sizes those walks give.
#include "Host/OLIXSvc/recording/DatRecord.h"

// Each name/member pair expands to a writer and a reader that run the same walk over that member
// of the union, so a body's layout lives only in its walk.
#define OLIX_DAT_DEFINE_BODY(name, member)                                                                   \
    bool CDatRecord::Write_##name(DatFieldUnion& fields, CByteWriter& out)                                   \
    {                                                                                                         \
        CDatFieldWriter io(out);                                                                              \
        return WalkRecord##name(io, fields.member);                                                          \
    }                                                                                                         \
    bool CDatRecord::Read_##name(DatFieldUnion& fields, CByteReader& in)                                     \
    {                                                                                                         \
        CDatFieldReader io(in);                                                                               \
        return WalkRecord##name(io, fields.member);                                                          \
    }
OLIX_DAT_BODIES(OLIX_DAT_DEFINE_BODY)
#undef OLIX_DAT_DEFINE_BODY

bool CDatRecord::Write_34(DatFieldUnion& fields, CByteWriter& out)
{
    // Type 34 gets a writer only; a version other than 1 or 2 writes just the version byte and
    // still succeeds.
    CDatFieldWriter io(out);
    return WalkRecord34(io, fields.r34);
}

bool CDatRecord::Write_98(DatFieldUnion& fields, CByteWriter& out)
{
    DatRecord98& r = fields.r98;
    // A record 98 with value1, value2 or dataLength zero is refused before any byte is written.
    if (r.value1 == 0 || r.value2 == 0 || r.dataLength == 0)
        return false;
    CDatFieldWriter io(out);
    return WalkRecord98(io, r);
}

// On reading, dataLength comes from the bytes left after the 7-byte header, not from the body.
bool CDatRecord::Read_98(DatFieldUnion& fields, CByteReader& in)
{
    CDatFieldReader io(in);
    return WalkRecord98(io, fields.r98);
}

namespace {

// A zero structure with some fields set.
template <class Fields, class Set>
constexpr Fields Make(Set set)
{
    // Value-initialised, so every field the lambda leaves alone is zero; all of it runs at compile
    // time for the static_asserts.
    Fields fields{};
    set(fields);
    return fields;
}
template <size_t N>
constexpr void CopyText(char (&text)[N], const char* source)
{
    // Copies at most N - 1 characters; the last element stays zero from the zeroed structure.
    for (size_t i = 0; source[i] != 0 && i + 1 < N; ++i)
        text[i] = source[i];
}

// Walks as the writer runs them, for the sizes below.
#define OLIX_DAT_SIZE_OF(name)                                                                               \
    [](auto fields) { return DatBodySize(fields, [](auto& io, auto& f) { return WalkRecord##name(io, f); }); }

// Four int16 (8), eight doubles (64) and six bytes: 78.
static_assert(OLIX_DAT_SIZE_OF(0)(DatRecord0{}) == 78);
static_assert(OLIX_DAT_SIZE_OF(5_0)(DatRecord5_0{}) == 94);
static_assert(OLIX_DAT_SIZE_OF(5_1)(DatRecord5_1{}) == 35);
// Tail flag 0 stops at 35 bytes (a 2, b 5, c 1, d 8, week 2, e 8, mask 1, f 1, g 6, flag 1); a set
// flag adds h 1, j 4, k 8, l 12, m 1 = 26, giving 61.
static_assert(OLIX_DAT_SIZE_OF(5_1)(Make<DatRecord5_1>([](auto& r) { r.tailFlag = 1; })) == 61);
// 60 with tailFlag 0 shows the writer keeps the tail that a reader skips.
static_assert(OLIX_DAT_SIZE_OF(5_2)(DatRecord5_2{}) == 60);
static_assert(OLIX_DAT_SIZE_OF(5_3)(DatRecord5_3{}) == 106);
static_assert(OLIX_DAT_SIZE_OF(5_4)(DatRecord5_4{}) == 22);
static_assert(OLIX_DAT_SIZE_OF(5_5)(DatRecord5_5{}) == 28);
static_assert(OLIX_DAT_SIZE_OF(5_6)(DatRecord5_6{}) == 20);
static_assert(OLIX_DAT_SIZE_OF(5_7)(Make<DatRecord5_7>([](auto& r) { r.count = 3; })) == 12 + 2 * 3);
static_assert(OLIX_DAT_SIZE_OF(11)(Make<DatRecord11>([](auto& r) { r.count = 12; })) == 78 + 2 * 12);
static_assert(OLIX_DAT_SIZE_OF(12)(DatRecord12{}) == 64);
static_assert(OLIX_DAT_SIZE_OF(15)(DatRecord15{}) == 120);
// 8 + 8 + 1 header bytes, 48 per entry, and the 24-byte second-frequency block only for entry 1.
static_assert(OLIX_DAT_SIZE_OF(17)([] {
    DatRecord17 r{};
    r.count = 3;
    r.entries[1].observationFlags = DatRecord17::kSecondFrequency;
    return r;
}()) == 17 + 48 * 3 + 24);
static_assert(OLIX_DAT_SIZE_OF(19_0)(DatRecord19_0{}) == 10);
static_assert(OLIX_DAT_SIZE_OF(19_1)(DatRecord19_1{}) == 10);
// Of the text types, 19/3 writes no zero (2 + 3), 19/8 neither (3 + 3), while 20/1 adds one (8 + 3
// + 1).
static_assert(OLIX_DAT_SIZE_OF(19_3)(Make<DatRecord19_3>([](auto& r) { CopyText(r.text, "abc"); })) == 5);
static_assert(OLIX_DAT_SIZE_OF(19_7)(DatRecord19_7{}) == 11);
static_assert(OLIX_DAT_SIZE_OF(19_8)(Make<DatRecord19_8>([](auto& r) { CopyText(r.text, "abc"); })) == 6);
static_assert(OLIX_DAT_SIZE_OF(20_0)(DatRecord20_0{}) == 20);
static_assert(OLIX_DAT_SIZE_OF(20_1)(Make<DatRecord20_1>([](auto& r) { CopyText(r.text, "abc"); })) == 12);
static_assert(OLIX_DAT_SIZE_OF(21)(DatRecord21{}) == 186);
static_assert(OLIX_DAT_SIZE_OF(25)(DatRecord25{}) == 35);
static_assert(OLIX_DAT_SIZE_OF(26_0)(Make<DatRecord26_0>([](auto& r) { r.count = 4; })) == 13 + 4);
static_assert(OLIX_DAT_SIZE_OF(26_1)(Make<DatRecord26_1>([](auto& r) { r.count = 4; })) == 14 + 4);
// An empty 27 is the 17-byte fixed part: length, week 2, time 8, clock 4, satellite count and
// flags.
static_assert(OLIX_DAT_SIZE_OF(27)(DatRecord27{}) == 17);
static_assert(OLIX_DAT_SIZE_OF(27)([] {
    DatRecord27 r{};
    r.flags = DatRecord27::kSecondClock | DatRecord27::kFixByte | DatRecord27::kClockBlock;
    r.clockCount = 2;
    r.satelliteCount = 1;
    r.satellites[0].signalCount = 2;
    r.satellites[0].signals[1].flags = DatRecord27::kExtension;
    return r;
}()) == 22 + (3 + 9 * 2) + 10 + 27 + 28);
static_assert(OLIX_DAT_SIZE_OF(28)(Make<DatRecord28>([](auto& r) { r.version = 2; })) == 135);
static_assert(OLIX_DAT_SIZE_OF(28)(Make<DatRecord28>([](auto& r) { r.version = 4; })) == 184);
// Fix type 2 has no precise block; 109 ends with the list-length byte.
static_assert(OLIX_DAT_SIZE_OF(29)(Make<DatRecord29>([](auto& r) { r.fixType = 2; })) == 109);
// Then the precise block of 7 bytes plus 2, 12 and 4 for flag bits 0 to 2, corrections 10, and 3
// bytes per satellite.
static_assert(OLIX_DAT_SIZE_OF(29)(Make<DatRecord29>([](auto& r) {
    r.satelliteCount = 2;
    r.flags = DatRecord29::kCorrections;
    r.fixType = 3;
    r.preciseFlags = 7;
})) == 109 + 7 + 2 + 12 + 4 + 10 + 3 * 2);
static_assert(OLIX_DAT_SIZE_OF(30)(DatRecord30{}) == 23);
static_assert(OLIX_DAT_SIZE_OF(34)(Make<DatRecord34>([](auto& r) { r.version = 2; r.count = 1; })) == 29);
static_assert(OLIX_DAT_SIZE_OF(34)(Make<DatRecord34>([](auto& r) { r.version = 1; r.count = 2; })) == 28);
static_assert(OLIX_DAT_SIZE_OF(40)(Make<DatRecord40>([](auto& r) { r.count = 2; })) == 7 + 9 * 2);
// 7 header bytes plus 3 data bytes; dataLength itself is not in the body.
static_assert(OLIX_DAT_SIZE_OF(98)(Make<DatRecord98>([](auto& r) { r.dataLength = 3; })) == 10);
static_assert(OLIX_DAT_SIZE_OF(101)(DatRecord101{}) == 42);
// 17 header bytes plus two entries of 2 + 32.
static_assert(OLIX_DAT_SIZE_OF(102)(Make<DatRecord102>([](auto& r) { r.count = 2; })) == 85);
#undef OLIX_DAT_SIZE_OF

} // namespace
