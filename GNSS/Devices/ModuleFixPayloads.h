#pragma once
// The module's report of each navigation epoch: no fix (id 2), fix (id 3, full and mini form),
// RTK no fix (id 36) and RTK fix (id 37).
#include "Devices/ModulePayloadWriter.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace devices {

struct NoFixPayload {
    static constexpr uint8_t kId = 2;
    uint32_t timeOfWeek = 0; // milliseconds
    uint8_t reason = 0;
    void Write(PayloadWriter& out) const;
};

// One satellite used in a fix.
struct UsedSatellite {
    uint8_t number = 0;
    uint8_t system = 0; // system index; not sent in the mini form
    uint8_t issue = 0;  // carried
    uint8_t channel = 0; // its measurement channel block
};

// Fix (id 3): sub-ID 1 full, 2 mini. `satelliteValues` and `listP` hold one entry more than the
// used satellites (the full form sends them only when a satellite is used). The mini form leaves
// out list Q, list P, the systems, value E, the pairs, solution bytes 6 to 8, the station, the
// double triple and the correction age.
struct FixPayload {
    static constexpr uint8_t kId = 3;
    static constexpr uint8_t kFull = 1;
    static constexpr uint8_t kMini = 2;
    uint8_t subId = kFull;
    uint32_t timeOfWeek = 0; // milliseconds
    double clockBias = 0;    // metres
    double valueB = 0;
    float clockDrift = 0; // metres per second
    uint16_t week = 0;
    uint8_t status = 0;
    std::vector<uint32_t> listQ; // at most 10
    std::vector<UsedSatellite> used; // at most 43
    float covariance[6] = {}; // ECEF xx, xy, xz, yy, yz, zz
    double latitude = 0;      // radians
    double longitude = 0;     // radians
    double altitude = 0;      // metres above sea level
    double ellipsoidHeight = 0;
    double ecef[3] = {};
    float velocityEnu[3] = {};
    float velocityEcef[3] = {};
    float dilutions[8] = {}; // PDOP, HDOP, VDOP, a fourth, then four carried
    std::vector<uint32_t> listP;         // used.size() + 1 entries
    std::vector<float> satelliteValues; // used.size() + 1 entries
    uint32_t valueE = 0;
    std::vector<std::pair<uint8_t, uint8_t>> pairs; // at most 44
    uint8_t solution[9] = {}; // S1 dimension, S2 correction mode, S3 status, S4 source, S6 SBAS satellite
    int16_t stationId = 0;
    double doubleTriple[3] = {};
    float correctionAge = 0; // seconds
    uint8_t correctionsUsed = 0;
    uint32_t valuesH[3] = {};
    uint8_t mode[5] = {}; // T2 fix-type family, T4 baro aided
    void Write(PayloadWriter& out) const;
};

struct RtkNoFixPayload {
    static constexpr uint8_t kId = 36;
    void Write(PayloadWriter&) const {}
};

struct RtkSatellite {
    uint8_t number = 0;
    uint8_t system = 0; // 0 GPS, 1 GLONASS, 2 Galileo, 3 to 5 SBAS, 6 QZSS, 7 BeiDou
    uint8_t byte = 0;
};

// RTK fix (id 37): at most 24 satellites.
struct RtkFixPayload {
    static constexpr uint8_t kId = 37;
    uint32_t timeOfWeek = 0; // milliseconds
    double timeOfWeekSeconds = 0;
    uint16_t week = 0;
    uint8_t solutionType = 0;
    uint8_t r1 = 0, r2 = 0;
    uint8_t quality = 0;
    double ecef[3] = {};
    double covariance[9] = {}; // row by row
    float dilutions[4] = {};
    double residual = 0;
    double carried = 0;
    uint8_t countByte = 0;
    std::vector<RtkSatellite> satellites;
    double correctionAge = 0;
    uint32_t value1 = 0;
    uint8_t bytes[5] = {}; // the fourth: no corrections; the fifth: precise
    double double1 = 0;
    uint8_t byte1 = 0;
    double double2 = 0;
    uint8_t bytes2[2] = {};
    uint32_t value2 = 0;
    uint8_t r3 = 0, r4 = 0, r5 = 0;
    int16_t stationId = 0;
    void Write(PayloadWriter& out) const;
};

} // namespace devices
