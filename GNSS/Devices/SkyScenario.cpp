/*
 * Reads a scenario from text. Each line is split into tokens, and blank or comment-only lines are
 * skipped. The first token names a setting, which TakeLine checks and stores into a SkyScenario
 * that starts from the built-in defaults. The first line that does not hold stops the parse and is
 * reported with its line number and reason. A later line with the same key replaces the earlier
 * value, except events, which accumulate. FromFile only reads the file whole and hands the text to
 * Parse. PlaceAt and VelocityEnu then turn the stored place, speed and heading into the receiver's
 * true position and velocity.
 */
#include "Devices/SkyScenario.h"

#include "Devices/SkyOrbits.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace devices {

namespace {
// Settings are written in degrees and stored in radians; this is the factor between them.
constexpr double kDegree = std::numbers::pi / 180.0;

// A '#' starts a comment even inside a token, and a trailing '\r' from CRLF files counts as blank.
// For example, "mask 10# deg" gives {"mask", "10"}.
std::vector<std::string_view> Tokens(std::string_view line)
{
    std::vector<std::string_view> tokens;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        if (at >= line.size() || line[at] == '#')
            break;
        const size_t end = line.find_first_of(" \t\r#", at);
        tokens.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? line.size() : end;
    }
    return tokens;
}

// The whole token must parse, so "10x" fails. A negative or oversized value fails for unsigned
// types (week 70000 does not fit uint16_t), and inf or nan is rejected for floating types.
template <typename T>
bool Number(std::string_view token, T& value)
{
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc{} && end == token.data() + token.size() && (!std::is_floating_point_v<T> || std::isfinite(value));
}

// Both ends are inclusive, so "mask 60" and "mask 0" are both accepted.
bool InRange(double value, double low, double high)
{
    return value >= low && value <= high;
}

// Lookups are case-sensitive, so "gps" is an unknown system.
const std::map<std::string_view, SkySystem> kSystems{{"GPS", kGps}, {"GLONASS", kGlonass}, {"Galileo", kGalileo},
    {"BeiDou", kBeidou}, {"QZSS", kQzss}, {"SBAS", kSbas}};
const std::map<std::string_view, SkyEvent> kEvents{{"fatal", SkyEvent::eFatal}, {"debug", SkyEvent::eDebug},
    {"performance", SkyEvent::ePerformance}, {"garbage", SkyEvent::eGarbage}, {"silence", SkyEvent::eSilence},
    {"speak", SkyEvent::eSpeak}};

