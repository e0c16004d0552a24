#pragma once
// The accuracy of a position fix: residuals, the horizontal error ellipse, the local sigmas and
// the statistics of the solution. Every byte is a field (padding too), so copies and files of the
// record never carry stray bytes.
#include <cstdint>

struct FixAccuracy {
    double residualRss = 0.0;       // root-sum-square of the used satellites' residuals
    double semiMajor = 0.0;         // horizontal error ellipse, one sigma (m)
    double semiMinor = 0.0;         // m
    double orientation = 0.0;       // angle of the semi-major axis (rad)
    double sigmaEast = 0.0;         // m
    double sigmaNorth = 0.0;        // m
    double sigmaUp = 0.0;           // m
    double eastNorthCovariance = 0.0; // m^2
    int16_t degreesOfFreedom = 0;   // used satellites minus unknowns, not below 0
    uint8_t padding1[6] = {};
    double varianceFactor = 1.0;    // -1.0 when there are no degrees of freedom
    uint32_t computed = 0;          // 1 once the values above are computed
    uint8_t padding2[4] = {};
};
static_assert(sizeof(FixAccuracy) == 88, "the accuracy block is read by its byte offsets");
