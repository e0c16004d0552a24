#pragma once
// The broadcast navigation data the module reports (ids 5 to 13 and 30). Values the module gives no
// meaning for are named by their payload offset and carried as they are.
#include "Devices/ModulePayloadWriter.h"

#include <cstdint>

namespace devices {

// Module system codes: the sub-ID of almanacs and ephemerides.
enum ModuleSystemCode : uint8_t { kCodeGps = 0, kCodeGlonass = 1, kCodeSbas = 2, kCodeGalileo = 3, kCodeQzss = 4, kCodeBeidou = 5 };

// GPS, Galileo, QZSS and BeiDou almanac block, from offset 2.
struct KeplerAlmanacBlock {
    float eccentricity = 0;
    float referenceTime = 0; // seconds of week
    float inclination = 0;   // radians
    float ascensionRate = 0; // radians per second
    float sqrtA = 0;         // square-root metres
    float ascension = 0;     // right ascension at reference time, radians
    float perigee = 0;       // argument of perigee, radians
    float meanAnomaly = 0;   // radians
    float clockBias = 0;     // seconds
    float clockDrift = 0;    // seconds per second
    uint32_t at42[6] = {};
    float timeValue = 0; // not above 0: no almanac
    int16_t week = 0;
    int16_t at72 = 0;
    uint8_t at74 = 0, at75 = 0, at76 = 0;
    uint16_t health = 0;
    // Sent for Galileo only.
    uint32_t at79 = 0;
    uint8_t at83 = 0, at84 = 0, at85 = 0;
};

struct GlonassAlmanacBlock {
    double at2[8] = {};
    uint16_t at66 = 0;
    uint8_t at68 = 0, at69 = 0, at70 = 0;
    int8_t at71 = 0;
};

struct SbasAlmanacBlock {
    double at2[6] = {};
    uint32_t at50 = 0;
    uint16_t at54 = 0;
    uint8_t at56 = 0, at57 = 0;
};

// Almanac (id 5); the sub-ID (module system code) picks the block that is sent.
struct AlmanacPayload {
    static constexpr uint8_t kId = 5;
    uint8_t subId = kCodeGps;
    uint8_t satellite = 0;
    uint8_t systemIndex = 0;
    KeplerAlmanacBlock kepler;
    GlonassAlmanacBlock glonass;
    SbasAlmanacBlock sbas;
    void Write(PayloadWriter& out) const;
};

// Orbit part of the GPS-type and Galileo ephemerides (151 bytes).
struct OrbitPart {
    double doubles[14] = {};
    float singles[9] = {};
    uint16_t perSatellite = 0;
    uint8_t last = 0;
    void Write(PayloadWriter& out) const;
};

// A u16 and a u32 that travel together.
struct WordPair {
    uint16_t word = 0;
    uint32_t value = 0;
    void Write(PayloadWriter& out) const;
};

struct GpsEphemerisBlock {
    float timeValue = 0; // whole seconds
    float clock6 = 0;
    uint32_t clock10 = 0;
    float clockTime14 = 0;
    float clock18 = 0, clock22 = 0, clock26 = 0;
    uint32_t clock30 = 0;
    uint16_t clock34 = 0, clock36 = 0;
    uint8_t clock38[4] = {};
    OrbitPart orbit;
    uint8_t ephemerisSatellite = 0;
    uint8_t at194[6] = {};
};

struct GlonassEphemerisBlock {
    double at2[14] = {};
    uint32_t at114[5] = {};
    uint16_t at134[4] = {};
    uint8_t at142 = 0, at143 = 0;
    int8_t at144 = 0;
    uint8_t slot = 0; // 1..24
    int16_t at146 = 0;
    uint8_t at148[13] = {};
};

struct SbasEphemerisBlock {
    double at2[11] = {};
    uint32_t at90 = 0;
    uint16_t at94 = 0;
    uint8_t at96 = 0, at97 = 0;
};

struct GalileoEphemerisBlock {
    uint8_t satellite = 0; // 1..36
    uint8_t at3 = 0;
    uint32_t at4 = 0;
    OrbitPart orbit;
    WordPair pair159;
    uint16_t at165 = 0;
    uint8_t at167 = 0, at168 = 0, at169 = 0;
    uint8_t at170[3] = {}, at173[3] = {}, at176[3] = {};
    uint32_t at179 = 0;
    double at183[4] = {};
    uint8_t at215 = 0;
    double at216 = 0;
    uint8_t at224 = 0, at225 = 0, at226 = 0;
    uint16_t at227 = 0;
};

// Ephemeris (id 6); the sub-ID (module system code) picks the block that is sent.
struct EphemerisPayload {
    static constexpr uint8_t kId = 6;
    uint8_t subId = kCodeGps;
    uint8_t satellite = 0;
    uint8_t systemIndex = 0;
    GpsEphemerisBlock gps;
    GlonassEphemerisBlock glonass;
    SbasEphemerisBlock sbas;
    GalileoEphemerisBlock galileo;
    void Write(PayloadWriter& out) const;
};

// UTC parameters (id 7; also part of the Galileo system data).
struct UtcPayload {
    static constexpr uint8_t kId = 7;
    uint8_t at0[8] = {};
    uint32_t at8 = 0;
    float referenceTime = 0; // seconds of week
    int16_t leapSeconds = 0;
    int16_t referenceWeek = 0;
    int16_t changeWeek = 0;
    int16_t changeDay = 0;
    int16_t leapSecondsAfter = 0;
    uint8_t at26 = 0;
    void Write(PayloadWriter& out) const;
};

struct IonoPayload {
    static constexpr uint8_t kId = 8;
    uint32_t coefficients[8] = {};
    uint8_t at32 = 0;
    void Write(PayloadWriter& out) const;
};

struct GpsMessagePayload {
    static constexpr uint8_t kId = 9;
    uint8_t at0 = 0;
    uint32_t at1 = 0;
    uint16_t at5 = 0;
    uint8_t message[23] = {};
    void Write(PayloadWriter& out) const;
};

// Almanac health (id 10): 32 health bytes for GPS (sub-ID 0), 5 for QZSS (sub-ID 4).
struct AlmanacHealthPayload {
    static constexpr uint8_t kId = 10;
    uint8_t subId = 0;
    uint8_t first = 0;
    uint8_t health[32] = {};
    uint8_t last = 0;
    void Write(PayloadWriter& out) const;
};

struct RawNavPayload {
    static constexpr uint8_t kId = 11;
    uint32_t words[10] = {};
    uint8_t at40 = 0;
    uint8_t at41 = 0;
    uint8_t at42 = 0;
    int8_t at43 = 0;
    uint8_t at44 = 0;
    void Write(PayloadWriter& out) const;
};

struct WaasMessagePayload {
    static constexpr uint8_t kId = 12;
    uint32_t at0 = 0;
    uint32_t message[8] = {}; // the 256 bits of the SBAS message
    uint16_t at36 = 0;
    uint8_t at38 = 0, at39 = 0, at40 = 0;
    void Write(PayloadWriter& out) const;
};

// SBAS ionosphere grid (id 13): one entry per grid point of a band.
struct WaasIonoPayload {
    static constexpr uint8_t kId = 13;
    struct GridPoint {
        uint16_t value = 0;
        uint8_t first = 0;
        uint8_t second = 0;
    };
    uint32_t at0[14] = {};
    GridPoint grid[201] = {};
    uint8_t last = 0;
    void Write(PayloadWriter& out) const;
};

struct GalileoSystemDataPayload {
    static constexpr uint8_t kId = 30;
    static constexpr uint8_t kSubId = 3;
    uint8_t at0 = 0, at1 = 0, at2 = 0;
    uint32_t at3 = 0;
    WordPair pair7;
    double at13[3] = {};
    uint8_t at37[5] = {};
    UtcPayload utc;
    double at69[2] = {};
    uint32_t at85 = 0;
    uint16_t at89 = 0;
    uint8_t at91 = 0, at92 = 0;
    void Write(PayloadWriter& out) const;
};

} // namespace devices
