#pragma once
// The position of a GGA sentence as an NMEA client reads it: checksum checked, latitude and
// longitude in signed degrees, the UTC time of day of the fix.
#include <optional>
#include <string_view>

namespace fixes {

struct GgaFix {
    double utcSecondsOfDay = 0;
    double latitude = 0;  // degrees, north positive
    double longitude = 0; // degrees, east positive
    double altitude = 0;  // metres above the geoid
    int quality = 0;      // 0: no fix
};

// Nothing for any other sentence, a wrong checksum or a GGA without a fix's fields.
std::optional<GgaFix> ParseGga(std::string_view line);

// Whether a sentence ("$...*hh") carries the checksum of its characters between '$' and '*'.
bool ChecksumHolds(std::string_view line);

} // namespace fixes
