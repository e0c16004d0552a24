/*
 * Each walk here serves writing, reading and counting alike, and branches on flags, counts or a
 * version walked earlier in the same body, so a flag must be walked before the fields it governs.
 * Nested groups go through io.Entries with a per-entry lambda, which fails on a count above the
 * array before any entry is touched. Writing fills derived length bytes before walking them;
 * reading accepts more than is written: longer extension chains in type 27 and further versions in
 * type 28.
 */
#pragma once
// Field structures of the ".dat" types 27 to 102 and the walk of each body (DatFieldIO.h). Length
// bytes inside a body (fixed part, clock block, satellite header, signal block, satellite list)
// are worked out by the writer from the flags and counts, so a record never describes itself wrongly.
#include "Host/OLIXSvc/recording/DatFieldIO.h"

#include <cstdint>

// Measurements of one epoch.
struct DatRecord27 {
    static constexpr uint8_t kSecondClock = 0x02;
    static constexpr uint8_t kFixByte = 0x10;
    static constexpr uint8_t kClockBlock = 0x20;
    static constexpr uint8_t kExtension = 0x80;
    // 3 + 9 × 28 = 255, the largest byte value; a 29th clock would wrap it to 8.
    static constexpr size_t kMaxClocks = 28;     // a clock block of 3 + 9 m bytes fits its length byte
    static constexpr size_t kMaxSatellites = 80; // the field area's room
    static constexpr size_t kMaxSignals = 6;

    struct Clock {
        uint8_t system;
        double offsetMs;
    };
    struct Signal {
        // 27 bytes, 28 with one extension byte, 29 with two.
        uint8_t length;
        uint8_t band;
        uint8_t type;
        uint16_t strength; // 0.1 dB-Hz
        double range;
        double phase;
        float doppler;
        uint8_t changeCounter;
        uint8_t flags;
        uint8_t extension[2]; // a chain: bit 7 of a byte says another follows
    };
    struct Satellite {
        uint8_t length;
        uint8_t number;
        uint8_t system; // 6 bits in the body
        uint8_t spare;  // the 2 bits above it
        int8_t channel;
        uint8_t signalCount;
        uint16_t elevation;
        uint16_t azimuth;
        uint8_t flags;
        uint8_t extension;
        Signal signals[kMaxSignals];
    };

    uint8_t fixedLength;
    uint16_t gpsWeek;
    double timeOfWeekMs;
    float clockOffsetMs;
    uint8_t satelliteCount;
    uint8_t flags;
    uint8_t extension;
    float secondClockOffsetMs;
    uint8_t fixByte;
    uint8_t clockBlockLength;
    uint8_t clockSystem;
    uint8_t clockCount;
    Clock clocks[kMaxClocks];
    Satellite satellites[kMaxSatellites];
};

template <class IO>
constexpr bool WalkRecord27Signal(IO& io, DatRecord27::Signal& g)
{
    constexpr uint8_t kMore = 0x80;
    bool extended = g.flags & DatRecord27::kExtension;
    // The writer sets length before walking it, e.g. with the extension flag set and extension[0]
    // 0x85 (bit 7 set) it is 27 + 1 + 1 = 29; with the flag clear it is 27.
    if constexpr (!IO::kReading)
        g.length = static_cast<uint8_t>(27 + (extended ? 1 + ((g.extension[0] & kMore) ? 1 : 0) : 0));
    if (!(io(g.length) && io(g.band) && io(g.type) && io(g.strength) && io(g.range) && io(g.phase) &&
            io(g.doppler) && io(g.changeCounter) && io(g.flags)))
        return false;
    // The flag was just walked, so the reader decides from the byte it read.
    if (!(g.flags & DatRecord27::kExtension))
        return true;
    if constexpr (IO::kReading) {
        // The first two bytes of the chain are kept, the rest read and dropped.
        uint8_t byte = 0;
        // The chain has no fixed bound: the loop ends at the first byte with bit 7 clear, or fails
        // when the record runs out.
        for (int index = 0;; ++index) {
            if (!io(byte))
                return false;
            if (index < 2)
                g.extension[index] = byte;
            if (!(byte & kMore))
                return true;
        }
    } else {
        // Two bytes at most, the last one ending the chain.
        if (!io(g.extension[0]))
            return false;
        if (!(g.extension[0] & kMore))
            return true;
        // Bit 7 of the second byte is cleared so the chain ends there, matching the length of 29
        // set above.
        uint8_t last = g.extension[1] & ~kMore;
        return io(last);
    }
}

