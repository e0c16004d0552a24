#pragma once
// What the simulated sky plays: where the receiver truly is (a fixed place, or a path at a speed and
// heading), when the play starts, which systems the module tracks, its elevation mask, the quality
// of its RTK fix, and the faults it shows at chosen epochs. A built-in default, or a small text file
// (format in docs/devices.md):
//   start 2400 345600          # GPS week and second of week of the first epoch
//   place 47.4 8.5 455.6       # latitude and longitude (degrees), ellipsoid height (metres)
//   motion 1.5 90              # speed (m/s) and heading (degrees from north); none: a fixed place
//   mask 10                    # elevation mask, degrees
//   systems GPS GLONASS Galileo BeiDou QZSS SBAS
//   rtk 9 6                    # RTK solution type (7 to 10) and quality (0 to 10); "rtk off": none
//   event 5 fatal              # at epoch 5: fatal, debug, performance, garbage, silence, speak
#include "Devices/SkyGeometry.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devices {

// Faults the module shows at an epoch: its fatal error packet, a burst of debug strings, a
// performance report, a burst of garbage bytes, or silence until it is told to speak again.
enum class SkyEvent { eFatal, eDebug, ePerformance, eGarbage, eSilence, eSpeak };

struct SkyScenario {
    uint16_t week = 2400;
    double startSeconds = 345600.0; // of the week
    Geodetic place{47.4 * 0.017453292519943295, 8.5 * 0.017453292519943295, 455.6};
    double speed = 0;   // metres per second
    double heading = 0; // radians from north
    double elevationMask = 10.0 * 0.017453292519943295;
    uint32_t constellations = 0x3F; // the platform packet's constellation word
    uint8_t rtkSolutionType = 9;    // 0: no RTK fix
    uint8_t rtkQuality = 6;
    std::multimap<uint32_t, SkyEvent> events; // by epoch

    static SkyScenario BuiltIn() { return {}; }
    // Nothing when the text does not hold; `error` then names the line and what is wrong with it.
    static std::optional<SkyScenario> Parse(std::string_view text, std::string* error = nullptr);
    static std::optional<SkyScenario> FromFile(const std::filesystem::path& file, std::string* error = nullptr);

    // The truth `seconds` after the start.
    Geodetic PlaceAt(double seconds) const;
    // East, north and up velocity, metres per second.
    Ecef VelocityEnu() const;
};

} // namespace devices
