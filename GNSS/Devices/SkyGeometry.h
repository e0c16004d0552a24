#pragma once
// The earth-bound geometry of the simulated sky: WGS-84 positions, the look from a receiver to a
// satellite, and the dilutions of precision of a set of looks. Written for the virtual module alone,
// apart from the service's geodesy, so that the two check each other.
#include <array>
#include <optional>
#include <span>

namespace devices {

namespace wgs84 {
inline constexpr double kSemiMajorAxis = 6378137.0;
inline constexpr double kFlattening = 1.0 / 298.257223563;
inline constexpr double kEccentricitySquared = kFlattening * (2.0 - kFlattening);
inline constexpr double kEarthRotation = 7.2921151467e-5; // radians per second
inline constexpr double kGravitation = 3.986005e14;       // m^3/s^2, as the broadcast orbits use it
} // namespace wgs84

inline constexpr double kSpeedOfLight = 299792458.0;

using Ecef = std::array<double, 3>; // metres

struct Geodetic {
    double latitude = 0;  // radians
    double longitude = 0; // radians
    double height = 0;    // metres above the ellipsoid
};

Ecef ToEcef(const Geodetic& place);

// East, north and up unit vectors at a place, in ECEF.
struct LocalFrame {
    Ecef east, north, up;
    explicit LocalFrame(const Geodetic& place);
};

// A satellite seen from a receiver.
struct Look {
    double elevation = 0; // radians
    double azimuth = 0;   // radians, 0 to 2 pi, clockwise from north
    double range = 0;     // metres, geometric
    Ecef lineOfSight{};   // unit vector from the receiver to the satellite
};

Look LookAt(const Geodetic& receiver, const Ecef& satellite);

struct Dilutions {
    double position = 0, horizontal = 0, vertical = 0, time = 0;
};

// From the lines of sight (one clock); nothing with fewer than four satellites or a geometry that
// cannot be solved.
std::optional<Dilutions> DilutionsOf(const LocalFrame& frame, std::span<const Look> looks);

} // namespace devices
