#include "Host/OLIXSvc/module-protocol/Geodetic.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kEccentricitySquared = 0.006694379990141663;
constexpr double kAeSquared = 42697.67270718218; // a e^2
constexpr int kMaxRounds = 50;

// The height of a point at `latitude`, whose prime-vertical radius is `n`. Near the equator it is
// read off the distance `p` from the axis; nearer a pole it is read off the distance from the
// equatorial plane instead, since close to the axis p / cos(latitude) divides two tiny numbers
// (at 0.1 mm from the axis, one rounding of the latitude moves that quotient by tens of metres).
double HeightAt(double latitude, double n, double p, double z)
{
    if (std::fabs(latitude) > std::numbers::pi / 4)
        return std::fabs(z) / std::fabs(std::sin(latitude)) - n * (1.0 - kEccentricitySquared);
    return p / std::cos(latitude) - n;
}
} // namespace

GeodeticPosition EcefToGeodetic(double x, double y, double z)
{
    if (x == 0.0 && y == 0.0) {
        const double polarRadius = kSemiMajorAxis * std::sqrt(1.0 - kEccentricitySquared);
        const double latitude = z < 0.0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
        return {latitude, 0.0, z == 0.0 ? -kSemiMajorAxis : std::fabs(z) - polarRadius};
    }
    double longitude = std::atan2(y, x);
    if (longitude < 0.0)
        longitude += 2 * std::numbers::pi;
    const double p = std::sqrt(x * x + y * y);
    const double t = z / p;
    double height = std::sqrt(x * x + y * y + z * z) - kSemiMajorAxis;
    double latitude = std::atan(t / (1.0 - kAeSquared / (height + kSemiMajorAxis)));
    for (int round = 0; round < kMaxRounds; ++round) {
        const double sinLatitude = std::sin(latitude);
        const double n = kSemiMajorAxis / std::sqrt(1.0 - kEccentricitySquared * sinLatitude * sinLatitude);
        const double nextHeight = HeightAt(latitude, n, p, z);
        const double nextLatitude = std::atan(t / (1.0 - n * kEccentricitySquared / (nextHeight + n)));
        const bool settled = std::fabs(nextLatitude - latitude) < 1e-12 && std::fabs(nextHeight - height) < 1e-5;
        latitude = nextLatitude;
        height = nextHeight;
        if (settled)
            break;
    }
    return {latitude, longitude, height};
}
