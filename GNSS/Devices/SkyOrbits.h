#pragma once
// The virtual module's own almanac: the satellites of every system it tracks on Keplerian orbits,
// with plausible elements per system, and where each satellite is at a given time.
#include "Devices/SkyGeometry.h"

#include <cstdint>
#include <vector>

namespace devices {

// System indices, as the module's payloads number the systems.
enum SkySystem : uint8_t { kGps = 0, kSbas = 1, kGlonass = 2, kGalileo = 3, kQzss = 4, kBeidou = 5, kSystemCount = 6 };

// The bit of a system in the platform packet's constellation word.
uint32_t ConstellationBit(SkySystem system);
inline constexpr uint32_t kAllConstellations = 0x3F;

// Broadcast-style Keplerian elements at the reference time.
struct OrbitElements {
    double sqrtA = 0;         // square-root metres
    double eccentricity = 0;
    double inclination = 0;   // radians
    double ascension = 0;     // longitude of the ascending node at the week's start, radians
    double ascensionRate = 0; // radians per second
    double perigee = 0;       // argument of perigee, radians
    double meanAnomaly = 0;   // at the reference time, radians
    double referenceTime = 0; // seconds of the module's week
};

struct OrbitingSatellite {
    SkySystem system = kGps;
    uint8_t number = 0; // as the module numbers the system's satellites (SBAS 120..., QZSS 193...)
    OrbitElements orbit;
};

// The satellites of the systems whose constellation bits are set.
std::vector<OrbitingSatellite> BuiltInAlmanac(uint32_t constellations);

// The satellite's ECEF position at `seconds` of the module's week (may run past the week's end).
Ecef OrbitPosition(const OrbitElements& orbit, double seconds);

} // namespace devices