template <class IO>
constexpr bool WalkRecord27Satellite(IO& io, DatRecord27::Satellite& s)
{
    // 10 counts the header bytes from length to flags (1+1+1+1+1+2+2+1), 11 with the extension
    // byte; signal bytes are not included.
    if constexpr (!IO::kReading)
        s.length = (s.flags & DatRecord27::kExtension) ? 11 : 10;
    // System 3 with spare 2 packs to 0x83; writing also leaves s.system masked to 6 bits, since
    // the lines below split the byte again.
    uint8_t system = static_cast<uint8_t>((s.system & 0x3F) | (s.spare << 6));
    if (!(io(s.length) && io(s.number) && io(system)))
        return false;
    // On reading, this is where the byte just read is split into its two fields.
    s.system = system & 0x3F;
    s.spare = system >> 6;
    // A signalCount above 6 fails the walk before any signal is walked.
    return io(s.channel) && io(s.signalCount) && io(s.elevation) && io(s.azimuth) && io(s.flags) &&
        (!(s.flags & DatRecord27::kExtension) || io(s.extension)) &&
        io.Entries(s.signals, s.signalCount, [](auto& e, DatRecord27::Signal& g) { return WalkRecord27Signal(e, g); });
}

template <class IO>
constexpr bool WalkRecord27(IO& io, DatRecord27& r)
{
    if constexpr (!IO::kReading) {
        // Flags 0x12 (second clock and fix byte) give 17 + 4 + 1 = 22; 17 is the fixed part from
        // this length byte to flags.
        r.fixedLength = static_cast<uint8_t>(17 + ((r.flags & DatRecord27::kSecondClock) ? 4 : 0) +
            ((r.flags & DatRecord27::kFixByte) ? 1 : 0) + ((r.flags & DatRecord27::kExtension) ? 1 : 0));
        // Set whether or not the clock block is present; two clocks give 3 + 9 × 2 = 21.
        r.clockBlockLength = static_cast<uint8_t>(3 + 9 * r.clockCount);
    }
    if (!(io(r.fixedLength) && io(r.gpsWeek) && io(r.timeOfWeekMs) && io(r.clockOffsetMs) && io(r.satelliteCount) &&
            io(r.flags)))
        return false;
    // The optional fields follow flags in this order: extension, second clock, fix byte, clock
    // block; writer and reader must agree on it.
    if ((r.flags & DatRecord27::kExtension) && !io(r.extension))
        return false;
    if ((r.flags & DatRecord27::kSecondClock) && !io(r.secondClockOffsetMs))
        return false;
    if ((r.flags & DatRecord27::kFixByte) && !io(r.fixByte))
        return false;
    // On reading, clockCount alone drives the loop and is held to kMaxClocks by Entries.
    if ((r.flags & DatRecord27::kClockBlock) &&
        !(io(r.clockBlockLength) && io(r.clockSystem) && io(r.clockCount) &&
            io.Entries(r.clocks, r.clockCount,
                [](auto& e, DatRecord27::Clock& c) { return e(c.system) && e(c.offsetMs); })))
        return false;
    // A satelliteCount above 80 fails the walk.
    return io.Entries(r.satellites, r.satelliteCount,
        [](auto& e, DatRecord27::Satellite& s) { return WalkRecord27Satellite(e, s); });
}

// Satellite navigation data: the writer knows versions 2 (GLONASS) and 4; the reader also takes
// 5, 6, 7 and 9 as 4, and 10 in a layout of its own.
struct DatRecord28 {
    struct Version2 {
        uint8_t slot;
        uint16_t value1;
        uint32_t value2;
        uint16_t value3;
        uint8_t timeIndex; // seconds / 900
        uint8_t value4;
        uint8_t statusOr;
        uint32_t value5;
        uint8_t status[6];
        double values[14];
    };
    struct Version4 {
        uint8_t a, b;
        uint16_t c;
        uint32_t d;
        uint16_t e;
        uint32_t f;
        double values[15];
        uint8_t g;
        uint16_t h;
        uint32_t i;
        double moreValues[4];
        uint8_t j;
        double k;
        uint8_t l;
    };
    struct Version10 {
        uint8_t bytes[5];
        uint16_t value;
        double values[11];
    };
    // Selects which one of v2, v4 or v10 is walked; the other two are untouched.
    uint8_t version;
    Version2 v2;
    Version4 v4;
    Version10 v10;
};
template <class IO>
constexpr bool WalkRecord28(IO& io, DatRecord28& r)
{
    if (!io(r.version))
        return false;
    if (r.version == 2) {
        auto& v = r.v2;
        // Version 2 is 134 bytes after the version byte, 112 of them the 14 doubles.
        return io(v.slot) && io(v.value1) && io(v.value2) && io(v.value3) && io(v.timeIndex) && io(v.value4) &&
            io(v.statusOr) && io(v.value5) && io(v.status) && io(v.values);
    }
    // The writer takes only 4 here; 5, 6, 7 and 9 share the version 4 layout on reading alone.
    bool asVersion4 = r.version == 4 || (IO::kReading && (r.version == 5 || r.version == 6 || r.version == 7 || r.version == 9));
    if (asVersion4) {
        auto& v = r.v4;
        return io(v.a) && io(v.b) && io(v.c) && io(v.d) && io(v.e) && io(v.f) && io(v.values) && io(v.g) &&
            io(v.h) && io(v.i) && io(v.moreValues) && io(v.j) && io(v.k) && io(v.l);
    }
    if (IO::kReading && r.version == 10)
        return io(r.v10.bytes) && io(r.v10.value) && io(r.v10.values);
    // Any other version, and on writing anything but 2 and 4, fails after the version byte has
    // been walked.
    return false;
}

