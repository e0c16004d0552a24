/*
 * Builds the simulated almanac and moves its orbits. BuiltInAlmanac appends the systems in a fixed
 * order: evenly spaced planes for the medium orbits, and geosynchronous satellites for QZSS and
 * SBAS, all sharing one reference time. OrbitPosition turns any of these element sets into an
 * earth-fixed position at a time of week. The append order is the order in which ViewAt later
 * lists visible satellites.
 */
#include "Devices/SkyOrbits.h"

#include <cmath>
#include <numbers>

namespace devices {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;
constexpr double kReferenceTime = 345600.0; // the almanacs' reference: Thursday midnight
constexpr double kNodeRate = -8.0e-9;       // radians per second, the slow drift of a MEO plane

// A constellation of `planes` evenly spaced planes with `perPlane` satellites each, the planes'
// satellites staggered so that they do not rise together. Numbers run from `first`.
void AddWalker(std::vector<OrbitingSatellite>& out, SkySystem system, uint8_t first, int planes, int perPlane,
    double radius, double inclination, double eccentricity)
{
    for (int p = 0; p < planes; ++p) {
        for (int s = 0; s < perPlane; ++s) {
            OrbitingSatellite sat;
            sat.system = system;
            // Numbers are consecutive across planes; for GPS, plane 2 slot 3 is 1 + 8 + 3 = 12.
            sat.number = static_cast<uint8_t>(first + p * perPlane + s);
            // Storing the root of the radius makes the semi-major axis equal to that radius.
            sat.orbit.sqrtA = std::sqrt(radius);
            sat.orbit.eccentricity = eccentricity;
            sat.orbit.inclination = inclination;
            sat.orbit.ascension = 2.0 * kPi * p / planes;
            sat.orbit.ascensionRate = kNodeRate;
            sat.orbit.perigee = 0.3 * p;
            // Each plane shifts by a quarter slot, and remainder folds the angle into -pi to pi;
            // for GPS, plane 1 slot 0 starts at 2pi · 0.25 / 4 = pi/8.
            sat.orbit.meanAnomaly = std::remainder(2.0 * kPi * (s + 0.25 * p) / perPlane, 2.0 * kPi);
            sat.orbit.referenceTime = kReferenceTime;
            out.push_back(sat);
        }
    }
}

constexpr double kGeostationaryRadius = 42164170.0;

// A satellite that keeps its place over `longitude` (or loops about it when inclined): its node
// turns with the earth.
OrbitingSatellite Geosynchronous(SkySystem system, uint8_t number, double longitude, double inclination,
    double eccentricity, double meanAnomaly)
{
    OrbitingSatellite sat;
    sat.system = system;
    sat.number = number;
    sat.orbit.sqrtA = std::sqrt(kGeostationaryRadius);
    sat.orbit.eccentricity = eccentricity;
    sat.orbit.inclination = inclination;
    sat.orbit.perigee = -kPi / 2.0;
    sat.orbit.referenceTime = kReferenceTime;
    sat.orbit.meanAnomaly = meanAnomaly;
    // At the reference time the satellite passes its node plus perigee and mean anomaly; pick the
    // node so that it stands over the longitude then.
    sat.orbit.ascension = longitude - sat.orbit.perigee - meanAnomaly + wgs84::kEarthRotation * kReferenceTime;
    return sat;
}
} // namespace

uint32_t ConstellationBit(SkySystem system)
{
    switch (system) {
    case kGps: return 0x01;
    case kGlonass: return 0x02;
    case kGalileo: return 0x04;
    case kBeidou: return 0x08;
    case kQzss: return 0x10;
    case kSbas: return 0x20;
    default: return 0;
    }
}

std::vector<OrbitingSatellite> BuiltInAlmanac(uint32_t constellations)
{
    std::vector<OrbitingSatellite> out;
    // All systems together give 24 GPS (1 to 24), 24 GLONASS, 24 Galileo, 24 BeiDou (19 to 42), 3
    // QZSS (193 to 195) and 5 SBAS satellites.
    if (constellations & ConstellationBit(kGps))
        AddWalker(out, kGps, 1, 6, 4, 26559710.0, 55.0 * kDegree, 0.01);
    if (constellations & ConstellationBit(kGlonass))
        AddWalker(out, kGlonass, 1, 3, 8, 25508200.0, 64.8 * kDegree, 0.001);
    if (constellations & ConstellationBit(kGalileo))
        AddWalker(out, kGalileo, 1, 3, 8, 29600318.0, 56.0 * kDegree, 0.0002);
    if (constellations & ConstellationBit(kBeidou))
        AddWalker(out, kBeidou, 19, 3, 8, 27906100.0, 55.0 * kDegree, 0.001);
    if (constellations & ConstellationBit(kQzss)) {
        for (uint8_t i = 0; i < 3; ++i)
            out.push_back(Geosynchronous(kQzss, static_cast<uint8_t>(193 + i), 136.0 * kDegree, 41.0 * kDegree, 0.075,
                2.0 * kPi * i / 3.0));
    }
    if (constellations & ConstellationBit(kSbas)) {
        // Longitudes are in degrees east, and negative values lie west.
        const struct { uint8_t number; double longitude; } geostationary[] = {{123, -31.5}, {126, 25.0}, {136, 5.0},
            {131, -117.0}, {137, 127.0}};
        for (const auto& g : geostationary)
            out.push_back(Geosynchronous(kSbas, g.number, g.longitude * kDegree, 0.0, 0.0, 0.0));
    }
    return out;
}

Ecef OrbitPosition(const OrbitElements& orbit, double seconds)
{
    const double a = orbit.sqrtA * orbit.sqrtA;
    const double dt = seconds - orbit.referenceTime;
    const double meanMotion = std::sqrt(wgs84::kGravitation / (a * a * a));
    const double mean = orbit.meanAnomaly + meanMotion * dt;
    double eccentric = mean;
    // Fixed-point iteration of Kepler's equation converges for any eccentricity below 1; the
    // largest used here is 0.075.
    for (int i = 0; i < 20; ++i)
        eccentric = mean + orbit.eccentricity * std::sin(eccentric);
    const double e = orbit.eccentricity;
    const double trueAnomaly = std::atan2(std::sqrt(1.0 - e * e) * std::sin(eccentric), std::cos(eccentric) - e);
    const double latitudeArgument = trueAnomaly + orbit.perigee;
    const double radius = a * (1.0 - e * std::cos(eccentric));
    const double x = radius * std::cos(latitudeArgument);
    const double y = radius * std::sin(latitudeArgument);
    // Subtracting the earth's rotation since the week's start turns the inertial node into an
    // earth-fixed longitude, which makes the result ECEF.
    const double node = orbit.ascension + (orbit.ascensionRate - wgs84::kEarthRotation) * dt
        - wgs84::kEarthRotation * orbit.referenceTime;
    const double cosNode = std::cos(node), sinNode = std::sin(node);
    const double cosI = std::cos(orbit.inclination), sinI = std::sin(orbit.inclination);
    // Rotates the in-plane point by the inclination and then by the node.
    return {x * cosNode - y * cosI * sinNode, x * sinNode + y * cosI * cosNode, y * sinI};
}

} // namespace devices
