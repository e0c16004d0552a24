/*
 * Builds golden test records for the ".dat" encoder. Each record pairs a lambda that sets fields
 * in a DatFieldUnion with a table of little-endian byte patches describing the body those fields
 * should produce. MakeRecords assembles the list once behind GoldenRecords. Expected lays each
 * patch table over a zero body behind a frame header, while Fill pushes the same values through
 * CDatRecord, so a test can compare the two. EncodeGoldenFile serializes every record back to back
 * and notes where each starts; SaveFile writes that buffer to disk, and RunCommand captures the
 * output and exit status of a command run against it.
 */
#include "DatGoldenRecords.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>

namespace dattest {

namespace {

// Emits the low width bytes of value, least significant first; bits above width * 8 are dropped.
// For 0xFFFE and width 2 the result is {0xFE, 0xFF}.
std::vector<uint8_t> LittleEndian(uint64_t value, int width)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
}

// The first N - 1 bytes of the field: the text's characters that fit, then zeros (the last byte is
// left as it is).
template <size_t N>
void SetText(char (&text)[N], const char* source)
{
    // strlen needs a NUL-terminated source. For "hello" into a char[4] field, length = min(5, 3) =
    // 3, so "hel" is copied and the memset writes 4 - 1 - 3 = 0 bytes.
    const size_t length = std::min(std::strlen(source), N - 1);
    std::memcpy(text, source, length);
    std::memset(text + length, 0, N - 1 - length);
}

std::vector<GoldenRecord> MakeRecords()
{
    std::vector<GoldenRecord> records;
    // Records are kept in the order they are added, which is also the order EncodeGoldenFile
    // writes them and reports their start offsets.
    auto add = [&](std::string name, uint8_t type, uint8_t subtype, uint32_t bodySize,
                   std::function<void(DatFieldUnion&)> fill, std::vector<Patch> body) {
        records.push_back({std::move(name), type, subtype, bodySize, std::move(fill), std::move(body)});
    };

    // Negative values appear in the table as their two's-complement bytes, so a = -2 in a 16-bit
    // field is U16 0xFFFE. The fill sets single array elements, e[7] at body offset 64 and f[5] at
    // 77, and every byte no patch names is expected to stay zero.
    add("0", 0, 3, 78, [](DatFieldUnion& f) { f.r0.a = -2; f.r0.e[7] = 2.5; f.r0.f[5] = 9; },
        {U16(0, 0xFFFE), F64(64, 2.5), U8(77, 9)});
    add("5/0", 5, 0, 94,
        [](DatFieldUnion& f) {
            f.r5_0.a = 1;
            // SetText zero-fills the char field past the text, so the table lists only the text's
            // own bytes and the zero body supplies the rest.
            SetText(f.r5_0.b, "ab");
            f.r5_0.c = 3;
            f.r5_0.d[3] = 1.25;
            f.r5_0.e[2] = 7;
            SetText(f.r5_0.f, "xyz");
        },
        {U16(0, 1), Text(2, "ab"), U8(7, 3), F64(32, 1.25), U8(42, 7), Text(43, "xyz")});
    add("5/1", 5, 1, 61,
        [](DatFieldUnion& f) {
            auto& r = f.r5_1;
            SetText(r.b, "0001");
            r.c = 1;
            r.gpsWeek = 2345;
            r.maskAngle = 10;
            r.f = 4;
            r.tailFlag = 1;
            SetText(r.j, "001");
            r.k = 0.5;
            r.l[2] = 7;
            r.m = 5;
        },
        {Text(2, "0001"), U8(7, 1), U16(16, 2345), U8(26, 10), U8(27, 4), U8(34, 1), Text(36, "001"), F64(40, 0.5),
            U32(56, 7), U8(60, 5)});
    add("5/2", 5, 2, 60,
        [](DatFieldUnion& f) {
            auto& r = f.r5_2;
            r.moduleVersion = 3;
            r.moduleBuild = 1234;
            r.firmwareMonth = 11;
            r.firmwareDay = 30;
            r.firmwareYear = 2026;
            SetText(r.b, "00000");
            SetText(r.c, "00001");
            r.productCode = 0x42;
            r.d = 0x2B;
            r.e = 1;
            r.m = 6;
        },
        {U16(2, 3), U16(4, 1234), U16(6, 11), U16(8, 30), U16(10, 2026), Text(12, "00000"), Text(24, "00001"),
            U8(36, 0x42), U8(37, 0x2B), U8(38, 1), U8(59, 6)});
    // The U32 at offset 102 fills the last four bytes of the 106-byte body, so the record's tail
    // is checked right up to its end.
    add("5/3", 5, 3, 106, [](DatFieldUnion& f) { f.r5_3.a = 1; f.r5_3.b[11] = -1.5; f.r5_3.d = 0xDEADBEEF; },
        {U16(0, 1), F64(90, -1.5), U32(102, 0xDEADBEEF)});
    add("5/4", 5, 4, 22, [](DatFieldUnion& f) { f.r5_4.a = 2; f.r5_4.b[3] = 4; f.r5_4.c[3] = 0x01020304; },
        {U16(0, 2), U8(5, 4), U32(18, 0x01020304)});
    add("5/5", 5, 5, 28, [](DatFieldUnion& f) { f.r5_5.b = 5; f.r5_5.c = 6; f.r5_5.d[5] = 99; },
        {U8(2, 5), U8(3, 6), U32(24, 99)});
    // b = -3 in a 16-bit field is expected as 0xFFFD.
    add("5/6", 5, 6, 20, [](DatFieldUnion& f) { f.r5_6.b = -3; f.r5_6.c[3] = 77; }, {U16(2, 0xFFFD), U32(16, 77)});
    add("5/7", 5, 7, 16,
        [](DatFieldUnion& f) {
            f.r5_7.a = 1;
            f.r5_7.b = 2.0;
            f.r5_7.count = 2;
            // Only the second entry is set while count is 2, so the first entry's bytes at 12 and
            // 13 are expected as zeros and {8, 9} lands at 14 and 15.
            f.r5_7.entries[1] = {8, 9};
        },
        {U16(0, 1), F64(2, 2.0), U16(10, 2), U8(14, 8), U8(15, 9)});
    add("11/1", 11, 1, 82,
        [](DatFieldUnion& f) {
            auto& r = f.r11;
            r.latitude = 0.25;
            r.pdop = 1.5;
            r.timeOfWeekMs = 123456;
            r.fixFlags = 0x54;
            r.count = 2;
            r.firstList[0] = 1;
            r.firstList[1] = 2;
            r.secondList[0] = 11;
            r.secondList[1] = 12;
        },
        {F64(0, 0.25), F64(40, 1.5), U32(72, 123456), U8(76, 0x54), U8(77, 2), U8(78, 1), U8(79, 2), U8(80, 11),
            U8(81, 12)});
    add("12", 12, 0, 64,
        [](DatFieldUnion& f) {
            auto& r = f.r12;
            r.a = 1;
            r.g = 0xBEEF;
            r.h[3] = 5;
            r.j = -7;
            r.k = 3.5;
            r.p[15] = 0xAA;
            r.q = -0.25;
        },
        {U8(0, 1), U16(8, 0xBEEF), U8(13, 5), U16(14, 0xFFF9), F64(16, 3.5), U8(55, 0xAA), F64(56, -0.25)});
    add("15/0", 15, 0, 120,
        [](DatFieldUnion& f) {
            auto& r = f.r15;
            r.ionosphere[0] = 1e-8;
            r.utcB = 2.5e-9;
            r.leapSeconds = 18;
            // leapSeconds 18 is expected at offset 88 as an eight-byte double, not as a single
            // integer byte.
            r.gpsSeconds = 1.4e9;
            r.utcWeek = 100;
            r.leapDay = 7;
        },
        {F64(0, 1e-8), F64(72, 2.5e-9), F64(88, 18), F64(104, 1.4e9), U8(112, 100), U8(114, 7)});
    // The body size is spelled out as 17 + 48 + 72 = 137, and the last patch, the F64 at 129, ends
    // exactly at 137.
    add("17", 17, 0, 17 + 48 + 72,
        [](DatFieldUnion& f) {
            auto& r = f.r17;
            r.measurementTimeMs = 1000;
            r.clockOffsetMs = 0.5;
            r.count = 2;
            auto& first = r.entries[0];
            first.satellite = 5;
            first.observationFlags = 0xC0;
            first.a = 1;
            first.elevation = 45;
            // azimuth -90 is expected as the 16-bit pattern 0xFFA6 at body offset 23.
            first.azimuth = -90;
            first.cn0 = 42;
            first.pseudorange = 2.1e7;
            first.doppler = -1000.5;
            auto& second = r.entries[1];
            second.satellite = 7;
            second.observationFlags = 0xC1;
            second.cn0Second = 38;
            second.rangeDifference = 1.25;
        },
        {F64(0, 1000), F64(8, 0.5), U8(16, 2), U8(17, 5), U8(18, 0xC0), U8(20, 1), U16(21, 45), U16(23, 0xFFA6),
            F64(25, 42), F64(33, 2.1e7), F64(49, -1000.5), U8(65, 7), U8(66, 0xC1), F64(113, 38),
            F64(129, 1.25)});
    add("19/0", 19, 0, 10, [](DatFieldUnion& f) { f.r19_0 = {0x1234, 6.5}; }, {U16(0, 0x1234), F64(2, 6.5)});
    // 19/5 fills the same r19_0 structure as 19/0 under another subtype, so both fields must land
    // at the same offsets whatever the subtype.
    add("19/5", 19, 5, 10, [](DatFieldUnion& f) { f.r19_0 = {0x4321, -6.5}; }, {U16(0, 0x4321), F64(2, -6.5)});
    add("19/1", 19, 1, 10, [](DatFieldUnion& f) { f.r19_1 = {1.5, -2}; }, {F64(0, 1.5), U16(8, 0xFFFE)});
    add("19/3", 19, 3, 5,
        [](DatFieldUnion& f) {
            f.r19_3.a = 7;
            SetText(f.r19_3.text, "abc");
        },
        {U16(0, 7), Text(2, "abc")});
    add("19/7", 19, 7, 11, [](DatFieldUnion& f) { f.r19_7 = {1, 0x0203, 4.5}; },
        {U8(0, 1), U16(1, 0x0203), F64(3, 4.5)});
    add("19/8", 19, 8, 8,
        [](DatFieldUnion& f) {
            f.r19_8.a = 1;
            f.r19_8.b = 2;
            SetText(f.r19_8.text, "hello");
        },
        {U8(0, 1), U16(1, 2), Text(3, "hello")});
    // The inner {0, 0, 0, -1} sets a four-element array. Only its last element is non-zero, and it
    // shows up as 0xFFFF at body offset 14.
    add("20/0", 20, 0, 20, [](DatFieldUnion& f) { f.r20_0 = {1.0, {0, 0, 0, -1}, 0x11223344}; },
        {F64(0, 1.0), U16(14, 0xFFFF), U32(16, 0x11223344)});
    add("20/1", 20, 1, 12,
        [](DatFieldUnion& f) {
            f.r20_1.a = 2.0;
            SetText(f.r20_1.text, "abc");
        },
        {F64(0, 2.0), Text(8, "abc")});
    add("21/0", 21, 0, 186,
        [](DatFieldUnion& f) {
            auto& r = f.r21;
            r.satellite = 17;
            r.b = -5;
            r.e = 3;
            // f = -100 is expected as the 32-bit pattern 0xFFFFFF9C at offset 8.
            r.f = -100;
            r.h = 42;
            r.values[0] = 1.5;
            r.values[18] = 0.125;
            r.flags = 0x7FF7;
        },
        {U8(0, 17), U16(2, 0xFFFB), U8(7, 3), U32(8, 0xFFFFFF9C), U32(16, 42), F64(20, 1.5), F64(164, 0.125),
            U32(172, 0x7FF7)});
    // The record is named "25" although the subtype passed is 9.
    add("25", 25, 9, 35,
        [](DatFieldUnion& f) {
            f.r25.a = 0xCAFEBABE;
            f.r25.b = 0x1234;
            f.r25.c = 9;
            f.r25.d[27] = 0x55;
        },
        {U32(0, 0xCAFEBABE), U16(4, 0x1234), U8(6, 9), U8(34, 0x55)});
    add("26/0", 26, 0, 16,
        [](DatFieldUnion& f) {
            f.r26_0.a = 1;
            f.r26_0.e = 2;
            f.r26_0.count = 3;
            f.r26_0.data[0] = 9;
            f.r26_0.data[1] = 8;
            f.r26_0.data[2] = 7;
        },
        {U32(0, 1), U32(8, 2), U8(12, 3), U8(13, 9), U8(14, 8), U8(15, 7)});
    add("26/1", 26, 1, 16,
        [](DatFieldUnion& f) {
            f.r26_1.f = 4;
            f.r26_1.count = 2;
            f.r26_1.data[0] = 5;
            f.r26_1.data[1] = 6;
        },
        {U8(12, 4), U8(13, 2), U8(14, 5), U8(15, 6)});
    add("27", 27, 0, 99,
        [](DatFieldUnion& f) {
            auto& r = f.r27;
            r.gpsWeek = 2345;
            r.timeOfWeekMs = 3.6e5;
            r.clockOffsetMs = 0.25f;
            r.satelliteCount = 1;
            // The table expects 0x32 at body offset 16 for these flags. It also holds bytes the
            // fill never assigns, such as 22 at offset 0, 12 at 22, 10 at 34, 27 at 44 and 28 at
            // 71, which the encoded record is expected to contain anyway.
            r.flags = DatRecord27::kSecondClock | DatRecord27::kFixByte | DatRecord27::kClockBlock;
            r.secondClockOffsetMs = 0.5f;
            r.fixByte = 3;
            r.clockCount = 1;
            r.clocks[0] = {2, 0.75};
            auto& s = r.satellites[0];
            s.number = 9;
            s.system = 2;
            s.spare = 1;
            // channel -7 appears as 0xF9 at body offset 37.
            s.channel = -7;
            s.signalCount = 2;
            s.elevation = 30;
            s.azimuth = 200;
            s.flags = 0x04;
            auto& g0 = s.signals[0];
            g0.band = 1;
            g0.type = 2;
            g0.strength = 450;
            g0.range = 2.2e7;
            g0.phase = 1.1e8;
            g0.doppler = -1234.5f;
            g0.changeCounter = 5;
            g0.flags = 0x07;
            auto& g1 = s.signals[1];
            g1.band = 2;
            g1.flags = 0x83;
            g1.extension[0] = 0x2C;
        },
        {U8(0, 22), U16(1, 2345), F64(3, 3.6e5), F32(11, 0.25f), U8(15, 1), U8(16, 0x32), F32(17, 0.5f), U8(21, 3),
            U8(22, 12), U8(24, 1), U8(25, 2), F64(26, 0.75), U8(34, 10), U8(35, 9), U8(36, 0x42), U8(37, 0xF9),
            U8(38, 2), U16(39, 30), U16(41, 200), U8(43, 0x04), U8(44, 27), U8(45, 1), U8(46, 2), U16(47, 450),
            F64(49, 2.2e7), F64(57, 1.1e8), F32(65, -1234.5f), U8(69, 5), U8(70, 0x07), U8(71, 28), U8(72, 2),
            U8(97, 0x83), U8(98, 0x2C)});
    add("28 version 2", 28, 0, 135,
        [](DatFieldUnion& f) {
            auto& r = f.r28;
            // version selects which union member the fill writes: v2 here and v4 in the next
            // record. In both records the version byte is checked at offset 0.
            r.version = 2;
            r.v2.slot = 5;
            r.v2.value2 = 0x01020304;
            r.v2.timeIndex = 96;
            r.v2.statusOr = 0x0F;
            r.v2.status[5] = 1;
            r.v2.values[13] = 9.5;
        },
        {U8(0, 2), U8(1, 5), U32(4, 0x01020304), U8(10, 96), U8(12, 0x0F), U8(22, 1), F64(127, 9.5)});
    add("28 version 4", 28, 1, 184,
        [](DatFieldUnion& f) {
            auto& r = f.r28;
            r.version = 4;
            r.v4.a = 1;
            r.v4.f = 0x55667788;
            r.v4.values[14] = 3.25;
            r.v4.g = 7;
            r.v4.moreValues[3] = -1;
            r.v4.j = 8;
            r.v4.k = 0.5;
            r.v4.l = 9;
        },
        {U8(0, 4), U8(1, 1), U32(11, 0x55667788), F64(127, 3.25), U8(135, 7), F64(166, -1), U8(174, 8),
            F64(175, 0.5), U8(183, 9)});
    add("29", 29, 0, 134,
        [](DatFieldUnion& f) {
            auto& r = f.r29;
            r.headerByte = 15;
            r.gpsWeek = 2345;
            r.timeOfWeekMs = 360000000;
            r.solutionState = 1;
            r.satelliteCount = 2;
            r.usedCount = 5;
            r.flags = 0x01 | DatRecord29::kCorrections;
            r.dimension = 5;
            r.fixType = 3;
            r.fixCodeB = 1;
            r.tag = 93;
            r.latitudeDeg = 47.5;
            r.upVelocity = -0.5;
            r.clockOffsetMs = 0.125f;
            // dilution[0] is an integer field, so 1.5f goes in as its bit pattern through bit_cast
            // and yields the same four bytes as the F32 patch at 72.
            r.dilution[0] = std::bit_cast<uint32_t>(1.5f);
            r.fixValues[4] = 2.5f;
            r.preciseTag = 7;
            r.preciseValue = 0x3F800000;
            r.preciseFlags = 0x01;
            r.optionalValue = 0x0102;
            r.correctionByte1 = 1;
            r.correctionValue1 = 2;
            r.correctionValue2 = 3;
            r.correctionByte2 = 4;
            r.satellites[0] = {3, 0, 0x03};
            r.satellites[1] = {65, 2, 0x1B};
        },
        {U8(0, 15), U16(1, 2345), U32(3, 360000000), U8(7, 1), U8(8, 2), U8(9, 5), U8(11, 0x03), U8(12, 5),
            U8(13, 3), U8(14, 1), U8(15, 93), F64(16, 47.5), F64(56, -0.5), F32(64, 0.125f), F32(72, 1.5f),
            F32(104, 2.5f), U8(108, 7), U32(110, 0x3F800000), U8(114, 0x01), U16(115, 0x0102), U8(117, 1),
            U32(118, 2), U32(122, 3), U8(126, 4), U8(127, 7), U8(128, 3), U8(130, 0x03), U8(131, 65), U8(132, 2),
            U8(133, 0x1B)});
    add("30/3", 30, 3, 23,
        [](DatFieldUnion& f) {
            auto& r = f.r30;
            r.groupCount = 3;
            r.group1Length = 8;
            r.group2Length = 3;
            r.angleDeg = 10;
            r.setting1 = 2;
            r.setting2 = 3;
            r.group3Length = 8;
            r.group3Values[1] = 0x0A0B0C0D;
        },
        {U8(0, 3), U8(1, 8), U8(10, 3), U8(11, 10), U8(12, 2), U8(13, 3), U8(14, 8), U32(19, 0x0A0B0C0D)});
    add("34/0", 34, 0, 29,
        [](DatFieldUnion& f) {
            auto& r = f.r34;
            r.version = 2;
            r.gpsWeek = 2345;
            r.count = 1;
            r.entries[0].secondsOfWeek = 345600.5;
            r.entries[0].pressurePa = 101325.0f;
            r.entries[0].altitude = 123.5f;
            r.entries[0].altimeterValue2 = 1.0f;
            r.entries[0].altimeterValue3 = 2.0f;
            r.entries[0].valid = 1;
        },
        {U8(0, 2), U16(1, 2345), U8(3, 1), F64(4, 345600.5), F32(12, 101325.0f), F32(16, 123.5f), F32(20, 1.0f),
            F32(24, 2.0f), U8(28, 1)});
    add("40", 40, 0, 25,
        [](DatFieldUnion& f) {
            f.r40.a = 1;
            f.r40.b = 2;
            f.r40.count = 2;
            f.r40.entries[1] = {4, 8.5};
        },
        {U16(0, 1), U32(2, 2), U8(6, 2), U8(16, 4), F64(17, 8.5)});
    add("98/0", 98, 0, 10,
        [](DatFieldUnion& f) {
            auto& r = f.r98;
            r.format = 4;
            r.value1 = 0x0102;
            r.value2 = 0x03040506;
            r.dataLength = 3;
            r.data[0] = 0xD3;
            // dataLength 3 covers data[0] to data[2]. data[1] stays zero, so the patches at 7 and
            // 9 leave byte 8 as zero.
            r.data[2] = 0x13;
        },
        {U8(0, 4), U16(1, 0x0102), U32(3, 0x03040506), U8(7, 0xD3), U8(9, 0x13)});
    add("101", 101, 0, 42, [](DatFieldUnion& f) { f.r101.values[4] = 5.5; f.r101.byte2 = 2; },
        {F64(32, 5.5), U8(41, 2)});
    add("102", 102, 0, 85,
        [](DatFieldUnion& f) {
            auto& r = f.r102;
            r.value1 = 1.0;
            r.count = 2;
            r.entries[1].byte1 = 3;
            r.entries[1].values[3] = 7.5;
        },
        {F64(0, 1.0), U8(16, 2), U8(51, 3), F64(77, 7.5)});
    return records;
}

} // namespace

