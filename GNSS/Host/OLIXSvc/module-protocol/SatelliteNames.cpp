#include "Host/OLIXSvc/module-protocol/SatelliteNames.h"

#include <cstdio>
#include <cstring>

namespace {
struct SystemNaming {
    char letter;
    uint32_t first;
    uint32_t last;
    bool threeDigits;
};

constexpr SystemNaming kSystems[6] = {
    {'G', 1, 32, false},    // GPS
    {'S', 120, 158, true},  // SBAS
    {'R', 1, 24, false},    // GLONASS
    {'E', 1, 36, false},    // Galileo
    {'Q', 193, 197, true},  // QZSS
    {'C', 1, 30, false},    // BeiDou
};
} // namespace

char GetSystemLetter(uint32_t systemIndex)
{
    return systemIndex < 6 ? kSystems[systemIndex].letter : '?';
}

void FormatSVName(uint32_t systemIndex, uint32_t satelliteNumber, char (&name)[8])
{
    // The name is formatted into a local copy first: system 1 with number 120 gives "S120" through
    // "%c%3u", and system 0 with number 5 gives "G05" through "%c%02u".
    char local[8] = "????";
    if (systemIndex < 6) {
        const SystemNaming& system = kSystems[systemIndex];
        if (satelliteNumber >= system.first && satelliteNumber <= system.last)
            std::snprintf(local, sizeof local, system.threeDigits ? "%c%3u" : "%c%02u", system.letter, satelliteNumber);
    }
    std::memset(name, 0, sizeof name);
    std::memcpy(name, local, std::strlen(local));
}
