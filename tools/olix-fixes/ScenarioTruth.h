#pragma once
// Where the virtual module's scenario truly is at the UTC time of a fix, to set beside the fix the
// receiver selected. Runs are taken to be shorter than a day.
#include "Devices/SkyScenario.h"

namespace fixes {

class ScenarioTruth {
public:
    explicit ScenarioTruth(devices::SkyScenario scenario);
    // The scenario of "devices/sky.txt" under `root`, or the built-in one when there is none;
    // nothing when the file does not hold.
    static std::optional<ScenarioTruth> OfDataRoot(const std::filesystem::path& root, std::string* error = nullptr);

    const devices::SkyScenario& Scenario() const { return m_scenario; }
    // Seconds after the scenario's start of a fix stamped with this UTC time of day.
    double SecondsAfterStart(double utcSecondsOfDay) const;
    devices::Geodetic PlaceAt(double seconds) const { return m_scenario.PlaceAt(seconds); }
    // The truth's height above the geoid, as a module reports its altitude.
    double AltitudeAt(double seconds) const;

private:
    devices::SkyScenario m_scenario;
    int m_leapSeconds; // GPS minus UTC, as the module reports it
};

// Horizontal distance of two places in metres (small distances).
double HorizontalMetres(double latitude1, double longitude1, double latitude2, double longitude2);

} // namespace fixes
