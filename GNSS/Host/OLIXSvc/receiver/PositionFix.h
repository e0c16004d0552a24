#pragma once
// The one record in which a position solution travels from the conversion of a module packet to
// the published fix: the module's own fix (OLIX) or its RTK solution (OVARA). Plain data, copied
// by value; consumers in other layers read it by its byte offsets, which the asserts below pin.
// Every byte is a field (padding too), so copies and files of the record never carry stray bytes.
#include "Host/OLIXSvc/receiver/FixAccuracy.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

enum FixSource : uint32_t {
    eFixSourceNone = 0,
    eFixSourceOvara = 1,
    eFixSourceOlix = 2,
};

enum FixType : uint32_t {
    eFixOlixAutonomous = 0,
    eFixOlixStation = 1,     // differential, reference-station corrections
    eFixOlixSbas = 2,        // differential, SBAS corrections
    eFixOvaraFloat = 3,      // RTK solution types 7 and 8
    eFixOvaraFixed = 4,      // RTK solution types 9 and 10
    eFixOlixAutonomousT1 = 6, // as 0, 1 and 2 with the module's mode byte T2 set
    eFixOlixStationT1 = 7,
    eFixOlixSbasT1 = 8,
};

// Bits of the constellation mask by the system of each used satellite.
enum ConstellationBit : uint8_t {
    eConstellationGps = 0x01,
    eConstellationGlonass = 0x02,
    eConstellationGalileo = 0x04,
    eConstellationQzss = 0x08,
    eConstellationBeidou = 0x10,
    eConstellationSbas = 0x20,
};

struct PositionFix {
    static constexpr size_t kSatelliteRoom = 44;
    static constexpr uint32_t kNoQuality = 255;
    static constexpr uint32_t kPreciseQuality = 3;

    // Cleared and reset; the carried value E starts at 0.
    PositionFix() = default;

    // Every field back to its reset value except the carried value E.
    void Reset();

    bool IsAutonomousOlixFix() const;
    bool IsDifferentialOlixFix() const;
    bool IsUsableOvaraFix() const;
    bool IsPreciseOvaraFix() const;

    // Speeds, heading, accuracy and epoch time of a valid fix; false (nothing changed) otherwise.
    bool ComputeVelocityAndEllipse();
    // Fills `out` with the local sigmas and the error ellipse from the ECEF covariance, and the
    // residual statistics; the residual root-sum-square is computed for OLIX fixes only.
    void ComputeErrorEllipse(FixAccuracy& out) const;

    // Puts every non-finite number back to its reset value. A fix whose position, covariance or
    // accuracy held one no longer counts as valid. True when anything was replaced.
    bool ReplaceNonFiniteValues();

    uint32_t source = eFixSourceNone;
    uint32_t valid = 0;
    uint32_t secondStatus = 1;   // carried
    uint32_t solutionFlag = 1;   // 1: four unknowns (position and clock), otherwise three
    uint32_t fixType = eFixOlixAutonomous;
    uint8_t constellationMask = 0;
    uint8_t baroAided = 0;
    uint8_t padding1[2] = {};
    double latitude = 0.0;       // rad
    double longitude = 0.0;      // rad, -pi to pi
    double ellipsoidHeight = 0.0; // m
    double seaLevelHeight = 0.0; // m
    FixAccuracy accuracy;
    // Copies of the position and accuracy made when the fix manager takes the fix for selection.
    double receivedLatitude = 0.0;
    double receivedLongitude = 0.0;
    double receivedEllipsoidHeight = 0.0;
    double receivedSeaLevelHeight = 0.0;
    FixAccuracy receivedAccuracy;
    double epochTime = 0.0;      // the time of week when the derived values were computed
    double heading = 0.0;        // rad, 0 to 2 pi clockwise from north
    double speed3d = 0.0;        // m/s
    double horizontalSpeed = 0.0; // m/s
    double verticalSpeed = 0.0;  // m/s, magnitude of the up velocity
    double ecefPosition[3] = {}; // m
    float velocity[3] = {};      // east, north, up (m/s)
    float ecefVelocity[3] = {};  // m/s
    float positionCovariance[9] = {}; // ECEF xx, xy, xz, yy, yz, zz (m^2), then three reserved
    uint8_t padding2[4] = {};
    double timeOfWeek = 0.0;     // GPS seconds of week; -1.0 marks the fix manager's wake-up fix
    uint32_t gpsWeek = 0;
    uint8_t padding3[4] = {};
    double clockBias = 0.0;      // m
    float clockDrift = 0.0f;     // m/s
    uint32_t correctionsCurrent = 1;
    double carriedValue = 1.0;
    uint32_t carriedValueE = 0;  // not reset
    float correctionAge = 0.0f;  // s
    int32_t correctionStation = -1; // SBAS satellite or reference station; -1 none
    uint32_t quality = kNoQuality;  // RTK quality 0 to 10 of an OVARA fix
    uint8_t precise = 0;
    uint8_t satelliteBytes[kSatelliteRoom] = {}; // carried
    uint8_t correctionStatus = 0;
    uint8_t padding4[2] = {};
    uint32_t reserved[4] = {};
    float dilutions[4] = {};     // PDOP, HDOP, VDOP and a fourth value
    uint8_t usedCount = 0;       // at most 44
    uint8_t usedNumbers[kSatelliteRoom] = {};
    uint8_t usedSystems[kSatelliteRoom] = {}; // system index: 0 GPS, 1 SBAS, 2 GLONASS, 3 Galileo, 4 QZSS, 5 BeiDou
    uint8_t usedChannels[kSatelliteRoom] = {};
    uint8_t padding5[3] = {};
    double satelliteValues[kSatelliteRoom] = {}; // residual of used satellite i
};

static_assert(offsetof(PositionFix, latitude) == 24 && offsetof(PositionFix, accuracy) == 56);
static_assert(offsetof(PositionFix, receivedLatitude) == 144 && offsetof(PositionFix, receivedAccuracy) == 176);
static_assert(offsetof(PositionFix, velocity) == 328 && offsetof(PositionFix, timeOfWeek) == 392);
static_assert(offsetof(PositionFix, gpsWeek) == 400 && offsetof(PositionFix, clockBias) == 408);
static_assert(offsetof(PositionFix, clockDrift) == 416 && offsetof(PositionFix, carriedValueE) == 432);
static_assert(offsetof(PositionFix, quality) == 444 && offsetof(PositionFix, precise) == 448);
static_assert(offsetof(PositionFix, satelliteBytes) == 449 && offsetof(PositionFix, dilutions) == 512);
static_assert(offsetof(PositionFix, usedCount) == 528 && offsetof(PositionFix, usedNumbers) == 529);
static_assert(offsetof(PositionFix, usedSystems) == 573 && offsetof(PositionFix, usedChannels) == 617);
static_assert(offsetof(PositionFix, satelliteValues) == 664 && sizeof(PositionFix) == 1016);

// The angle wrapped into 0 to 2 pi; a non-finite angle gives 0.
double NormalizeAngle(double angle);

// Whether two times of week are of one epoch: the module's fix and its RTK fix state the same instant
// in different arithmetic, so they are compared to the half millisecond rather than bit for bit.
inline bool IsSameEpoch(double a, double b)
{
    return std::fabs(a - b) < 0.0005;
}