// Each helper turns a value into its little-endian bytes at a body offset. F32 and F64 go through
// bit_cast, so floating values are compared bit for bit.
Patch U8(uint32_t offset, uint8_t value) { return {offset, {value}}; }
Patch U16(uint32_t offset, uint16_t value) { return {offset, LittleEndian(value, 2)}; }
Patch U32(uint32_t offset, uint32_t value) { return {offset, LittleEndian(value, 4)}; }
Patch F32(uint32_t offset, float value) { return {offset, LittleEndian(std::bit_cast<uint32_t>(value), 4)}; }
Patch F64(uint32_t offset, double value) { return {offset, LittleEndian(std::bit_cast<uint64_t>(value), 8)}; }
// Only the string's characters are copied, with no terminating zero; the zero body supplies any
// that follow.
Patch Text(uint32_t offset, const std::string& text) { return {offset, {text.begin(), text.end()}}; }

std::vector<uint8_t> GoldenRecord::Expected() const
{
    // bodySize excludes the header, and total is the full frame length.
    uint32_t total = CDatRecord::kHeaderSize + bodySize;
    bool longType = CDatRecord::IsLongType(type);
    // The header is 't', the total's low byte, then either the subtype or, for long types, the
    // total's high byte, then the type. A long record of 300 bytes starts 't', 0x2C, 0x01, type. A
    // short type carries only the low byte, so its total has to stay below 256.
    std::vector<uint8_t> bytes = {'t', static_cast<uint8_t>(total),
        longType ? static_cast<uint8_t>(total >> 8) : subtype, type};
    // resize zero-fills from the header's end up to total, giving the zero body the patches are
    // laid onto.
    bytes.resize(total);
    // Patches are applied in table order, so on overlap the later one wins. Each patch's offset
    // plus its length must not exceed bodySize.
    for (const Patch& patch : body)
        std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + CDatRecord::kHeaderSize + patch.offset);
    return bytes;
}

