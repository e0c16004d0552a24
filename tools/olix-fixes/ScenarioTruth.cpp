/*
 * Puts a fix's UTC time onto the scenario's clock and gives the scenario's position and geoid
 * height there. It also gives a flat-earth distance for comparing the two places.
 */
#include "ScenarioTruth.h"

#include "Devices/SimulatedSky.h"

#include <cmath>

namespace fixes {
namespace {
constexpr double kDaySeconds = 86400.0;
constexpr double kDegree = 0.017453292519943295;
constexpr double kEarthRadius = 6371000.0;
} // namespace

ScenarioTruth::ScenarioTruth(devices::SkyScenario scenario)
    : m_scenario(std::move(scenario)), m_leapSeconds(devices::SimulatedSky(m_scenario).Utc().leapSeconds)
{
}

std::optional<ScenarioTruth> ScenarioTruth::OfDataRoot(const std::filesystem::path& root, std::string* error)
{
    const auto file = root / "devices" / "sky.txt";
    if (!std::filesystem::exists(file))
        return ScenarioTruth(devices::SkyScenario::BuiltIn());
    auto scenario = devices::SkyScenario::FromFile(file, error);
    if (!scenario)
        return std::nullopt;
    return ScenarioTruth(std::move(*scenario));
}

double ScenarioTruth::SecondsAfterStart(double utcSecondsOfDay) const
{
    const double startOfDay = std::fmod(m_scenario.startSeconds, kDaySeconds);
    // Adds the leap seconds to UTC, subtracts the start's time of day and wraps the result into
    // one day; adding two days keeps fmod's argument positive. Example with start 86000, 18 leap
    // seconds and a fix at 10 s: (10 + 18 − 86000 + 172800) mod 86400 = 428.
    return std::fmod(utcSecondsOfDay + m_leapSeconds - startOfDay + 2 * kDaySeconds, kDaySeconds);
}

double ScenarioTruth::AltitudeAt(double seconds) const
{
    return PlaceAt(seconds).height - devices::SimulatedSky::kGeoidSeparation;
}

double HorizontalMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // Degrees of latitude, and of longitude scaled by the cosine of the first latitude, become
    // metres on a sphere; 0.00001° of latitude is about 1.11 m.
    const double north = (latitude2 - latitude1) * kDegree * kEarthRadius;
    const double east = (longitude2 - longitude1) * kDegree * kEarthRadius * std::cos(latitude1 * kDegree);
    return std::hypot(north, east);
}

} // namespace fixes
