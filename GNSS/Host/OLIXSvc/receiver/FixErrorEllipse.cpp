// The error ellipse and local sigmas of a fix, from its ECEF covariance.
#include "Host/OLIXSvc/receiver/PositionFix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kRotationReuse = 0.00015; // rad: closer fixes share the rotation

// Rows east, north, up of the rotation from ECEF to the local frame at a latitude and longitude.
// Fixes come in steps of a few metres, so the rotation is made again only when the fix has moved;
// each thread keeps its own.
struct LocalRotation {
    bool made = false;
    double latitude = 0.0;
    double longitude = 0.0;
    double rows[3][3] = {};

    const double (&For(double lat, double lon))[3][3]
    {
        if (made && std::fabs(lat - latitude) <= kRotationReuse && std::fabs(lon - longitude) <= kRotationReuse)
            return rows;
        const double sinLat = std::sin(lat), cosLat = std::cos(lat);
        const double sinLon = std::sin(lon), cosLon = std::cos(lon);
        const double east[3] = {-sinLon, cosLon, 0.0};
        const double north[3] = {-sinLat * cosLon, -sinLat * sinLon, cosLat};
        const double up[3] = {cosLat * cosLon, cosLat * sinLon, sinLat};
        std::copy_n(east, 3, rows[0]);
        std::copy_n(north, 3, rows[1]);
        std::copy_n(up, 3, rows[2]);
        made = true;
        latitude = lat;
        longitude = lon;
        return rows;
    }
};

thread_local LocalRotation t_rotation;

// Square root of a variance that rounding may have pushed just below 0.
double RootOfVariance(double variance) { return std::sqrt(std::max(variance, 0.0)); }

} // namespace

void PositionFix::ComputeErrorEllipse(FixAccuracy& out) const
{
    const double(&r)[3][3] = t_rotation.For(latitude, longitude);
    const float* c = positionCovariance;
    const double ecef[3][3] = {{c[0], c[1], c[2]}, {c[1], c[3], c[4]}, {c[2], c[4], c[5]}};
    double rc[3][3] = {}; // R C
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                rc[i][j] += r[i][k] * ecef[k][j];
    double local[3][3] = {}; // R C R^T
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                local[i][j] += rc[i][k] * r[j][k];

    const double ee = local[0][0], nn = local[1][1], uu = local[2][2], en = local[0][1];
    out.sigmaEast = RootOfVariance(ee);
    out.sigmaNorth = RootOfVariance(nn);
    out.sigmaUp = RootOfVariance(uu);
    out.eastNorthCovariance = en;

    const double d = ee - nn;
    const double theta = std::fabs(d) > 1e-10 ? 0.5 * std::atan2(2 * en, d) : 0.0;
    const double mean = (ee + nn) / 2;
    const double radius = 0.5 * std::sqrt(d * d + 4 * en * en);
    out.semiMajor = RootOfVariance(mean + radius);
    out.semiMinor = RootOfVariance(mean - radius);
    out.orientation = theta >= 0.0 ? kTwoPi - theta : -theta;

    const uint8_t used = std::min<uint8_t>(usedCount, kSatelliteRoom);
    if (source == eFixSourceOlix) {
        double sum = 0.0;
        for (uint8_t i = 0; i < used; ++i)
            sum += satelliteValues[i] * satelliteValues[i];
        out.residualRss = std::sqrt(sum);
    }
    const int unknowns = solutionFlag == 1 ? 4 : 3;
    out.degreesOfFreedom = static_cast<int16_t>(std::max(used - unknowns, 0));
    if (out.degreesOfFreedom > 0) {
        const float share = static_cast<float>(out.degreesOfFreedom) / static_cast<float>(used);
        out.varianceFactor = out.residualRss * out.residualRss / share;
    } else {
        out.varianceFactor = -1.0;
    }
}