void GoldenRecord::Fill(CDatRecord& record) const
{
    // The type and subtype are set first, so the fields are written into a record whose type is
    // already fixed.
    record.SetType(type, subtype);
    fill(record.Fields());
}

const std::vector<GoldenRecord>& GoldenRecords()
{
    // Built on the first call and kept for the rest of the program; C++ runs a local static's
    // initialization once, even when the first calls race.
    static const std::vector<GoldenRecord> records = MakeRecords();
    return records;
}

std::vector<uint8_t> EncodeGoldenFile(std::vector<size_t>& starts)
{
    // One record object serves every golden record in turn, with Fill setting its type afresh each
    // time.
    auto record = std::make_unique<CDatRecord>();
    std::vector<uint8_t> file;
    std::vector<uint8_t> buffer(CDatRecord::kWriterLimit);
    for (const auto& golden : GoldenRecords()) {
        golden.Fill(*record);
        uint32_t count = 0;
        // Serialize is given the buffer's size and reports through count how many bytes it wrote.
        // A record that fails aborts the whole file with its name in the message, rather than
        // leaving a gap in the offsets.
        if (!record->Serialize(buffer.data(), buffer.size(), count))
            throw std::runtime_error("golden record " + golden.name + " does not encode");
        // The start is the file size before appending, so starts[i] is record i's offset; the
        // second start equals the first record's encoded length. starts is appended to, not
        // cleared.
        starts.push_back(file.size());
        file.insert(file.end(), buffer.begin(), buffer.begin() + count);
    }
    return file;
}

std::filesystem::path SaveFile(const std::filesystem::path& folder, const std::vector<uint8_t>& bytes)
{
    auto path = folder / "all.dat";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned. An existing all.dat is truncated.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

CommandRun RunCommand(const std::string& command)
{
    // A status of -1 covers both a failed popen and a command that did not exit normally.
    CommandRun run{{}, -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char line[4096];
    // fgets reads at most 4095 characters per call, so a longer line arrives in pieces and is
    // stored as several entries.
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        // Only the newline is stripped; a carriage return before it stays in the text.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        run.lines.push_back(text);
    }
    int status = pclose(pipe);
    // pclose returns the wait status. WIFEXITED is false when the command was ended by a signal,
    // which maps to -1 here.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace dattest
