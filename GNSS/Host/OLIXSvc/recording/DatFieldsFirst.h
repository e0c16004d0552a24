#pragma once
// Field structures of the ".dat" types 0 to 26 and the walk of each body (DatFieldIO.h). Fields are
// in body order; letters name the fields whose meaning the files do not fix. Bodies are packed and
// little-endian; the structures are not, since only the walks decide the bytes.
#include "Host/OLIXSvc/recording/DatFieldIO.h"

#include <cstdint>

struct DatRecord0 {
    int16_t a, b, c, d;
    double e[8];
    uint8_t f[6];
};
template <class IO>
constexpr bool WalkRecord0(IO& io, DatRecord0& r)
{
    return io(r.a) && io(r.b) && io(r.c) && io(r.d) && io(r.e) && io(r.f);
}

struct DatRecord5_0 {
    int16_t a;
    char b[5];
    uint8_t c;
    double d[4];
    uint8_t e[3];
    char f[51];
};
template <class IO>
constexpr bool WalkRecord5_0(IO& io, DatRecord5_0& r)
{
    return io(r.a) && io(r.b) && io(r.c) && io(r.d) && io(r.e) && io(r.f);
}

// Receiver settings; the tail follows only while its flag is set.
struct DatRecord5_1 {
    int16_t a;
    char b[5];
    uint8_t c;
    int16_t d[4];
    int16_t gpsWeek;
    int16_t e[4];
    uint8_t maskAngle;
    uint8_t f;
    uint8_t g[6];
    uint8_t tailFlag;
    uint8_t h;
    char j[4];
    double k;
    uint32_t l[3];
    uint8_t m;
};
template <class IO>
constexpr bool WalkRecord5_1(IO& io, DatRecord5_1& r)
{
    return io(r.a) && io(r.b) && io(r.c) && io(r.d) && io(r.gpsWeek) && io(r.e) && io(r.maskAngle) &&
        io(r.f) && io(r.g) && io(r.tailFlag) &&
        (r.tailFlag == 0 || (io(r.h) && io(r.j) && io(r.k) && io(r.l) && io(r.m)));
}

// Versions. The tail is always written; a reader skips it while its flag is 0, and the record's
// length still covers it.
struct DatRecord5_2 {
    int16_t a;
    int16_t moduleVersion;
    int16_t moduleBuild;
    int16_t firmwareMonth;
    int16_t firmwareDay;
    int16_t firmwareYear;
    char b[12];
    char c[12];
    uint8_t productCode;
    uint8_t d;
    uint8_t e;
    uint8_t f;
    uint8_t tailFlag;
    uint8_t g[3];
    double h;
    uint32_t j;
    int16_t k;
    uint8_t l;
    uint8_t m;
};
template <class IO>
constexpr bool WalkRecord5_2(IO& io, DatRecord5_2& r)
{
    return io(r.a) && io(r.moduleVersion) && io(r.moduleBuild) && io(r.firmwareMonth) && io(r.firmwareDay) &&
        io(r.firmwareYear) && io(r.b) && io(r.c) && io(r.productCode) && io(r.d) && io(r.e) && io(r.f) &&
        io(r.tailFlag) && ((IO::kReading && r.tailFlag == 0) ||
            (io(r.g) && io(r.h) && io(r.j) && io(r.k) && io(r.l) && io(r.m)));
}

struct DatRecord5_3 {
    int16_t a;
    double b[12];
    uint32_t c, d;
};
template <class IO>
constexpr bool WalkRecord5_3(IO& io, DatRecord5_3& r)
{
    return io(r.a) && io(r.b) && io(r.c) && io(r.d);
}

struct DatRecord5_4 {
    int16_t a;
    uint8_t b[4];
    uint32_t c[4];
};
template <class IO>
constexpr bool WalkRecord5_4(IO& io, DatRecord5_4& r)
{
    return io(r.a) && io(r.b) && io(r.c);
}

struct DatRecord5_5 {
    int16_t a;
    uint8_t b, c;
    uint32_t d[6];
};
template <class IO>
constexpr bool WalkRecord5_5(IO& io, DatRecord5_5& r)
{
    return io(r.a) && io(r.b) && io(r.c) && io(r.d);
}

struct DatRecord5_6 {
    int16_t a, b;
    uint32_t c[4];
};
template <class IO>
constexpr bool WalkRecord5_6(IO& io, DatRecord5_6& r)
{
    return io(r.a) && io(r.b) && io(r.c);
}