// Takes one line's setting into the scenario; the reason when it does not hold.
std::optional<std::string> TakeLine(SkyScenario& s, const std::vector<std::string_view>& t)
{
    // The token list is never empty here, because Parse skips lines without tokens.
    const std::string_view key = t[0];
    const size_t args = t.size() - 1;
    const auto count = [&](size_t n) -> std::optional<std::string> {
        if (args != n)
            return std::string(key) + " takes " + std::to_string(n) + " value(s)";
        return std::nullopt;
    };
    if (key == "start") {
        if (auto bad = count(2))
            return bad;
        uint16_t week = 0;
        double seconds = 0;
        // The second may be fractional; only its range is checked.
        if (!Number(t[1], week) || !Number(t[2], seconds) || !InRange(seconds, 0, 604799))
            return "start: a GPS week and a second of week (0 to 604799)";
        s.week = week, s.startSeconds = seconds;
    } else if (key == "place") {
        if (auto bad = count(3))
            return bad;
        double lat = 0, lon = 0, height = 0;
        // PlaceAt divides by the cosine of the latitude, which is zero at the poles; the ±89
        // degree limit keeps the place away from them.
        if (!Number(t[1], lat) || !Number(t[2], lon) || !Number(t[3], height) || !InRange(lat, -89.0, 89.0)
            || !InRange(lon, -180.0, 180.0) || !InRange(height, -500.0, 20000.0))
            return "place: latitude (-89 to 89), longitude (-180 to 180) in degrees, height (-500 to 20000 m)";
        s.place = {lat * kDegree, lon * kDegree, height};
    } else if (key == "motion") {
        if (auto bad = count(2))
            return bad;
        double speed = 0, heading = 0;
        if (!Number(t[1], speed) || !Number(t[2], heading) || !InRange(speed, 0, 500) || !InRange(heading, 0, 360))
            return "motion: speed (0 to 500 m/s) and heading (0 to 360 degrees)";
        s.speed = speed, s.heading = heading * kDegree;
    } else if (key == "mask") {
        if (auto bad = count(1))
            return bad;
        double mask = 0;
        if (!Number(t[1], mask) || !InRange(mask, 0, 60))
            return "mask: an elevation (0 to 60 degrees)";
        s.elevationMask = mask * kDegree;
    } else if (key == "systems") {
        if (args == 0)
            return "systems: at least one of GPS GLONASS Galileo BeiDou QZSS SBAS";
        // Cleared first so that the listed systems replace the default set rather than add to it;
        // a system named twice only sets its bit again.
        s.constellations = 0;
        for (size_t i = 1; i < t.size(); ++i) {
            const auto found = kSystems.find(t[i]);
            if (found == kSystems.end())
                return "systems: unknown system " + std::string(t[i]);
            s.constellations |= ConstellationBit(found->second);
        }
    } else if (key == "rtk") {
        // Checked before the count, so a single "off" is accepted. It clears only the solution
        // type and leaves the quality as it was.
        if (args == 1 && t[1] == "off") {
            s.rtkSolutionType = 0;
            return std::nullopt;
        }
        if (auto bad = count(2))
            return bad;
        unsigned type = 0, quality = 0;
        // The values are parsed as unsigned and range-checked before narrowing, so 300 is rejected
        // rather than wrapping to 44 in uint8_t.
        if (!Number(t[1], type) || !Number(t[2], quality) || type < 7 || type > 10 || quality > 10)
            return "rtk: a solution type (7 to 10) and a quality (0 to 10), or off";
        s.rtkSolutionType = static_cast<uint8_t>(type), s.rtkQuality = static_cast<uint8_t>(quality);
    } else if (key == "event") {
        if (auto bad = count(2))
            return bad;
        uint32_t epoch = 0;
        const auto found = kEvents.find(t[2]);
        if (!Number(t[1], epoch) || found == kEvents.end())
            return "event: an epoch and one of fatal debug performance garbage silence speak";
        // A multimap, so several events may share an epoch: "event 5 fatal" and "event 5 debug"
        // are both kept.
        s.events.emplace(epoch, found->second);
    } else {
        return "unknown setting " + std::string(key);
    }
    return std::nullopt;
}
} // namespace

std::optional<SkyScenario> SkyScenario::Parse(std::string_view text, std::string* error)
{
    SkyScenario scenario;
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // When no newline is left, the rest is the last line and the loop ends after it.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::vector<std::string_view> tokens = Tokens(line);
        if (tokens.empty())
            continue;
        if (const auto bad = TakeLine(scenario, tokens)) {
            if (error)
                *error = "line " + std::to_string(lineNumber) + ": " + *bad;
            return std::nullopt;
        }
    }
    return scenario;
}

std::optional<SkyScenario> SkyScenario::FromFile(const std::filesystem::path& file, std::string* error)
{
    std::ifstream in(file);
    if (!in) {
        if (error)
            *error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

// Dead-reckons from the start place. The north and east distances are converted to angles with the
// meridian radius M = a(1-e²)/W³ and the prime-vertical radius N = a/W, the latter taken at the
// mid latitude. Height is kept. For example, at 1.5 m/s heading 90° for 100 s from 47.4°, 150 m
// east over (N+h)·cos(lat) ≈ 4.33e6 m gives about 3.47e-5 rad of longitude.
Geodetic SkyScenario::PlaceAt(double seconds) const
{
    const double north = speed * std::cos(heading) * seconds;
    const double east = speed * std::sin(heading) * seconds;
    const double sinLat = std::sin(place.latitude);
    const double w = std::sqrt(1.0 - wgs84::kEccentricitySquared * sinLat * sinLat);
    const double meridian = wgs84::kSemiMajorAxis * (1.0 - wgs84::kEccentricitySquared) / (w * w * w);
    Geodetic at = place;
    at.latitude += north / (meridian + place.height);
    const double middle = 0.5 * (place.latitude + at.latitude);
    const double sinMiddle = std::sin(middle);
    const double normal = wgs84::kSemiMajorAxis / std::sqrt(1.0 - wgs84::kEccentricitySquared * sinMiddle * sinMiddle);
    // std::remainder keeps the longitude within -π to π across the antimeridian.
    at.longitude = std::remainder(at.longitude + east / ((normal + place.height) * std::cos(middle)), 2.0 * std::numbers::pi);
    return at;
}

// East is sin(heading) and north is cos(heading), so a heading of 90° gives (speed, 0, 0).
Ecef SkyScenario::VelocityEnu() const
{
    return {speed * std::sin(heading), speed * std::cos(heading), 0.0};
}

} // namespace devices
