#pragma once
// The sky the virtual module sees: the scenario's truth, the satellites of its almanac above the
// elevation mask, and the packets a module derives from that geometry each epoch (health, tracking
// status with the time, measurements, satellite selection, the fix with its dilutions, the RTK fix),
// and on request its almanacs, ephemerides, UTC and ionosphere data and its platform packet.
#include "Devices/ModuleFixPayloads.h"
#include "Devices/ModuleMeasurementPayload.h"
#include "Devices/ModuleNavigationPayloads.h"
#include "Devices/ModulePlatformPayloads.h"
#include "Devices/ModuleStatusPayloads.h"
#include "Devices/SkyOrbits.h"
#include "Devices/SkyScenario.h"

#include <map>
#include <optional>
#include <vector>

namespace devices {

struct SatelliteInView {
    OrbitingSatellite satellite;
    Look look;
    double rangeRate = 0; // metres per second
    double cn0 = 0;       // dB-Hz of the first signal
};

// The sky at one instant.
struct SkyView {
    uint16_t week = 0;
    uint32_t timeOfWeekMs = 0;
    Geodetic truth;
    Ecef truthEcef{};
    std::vector<SatelliteInView> visible; // above the mask, in the almanac's order
    std::optional<Dilutions> dilutions;   // of the satellites in view
};

class SimulatedSky {
public:
    // The module's receiver clock: a constant bias and drift, in metres and metres per second.
    static constexpr double kClockBias = 12.5;
    static constexpr double kClockDrift = 0.02;
    // Ellipsoid height minus altitude above sea level, as the module's own geoid model has it.
    static constexpr double kGeoidSeparation = 47.6;
    // At most this many satellites are tracked (so that the measurement of all of them fits one
    // frame), used in a fix, and used in an RTK fix.
    static constexpr size_t kChannels = 32, kMostUsed = kChannels, kMostInRtk = 24;

    explicit SimulatedSky(SkyScenario scenario);

    const SkyScenario& Scenario() const { return m_scenario; }
    const std::vector<OrbitingSatellite>& Almanac() const { return m_almanac; }
    // The configured elevation mask (the service's configuration) replaces the scenario's.
    void SetElevationMask(double radians) { m_mask = radians; }

    SkyView ViewAt(double seconds) const; // seconds after the scenario's start

    // One epoch `seconds` after the start, in the order a module sends it; the lock counts of the
    // satellites tracked grow from epoch to epoch.
    std::vector<std::vector<uint8_t>> Epoch(double seconds);

    PlatformPayload Platform() const;
    HealthPayload Health() const;
    UtcPayload Utc() const;
    IonoPayload Iono() const;
    AlmanacHealthPayload AlmanacHealth() const;
    // The module's almanac of a satellite; an empty one (time value 0) when it has none.
    AlmanacPayload AlmanacOf(uint8_t code, uint8_t systemIndex, uint8_t number) const;
    // The ephemeris of a satellite it tracks now; an empty one otherwise.
    EphemerisPayload EphemerisOf(uint8_t code, uint8_t systemIndex, uint8_t number) const;

    // The packets of one epoch's view, for the tests and the epoch.
    FixPayload Fix(const SkyView& view) const;
    RtkFixPayload RtkFix(const SkyView& view) const;
    MeasurementPayload Measurement(const SkyView& view) const;
    SvSelectionPayload Selection(const SkyView& view) const;

private:
    const OrbitingSatellite* Find(uint8_t systemIndex, uint8_t number) const;

    SkyScenario m_scenario;
    std::vector<OrbitingSatellite> m_almanac;
    double m_mask;
    double m_lastSeconds = 0;
    std::map<std::pair<uint8_t, uint8_t>, uint32_t> m_lockCounts; // {system, number}: epochs tracked
};

} // namespace devices