// Position.
struct DatRecord29 {
    static constexpr uint8_t kCorrections = 0x02;
    // 1 + 3 × 84 = 253; 85 satellites would need 256 and wrap to 0.
    static constexpr size_t kMaxSatellites = 84; // a list of 1 + 3 n bytes fits its length byte
    struct Satellite {
        uint8_t number;
        uint8_t system;
        uint8_t flags;
    };
    uint8_t headerByte;
    uint16_t gpsWeek;
    uint32_t timeOfWeekMs;
    uint8_t solutionState;
    uint8_t satelliteCount;
    uint8_t usedCount;
    uint8_t reserved;
    uint8_t flags;
    uint8_t dimension;
    uint8_t fixType;
    uint8_t fixCodeB;
    uint8_t tag;
    double latitudeDeg;
    double longitudeDeg;
    double height;
    double northVelocity;
    double eastVelocity;
    double upVelocity;
    float clockOffsetMs;
    float clockDrift;
    uint32_t dilution[4]; // PDOP first, bits as the fix holds them
    float fixValues[5];
    uint8_t preciseTag;
    uint8_t preciseByte;
    uint32_t preciseValue;
    uint8_t preciseFlags;
    uint16_t optionalValue;
    uint32_t optionalValues[3];
    uint32_t optionalLast;
    uint8_t correctionByte1;
    uint32_t correctionValue1;
    uint32_t correctionValue2;
    uint8_t correctionByte2;
    uint8_t listLength;
    Satellite satellites[kMaxSatellites];

    // Fix types 3 to 6 carry the precise block; 2 and 7 do not.
    static constexpr bool HasPreciseBlock(uint8_t fixType) { return fixType >= 3 && fixType <= 6; }
};
template <class IO>
constexpr bool WalkRecord29(IO& io, DatRecord29& r)
{
    // Derived from satelliteCount before anything is walked, e.g. 2 satellites give 7; the byte
    // itself is walked last, just before the list.
    if constexpr (!IO::kReading)
        r.listLength = static_cast<uint8_t>(1 + 3 * r.satelliteCount);
    if (!(io(r.headerByte) && io(r.gpsWeek) && io(r.timeOfWeekMs) && io(r.solutionState) && io(r.satelliteCount) &&
            io(r.usedCount) && io(r.reserved) && io(r.flags) && io(r.dimension) && io(r.fixType) && io(r.fixCodeB) &&
            io(r.tag) && io(r.latitudeDeg) && io(r.longitudeDeg) && io(r.height) && io(r.northVelocity) &&
            io(r.eastVelocity) && io(r.upVelocity) && io(r.clockOffsetMs) && io(r.clockDrift) && io(r.dilution) &&
            io(r.fixValues)))
        return false;
    // The precise block is 7 bytes, plus 2, 12 and 4 for preciseFlags bits 0, 1 and 2; flags 5
    // adds 2 + 4.
    if (DatRecord29::HasPreciseBlock(r.fixType) &&
        !(io(r.preciseTag) && io(r.preciseByte) && io(r.preciseValue) && io(r.preciseFlags) &&
            (!(r.preciseFlags & 1) || io(r.optionalValue)) && (!(r.preciseFlags & 2) || io(r.optionalValues)) &&
            (!(r.preciseFlags & 4) || io(r.optionalLast))))
        return false;
    // The corrections block adds 10 bytes when flags bit 1 is set.
    if ((r.flags & DatRecord29::kCorrections) &&
        !(io(r.correctionByte1) && io(r.correctionValue1) && io(r.correctionValue2) && io(r.correctionByte2)))
        return false;
    // On reading, listLength is stored as read; satelliteCount, held to 84, drives the list.
    return io(r.listLength) &&
        io.Entries(r.satellites, r.satelliteCount,
            [](auto& e, DatRecord29::Satellite& s) { return e(s.number) && e(s.system) && e(s.flags); });
}