// n is signed; 0 or less means no entries. 119 entries fill a short record.
struct DatRecord5_7 {
    struct Entry {
        uint8_t c, d;
    };
    int16_t a;
    double b;
    int16_t count;
    Entry entries[119];
};
template <class IO>
constexpr bool WalkRecord5_7(IO& io, DatRecord5_7& r)
{
    return io(r.a) && io(r.b) && io(r.count) &&
        (r.count <= 0 || io.Entries(r.entries, static_cast<size_t>(r.count),
            [](auto& e, DatRecord5_7::Entry& entry) { return e(entry.c) && e(entry.d); }));
}

// Position. The reader takes the count as a signed byte and reads no lists when it is 0 or above 127.
struct DatRecord11 {
    double latitude;  // semicircles
    double longitude; // semicircles
    double height;
    double a;
    double b;
    double pdop;
    double latitudeRate;
    double eastTerm;
    double upVelocity;
    uint32_t timeOfWeekMs;
    uint8_t fixFlags;
    uint8_t count;
    uint8_t firstList[127];
    uint8_t secondList[127];
};
template <class IO>
constexpr bool WalkRecord11(IO& io, DatRecord11& r)
{
    if (!(io(r.latitude) && io(r.longitude) && io(r.height) && io(r.a) && io(r.b) && io(r.pdop) &&
            io(r.latitudeRate) && io(r.eastTerm) && io(r.upVelocity) && io(r.timeOfWeekMs) && io(r.fixFlags) &&
            io(r.count)))
        return false;
    if (IO::kReading && (r.count == 0 || r.count > 127))
        return true;
    return io.Counted(r.firstList, r.count) && io.Counted(r.secondList, r.count);
}

struct DatRecord12 {
    uint8_t a, b;
    int16_t c, d;
    uint8_t e, f;
    uint16_t g;
    uint8_t h[4];
    int16_t j;
    double k;
    uint8_t l[8];
    uint32_t m, n;
    uint8_t p[16];
    double q;
};
template <class IO>
constexpr bool WalkRecord12(IO& io, DatRecord12& r)
{
    return io(r.a) && io(r.b) && io(r.c) && io(r.d) && io(r.e) && io(r.f) && io(r.g) && io(r.h) && io(r.j) &&
        io(r.k) && io(r.l) && io(r.m) && io(r.n) && io(r.p) && io(r.q);
}

// UTC and ionosphere parameters.
struct DatRecord15 {
    double ionosphere[8];
    double utcA, utcB, utcC;
    double leapSeconds;
    double futureLeapSeconds;
    double gpsSeconds;
    uint8_t utcWeek;
    uint8_t leapWeek;
    uint8_t leapDay;
    uint8_t c[5];
};
template <class IO>
constexpr bool WalkRecord15(IO& io, DatRecord15& r)
{
    return io(r.ionosphere) && io(r.utcA) && io(r.utcB) && io(r.utcC) && io(r.leapSeconds) &&
        io(r.futureLeapSeconds) && io(r.gpsSeconds) && io(r.utcWeek) && io(r.leapWeek) && io(r.leapDay) && io(r.c);
}

// Observations: 48-byte entries, 72 with the second-frequency block (observation flag bit 0), 80
// when the second-frequency flags' bit 5 adds one more value. 127 entries of 48 bytes fill the
// encoder's buffer.
struct DatRecord17 {
    static constexpr uint8_t kSecondFrequency = 0x01;
    static constexpr uint8_t kExtraValue = 0x20;
    struct Entry {
        uint8_t satellite;
        uint8_t observationFlags;
        uint8_t secondFrequencyFlags;
        uint8_t a;
        int16_t elevation;
        int16_t azimuth;
        double cn0;
        double pseudorange;
        double phase;
        double doppler;
        double b;
        double cn0Second;
        double phaseSecond;
        double rangeDifference;
        double c;
    };
    double measurementTimeMs;
    double clockOffsetMs;
    uint8_t count;
    Entry entries[127];
};
template <class IO>
constexpr bool WalkRecord17Entry(IO& io, DatRecord17::Entry& e)
{
    if (!(io(e.satellite) && io(e.observationFlags) && io(e.secondFrequencyFlags) && io(e.a) && io(e.elevation) &&
            io(e.azimuth) && io(e.cn0) && io(e.pseudorange) && io(e.phase) && io(e.doppler) && io(e.b)))
        return false;
    if (!(e.observationFlags & DatRecord17::kSecondFrequency))
        return true;
    return io(e.cn0Second) && io(e.phaseSecond) && io(e.rangeDifference) &&
        (!(e.secondFrequencyFlags & DatRecord17::kExtraValue) || io(e.c));
}
template <class IO>
constexpr bool WalkRecord17(IO& io, DatRecord17& r)
{
    return io(r.measurementTimeMs) && io(r.clockOffsetMs) && io(r.count) &&
        io.Entries(r.entries, r.count, [](auto& e, DatRecord17::Entry& entry) { return WalkRecord17Entry(e, entry); });
}

// Subtypes 0 and 5 share this layout.
struct DatRecord19_0 {
    uint16_t a;
    double b;
};
template <class IO>
constexpr bool WalkRecord19_0(IO& io, DatRecord19_0& r)
{
    return io(r.a) && io(r.b);
}

struct DatRecord19_1 {
    double a;
    int16_t b;
};
template <class IO>
constexpr bool WalkRecord19_1(IO& io, DatRecord19_1& r)
{
    return io(r.a) && io(r.b);
}

// The text fills the rest of the record, without a terminating zero.
struct DatRecord19_3 {
    uint16_t a;
    char text[250];
};
template <class IO>
constexpr bool WalkRecord19_3(IO& io, DatRecord19_3& r)
{
    return io(r.a) && io.Text(r.text);
}

struct DatRecord19_7 {
    uint8_t a;
    uint16_t b;
    double c;
};
template <class IO>
constexpr bool WalkRecord19_7(IO& io, DatRecord19_7& r)
{
    return io(r.a) && io(r.b) && io(r.c);
}

struct DatRecord19_8 {
    uint8_t a;
    uint16_t b;
    char text[249];
};
template <class IO>
constexpr bool WalkRecord19_8(IO& io, DatRecord19_8& r)
{
    return io(r.a) && io(r.b) && io.Text(r.text);
}

struct DatRecord20_0 {
    double a;
    int16_t b[4];
    uint32_t c;
};
template <class IO>
constexpr bool WalkRecord20_0(IO& io, DatRecord20_0& r)
{
    return io(r.a) && io(r.b) && io(r.c);
}

// The text is written with its terminating zero.
struct DatRecord20_1 {
    double a;
    char text[256];
};
template <class IO>
constexpr bool WalkRecord20_1(IO& io, DatRecord20_1& r)
{
    if (!(io(r.a) && io.Text(r.text)))
        return false;
    if constexpr (IO::kReading) {
        return true; // the zero came in with the text
    } else {
        char zero = 0;
        return io(zero);
    }
}

// GPS ephemeris.
struct DatRecord21 {
    uint8_t satellite;
    uint8_t a;
    int16_t b, c;
    uint8_t d;
    uint8_t e;
    int32_t f, g, h;
    double values[19]; // J to AC; the angles in semicircles
    uint32_t flags;
    uint8_t ad[10];
};
template <class IO>
constexpr bool WalkRecord21(IO& io, DatRecord21& r)
{
    return io(r.satellite) && io(r.a) && io(r.b) && io(r.c) && io(r.d) && io(r.e) && io(r.f) && io(r.g) &&
        io(r.h) && io(r.values) && io(r.flags) && io(r.ad);
}

struct DatRecord25 {
    uint32_t a;
    uint16_t b;
    uint8_t c;
    uint8_t d[28];
};
template <class IO>
constexpr bool WalkRecord25(IO& io, DatRecord25& r)
{
    return io(r.a) && io(r.b) && io(r.c) && io(r.d);
}

struct DatRecord26_0 {
    uint32_t a;
    uint16_t b;
    uint8_t c, d;
    uint32_t e;
    uint8_t count;
    uint8_t data[238];
};
template <class IO>
constexpr bool WalkRecord26_0(IO& io, DatRecord26_0& r)
{
    return io(r.a) && io(r.b) && io(r.c) && io(r.d) && io(r.e) && io(r.count) && io.Counted(r.data, r.count);
}

// As 26/0 with one more byte before the count.
struct DatRecord26_1 {
    uint32_t a;
    uint16_t b;
    uint8_t c, d;
    uint32_t e;
    uint8_t f;
    uint8_t count;
    uint8_t data[237];
};
template <class IO>
constexpr bool WalkRecord26_1(IO& io, DatRecord26_1& r)
{
    return io(r.a) && io(r.b) && io(r.c) && io(r.d) && io(r.e) && io(r.f) && io(r.count) &&
        io.Counted(r.data, r.count);
}