// Receiver settings, three groups.
struct DatRecord30 {
    uint8_t groupCount;
    uint8_t group1Length;
    uint32_t group1Values[2];
    uint8_t group2Length;
    uint8_t angleDeg;
    uint8_t setting1;
    uint8_t setting2;
    uint8_t group3Length;
    uint32_t group3Values[2];
};
template <class IO>
constexpr bool WalkRecord30(IO& io, DatRecord30& r)
{
    // Always 23 bytes; the group count and the three group length bytes are written as the caller
    // set them.
    return io(r.groupCount) && io(r.group1Length) && io(r.group1Values) && io(r.group2Length) && io(r.angleDeg) &&
        io(r.setting1) && io(r.setting2) && io(r.group3Length) && io(r.group3Values);
}

// Subtype 0 as decoded by whole-body decoding: two blocks copied unchanged.
struct DatRecord30_0 {
    uint8_t first[6];
    uint8_t second[2];
};

// Barometric altitude with time tag; written, never read. Other versions end after the version.
struct DatRecord34 {
    struct Entry {
        double secondsOfWeek;
        uint32_t value;  // version 1
        float pressurePa; // version 2 from here on
        float altitude;
        float altimeterValue2;
        float altimeterValue3;
        uint8_t valid;
    };
    uint8_t version;
    uint16_t gpsWeek;
    uint8_t count;
    Entry entries[20];
};
template <class IO>
constexpr bool WalkRecord34(IO& io, DatRecord34& r)
{
    // A version other than 1 or 2 ends the body after its version byte, and the walk succeeds.
    if (!io(r.version) || (r.version != 1 && r.version != 2))
        return true;
    bool second = r.version == 2;
    // A count above 20 fails; version 1 entries take 12 bytes, version 2 entries 25 (8 + 4 × 4 +
    // 1).
    return io(r.gpsWeek) && io(r.count) &&
        io.Entries(r.entries, r.count, [second](auto& e, DatRecord34::Entry& entry) {
            return e(entry.secondsOfWeek) &&
                (second ? e(entry.pressurePa) && e(entry.altitude) && e(entry.altimeterValue2) &&
                        e(entry.altimeterValue3) && e(entry.valid)
                        : e(entry.value));
        });
}

struct DatRecord40 {
    struct Entry {
        uint8_t code;
        double value;
    };
    uint16_t a;
    uint32_t b;
    uint8_t count;
    Entry entries[27];
};
template <class IO>
constexpr bool WalkRecord40(IO& io, DatRecord40& r)
{
    // A count above 27 fails; each entry is 9 bytes.
    return io(r.a) && io(r.b) && io(r.count) &&
        io.Entries(r.entries, r.count, [](auto& e, DatRecord40::Entry& entry) { return e(entry.code) && e(entry.value); });
}

// Raw corrections block: the data is the rest of the body, at most 244 bytes.
struct DatRecord98 {
    uint8_t format;
    uint16_t value1;
    uint32_t value2;
    uint8_t dataLength;
    uint8_t data[244];
};
template <class IO>
constexpr bool WalkRecord98(IO& io, DatRecord98& r)
{
    // The 7-byte header; no length byte follows it.
    if (!(io(r.format) && io(r.value1) && io(r.value2)))
        return false;
    if constexpr (IO::kReading) {
        // The reader takes every remaining byte as data: a 10-byte body gives dataLength 3, and
        // more than 244 left fails.
        int32_t rest = io.Remaining();
        if (rest > static_cast<int32_t>(sizeof r.data))
            return false;
        r.dataLength = static_cast<uint8_t>(rest);
    }
    // On writing, a dataLength of 245 to 255 fails in Counted.
    return io.Counted(r.data, r.dataLength);
}

struct DatRecord101 {
    double values[5];
    uint8_t byte1, byte2;
};
template <class IO>
constexpr bool WalkRecord101(IO& io, DatRecord101& r)
{
    return io(r.values) && io(r.byte1) && io(r.byte2);
}

struct DatRecord102 {
    struct Entry {
        uint8_t byte1, byte2;
        double values[4];
    };
    double value1, value2;
    uint8_t count;
    // 255 entries hold any uint8 count, so Entries never refuses this record's count.
    Entry entries[255];
};
template <class IO>
constexpr bool WalkRecord102(IO& io, DatRecord102& r)
{
    // Each entry is 2 + 4 × 8 = 34 bytes after the 17-byte header.
    return io(r.value1) && io(r.value2) && io(r.count) &&
        io.Entries(r.entries, r.count,
            [](auto& e, DatRecord102::Entry& entry) { return e(entry.byte1) && e(entry.byte2) && e(entry.values); });
}
