/*
 * Turns a scenario and its built-in almanac into the packets a virtual GNSS module sends. ViewAt
 * computes the scenario's true place at a time, the almanac satellites above the mask with their
 * look, range rate and signal level, and the dilutions of the first kMostUsed of them. Fix,
 * RtkFix, Measurement and Selection each turn such a view into one payload. Epoch ties these
 * together and is the only member that changes state: it records the epoch's time and the
 * per-satellite lock counts, which Measurement and EphemerisOf later read. The almanac, ephemeris,
 * UTC, ionosphere, health and platform payloads answer requests outside the epoch cycle.
 */
#include "Devices/SimulatedSky.h"

#include "Devices/ModuleFrameEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace devices {

namespace {
// Seven days of 86400 s; ViewAt splits the scenario's running time into a week number and a time
// of week with it.
constexpr double kWeekSeconds = 604800.0;
// A tracked signal in full lock: the four tracking bits the host looks for before it reports a signal.
constexpr uint32_t kLockedSignal = 0x01 | 0x02 | 0x20 | 0x40;

// The signals the module tracks on a satellite of each system: signal type code and carrier (Hz).
struct Signal {
    uint8_t code;
    double carrier;
};
// Systems not named in the switch, SBAS among them, get the single code-3 signal. GLONASS carriers
// move with the frequency channel: channel -6 gives 1602 - 3.375 = 1598.625 MHz and 1246 - 2.625 =
// 1243.375 MHz.
std::vector<Signal> SignalsOf(SkySystem system, int8_t glonassChannel)
{
    switch (system) {
    case kGps:
    case kQzss: return {{3, 1575.42e6}, {7, 1227.6e6}};
    case kGlonass: return {{11, 1602.0e6 + 0.5625e6 * glonassChannel}, {13, 1246.0e6 + 0.4375e6 * glonassChannel}};
    case kGalileo: return {{16, 1575.42e6}};
    case kBeidou: return {{21, 1561.098e6}};
    default: return {{3, 1575.42e6}};
    }
}

int8_t GlonassChannel(const OrbitingSatellite& sat)
{
    // Maps the satellite number onto channels -7 to 6, so number 1 gives -6, number 8 gives 1 and
    // number 15 wraps back to -6. Every other system gets 0.
    return sat.system == kGlonass ? static_cast<int8_t>(sat.number % 14 - 7) : 0;
}

// The RTK fix numbers the systems its own way.
uint8_t RtkSystem(SkySystem system)
{
    // GPS has no case of its own and falls to the default 0, together with any other unlisted
    // system.
    switch (system) {
    case kGlonass: return 1;
    case kGalileo: return 2;
    case kSbas: return 3;
    case kQzss: return 6;
    case kBeidou: return 7;
    default: return 0;
    }
}

Ecef Rotated(const LocalFrame& frame, const Ecef& enu)
{
    Ecef out{};
    // Each output axis sums the frame's east, north and up vectors weighted by the ENU components,
    // so {1, 0, 0} comes back as frame.east.
    for (int i = 0; i < 3; ++i)
        out[i] = frame.east[i] * enu[0] + frame.north[i] * enu[1] + frame.up[i] * enu[2];
    return out;
}

// Position and velocity (by a central difference) of a satellite.
std::pair<Ecef, Ecef> PositionAndVelocity(const OrbitElements& orbit, double seconds)
{
    // The two positions are one second apart, so their difference is already in metres per second
    // and needs no division.
    const Ecef before = OrbitPosition(orbit, seconds - 0.5), after = OrbitPosition(orbit, seconds + 0.5);
    return {OrbitPosition(orbit, seconds), {after[0] - before[0], after[1] - before[1], after[2] - before[2]}};
}
} // namespace

// m_scenario is declared before m_almanac, so it has already been moved in when BuiltInAlmanac
// reads its constellation bits. The mask starts from the scenario's and can later be replaced by
// SetElevationMask.
SimulatedSky::SimulatedSky(SkyScenario scenario)
    : m_scenario(std::move(scenario)), m_almanac(BuiltInAlmanac(m_scenario.constellations)), m_mask(m_scenario.elevationMask)
{
}

SkyView SimulatedSky::ViewAt(double seconds) const
{
    SkyView view;
    const double ofWeek = m_scenario.startSeconds + seconds;
    // The floor keeps the time of week within one week even for negative offsets. For example,
    // ofWeek 605000 gives the scenario's week + 1 and 200000 ms, and ofWeek -10 gives week - 1 and
    // 604790000 ms.
    const double weeks = std::floor(ofWeek / kWeekSeconds);
    view.week = static_cast<uint16_t>(m_scenario.week + weeks);
    view.timeOfWeekMs = static_cast<uint32_t>(std::llround((ofWeek - weeks * kWeekSeconds) * 1000.0));
    view.truth = m_scenario.PlaceAt(seconds);
    view.truthEcef = ToEcef(view.truth);
    // The receiver half a second either side is paired below with the satellite at the same
    // instants, so the range rate includes both the receiver's and the satellite's motion.
    const Geodetic before = m_scenario.PlaceAt(seconds - 0.5), after = m_scenario.PlaceAt(seconds + 0.5);
    for (const OrbitingSatellite& sat : m_almanac) {
        const Look look = LookAt(view.truth, OrbitPosition(sat.orbit, ofWeek));
        // A satellite exactly at the mask is kept; only those strictly below it are dropped.
        if (look.elevation < m_mask)
            continue;
        const double rate = LookAt(after, OrbitPosition(sat.orbit, ofWeek + 0.5)).range
            - LookAt(before, OrbitPosition(sat.orbit, ofWeek - 0.5)).range;
        // The signal level rises from 30 dB-Hz at the horizon to 50 at the zenith; at 30 degrees
        // of elevation it is 40.
        view.visible.push_back({sat, look, rate, 30.0 + 20.0 * std::sin(look.elevation)});
    }
    std::vector<Look> looks;
    // Only the first kMostUsed satellites in almanac order count, the same ones Fix and Selection
    // list.
    for (size_t i = 0; i < view.visible.size() && i < kMostUsed; ++i)
        looks.push_back(view.visible[i].look);
    view.dilutions = DilutionsOf(LocalFrame(view.truth), looks);
    return view;
}

std::vector<std::vector<uint8_t>> SimulatedSky::Epoch(double seconds)
{
    // Stored before anything else so that EphemerisOf can later place GLONASS and SBAS states at
    // this epoch's time.
    m_lastSeconds = seconds;
    const SkyView view = ViewAt(seconds);
    // The map is rebuilt each epoch from the first kChannels satellites in view. A satellite
    // tracked three epochs running holds 3, and one that drops out loses its entry, so it starts
    // again at 1 when it returns.
    std::map<std::pair<uint8_t, uint8_t>, uint32_t> locks;
    for (size_t i = 0; i < view.visible.size() && i < kChannels; ++i) {
        const auto key = std::pair<uint8_t, uint8_t>{view.visible[i].satellite.system, view.visible[i].satellite.number};
        locks[key] = m_lockCounts.contains(key) ? m_lockCounts[key] + 1 : 1;
    }
    // This must come before Measurement(view) below, which reads the lock counts of this epoch.
    m_lockCounts = std::move(locks);

    TrackStatusPayload track;
    track.header = view.timeOfWeekMs;
    for (size_t i = 0; i < view.visible.size() && i < kChannels; ++i) {
        track.channels[i].a = view.visible[i].satellite.number;
        // The signal level is sent in tenths of dB-Hz, so 42.37 becomes 424.
        track.channels[i].c = static_cast<uint16_t>(std::lround(view.visible[i].cn0 * 10.0));
        track.channels[i].d[0] = 1;
    }
    // Each payload becomes its own encoded packet, in this fixed order, ahead of the fix or no-fix
    // packets.
    std::vector<std::vector<uint8_t>> frames{EncodeModulePacket(Health()), EncodeModulePacket(track),
        EncodeModulePacket(Measurement(view)), EncodeModulePacket(Selection(view))};
    // There are no dilutions when fewer than four satellites are in view or their geometry cannot
    // be solved. The no-fix packet then stands in for the fix, and the RTK no-fix packet is added
    // only when the scenario sets a nonzero RTK solution type.
    if (!view.dilutions) {
        frames.push_back(EncodeModulePacket(NoFixPayload{view.timeOfWeekMs, 1}));
        if (m_scenario.rtkSolutionType != 0)
            frames.push_back(EncodeModulePacket(RtkNoFixPayload{}));
        return frames;
    }
    frames.push_back(EncodeModulePacket(Fix(view)));
    if (m_scenario.rtkSolutionType != 0)
        frames.push_back(EncodeModulePacket(RtkFix(view)));
    return frames;
}

FixPayload SimulatedSky::Fix(const SkyView& view) const
{
    FixPayload f;
    f.timeOfWeek = view.timeOfWeekMs;
    f.week = view.week;
    f.clockBias = kClockBias;
    f.clockDrift = static_cast<float>(kClockDrift);
    f.latitude = view.truth.latitude;
    f.longitude = view.truth.longitude;
    f.ellipsoidHeight = view.truth.height;
    // The altitude subtracts the geoid separation from the ellipsoid height, so a height of 100 m
    // gives 52.4 m.
    f.altitude = view.truth.height - kGeoidSeparation;
    std::copy(view.truthEcef.begin(), view.truthEcef.end(), f.ecef);
    const Ecef enu = m_scenario.VelocityEnu();
    // The scenario's ENU velocity is turned to ECEF with the frame at the true place of this
    // epoch.
    const Ecef ecefVelocity = Rotated(LocalFrame(view.truth), enu);
    for (int i = 0; i < 3; ++i)
        f.velocityEnu[i] = static_cast<float>(enu[i]), f.velocityEcef[i] = static_cast<float>(ecefVelocity[i]);
    // Without dilutions every figure below is zero, a case Epoch never reaches but a direct call
    // can.
    const Dilutions d = view.dilutions.value_or(Dilutions{});
    f.dilutions[0] = static_cast<float>(d.position), f.dilutions[1] = static_cast<float>(d.horizontal);
    f.dilutions[2] = static_cast<float>(d.vertical), f.dilutions[3] = static_cast<float>(d.time);
    // A 1.5 m ranging error spread over the axes by the position dilution.
    const auto variance = static_cast<float>(1.5 * 1.5 * d.position * d.position / 3.0);
    // With a position dilution of 2, each axis gets 1.5² · 4 / 3 = 3.0 m².
    f.covariance[0] = f.covariance[3] = f.covariance[5] = variance;
    for (size_t i = 0; i < view.visible.size() && i < kMostUsed; ++i) {
        const OrbitingSatellite& sat = view.visible[i].satellite;
        // Each used satellite carries its index in the view, the same index that is pushed to
        // listP.
        f.used.push_back({sat.number, sat.system, 0, static_cast<uint8_t>(i)});
        f.listP.push_back(static_cast<uint32_t>(i));
        f.satelliteValues.push_back(0.0f); // the truth leaves no residual
    }
    // One trailing zero each, so listP and satelliteValues end one entry longer than used.
    f.listP.push_back(0);
    f.satelliteValues.push_back(0.0f);
    f.solution[1] = 1; // three-dimensional
    f.correctionsUsed = 1;
    f.mode[2] = 1;
    return f;
}

RtkFixPayload SimulatedSky::RtkFix(const SkyView& view) const
{
    RtkFixPayload r;
    r.timeOfWeek = view.timeOfWeekMs;
    // The same time in seconds, so 123456789 ms becomes 123456.789.
    r.timeOfWeekSeconds = view.timeOfWeekMs / 1000.0;
    r.week = view.week;
    r.solutionType = m_scenario.rtkSolutionType;
    r.quality = m_scenario.rtkQuality;
    std::copy(view.truthEcef.begin(), view.truthEcef.end(), r.ecef);
    // The better the quality, the tighter the solution: from 1 m at quality 0 to 1 cm at 10.
    const double sigma = std::pow(10.0, -0.2 * r.quality);
    // Quality 5 gives a sigma of 0.1 m and a variance of 0.01 m² on each axis; the residual below
    // reuses the same sigma.
    r.covariance[0] = r.covariance[4] = r.covariance[8] = sigma * sigma;
    const Dilutions d = view.dilutions.value_or(Dilutions{});
    r.dilutions[0] = static_cast<float>(d.position), r.dilutions[1] = static_cast<float>(d.horizontal);
    r.dilutions[2] = static_cast<float>(d.vertical), r.dilutions[3] = static_cast<float>(d.time);
    r.residual = sigma;
    // The RTK fix lists at most 24 satellites, fewer than the 32 of the plain fix, with the
    // systems renumbered by RtkSystem.
    for (size_t i = 0; i < view.visible.size() && i < kMostInRtk; ++i)
        r.satellites.push_back({view.visible[i].satellite.number, RtkSystem(view.visible[i].satellite.system), 0});
    r.correctionAge = 1.0;
    r.bytes[4] = r.solutionType >= 9 ? 1 : 0; // precise
    return r;
}

MeasurementPayload SimulatedSky::Measurement(const SkyView& view) const
{
    MeasurementPayload m;
    m.timeOfWeek = m.measurementTime = view.timeOfWeekMs;
    m.week = view.week;
    m.clockOffset = kClockBias;
    m.status[0] = 5; // time known
    m.clocks.push_back({kClockBias, kClockDrift, 2});
    for (size_t i = 0; i < view.visible.size() && i < kChannels; ++i) {
        const SatelliteInView& seen = view.visible[i];
        ChannelBlock b;
        b.channel = static_cast<uint8_t>(i);
        b.satellite = seen.satellite.number;
        b.system = seen.satellite.system;
        b.frequencyChannel = GlonassChannel(seen.satellite);
        // The clock bias is in metres, so it adds directly to the geometric range.
        const double pseudorange = seen.look.range + kClockBias;
        const auto found = m_lockCounts.find({seen.satellite.system, seen.satellite.number});
        // The count is zero when the satellite has no entry, for instance when this is called
        // before any Epoch.
        const uint32_t lock = found == m_lockCounts.end() ? 0 : found->second;
        const std::vector<Signal> signals = SignalsOf(seen.satellite.system, b.frequencyChannel);
        for (size_t s = 0; s < signals.size(); ++s) {
            const auto slot = static_cast<uint8_t>(s);
            b.signalMap.push_back({signals[s].code, static_cast<int8_t>(slot)});
            const double wavelength = kSpeedOfLight / signals[s].carrier;
            // Each further signal is 3 dB weaker, so cn0 45 gives 450 and 420.
            const auto level = static_cast<uint16_t>(std::lround((seen.cn0 - 3.0 * static_cast<double>(s)) * 10.0));
            // The carrier phase is the pseudorange in cycles. For example, 20000000 m over the
            // 0.1903 m wavelength of a 1575.42 MHz carrier is about 1.051e8 cycles.
            b.signals.push_back({slot, signals[s].code, pseudorange / wavelength, 0.0f, 0.0f, kLockedSignal, level, lock, 0, 1, 0});
        }
        // Codes 1 and 2 name the satellite's primary L1 and L2 signals.
        b.signalMap.push_back({1, 0});
        // The entry for code 2 is added only when the system has a second signal.
        if (signals.size() > 1)
            b.signalMap.push_back({2, 1});
        b.slotCount = static_cast<uint8_t>(signals.size());
        b.base1 = b.base2 = pseudorange;
        // The range rate includes the receiver clock drift, just as the pseudorange includes the
        // bias.
        b.rate = static_cast<float>(seen.rangeRate + kClockDrift);
        b.azimuth = static_cast<float>(seen.look.azimuth);
        b.elevation = static_cast<float>(seen.look.elevation);
        b.at192 = 1;
        m.blocks.push_back(std::move(b));
    }
    return m;
}

SvSelectionPayload SimulatedSky::Selection(const SkyView& view) const
{
    SvSelectionPayload s;
    // With a fix, the status is 1 and the mode is 3; without one, both are 0 and the dilution
    // fields keep their defaults.
    s.status = view.dilutions ? 1 : 0;
    s.dimensionMode = view.dilutions ? 3 : 0;
    for (size_t i = 0; i < view.visible.size() && i < kMostUsed; ++i)
        s.satellites.push_back({view.visible[i].satellite.number, view.visible[i].satellite.system});
    if (view.dilutions) {
        s.pdop = static_cast<float>(view.dilutions->position);
        s.dilutions[0] = static_cast<float>(view.dilutions->horizontal);
        s.dilutions[1] = static_cast<float>(view.dilutions->vertical);
        s.dilutions[2] = static_cast<float>(view.dilutions->time);
    }
    return s;
}

PlatformPayload SimulatedSky::Platform() const
{
    PlatformPayload p = VirtualModulePlatform();
    // Clears every bit in kAllConstellations and then sets the scenario's, leaving the platform's
    // other capabilities untouched.
    p.capabilities = (p.capabilities & ~kAllConstellations) | m_scenario.constellations;
    return p;
}

HealthPayload SimulatedSky::Health() const
{
    HealthPayload h;
    h.bytes[0] = 1;
    return h;
}

UtcPayload SimulatedSky::Utc() const
{
    UtcPayload u;
    u.referenceTime = 405504.0f;
    u.leapSeconds = u.leapSecondsAfter = 18;
    // Only the reference week follows the scenario; the other values are fixed.
    u.referenceWeek = static_cast<int16_t>(m_scenario.week);
    u.changeWeek = 1929;
    u.changeDay = 7;
    u.at26 = 1; // the parameters are valid: the host takes its leap seconds from them
    return u;
}

IonoPayload SimulatedSky::Iono() const
{
    IonoPayload i;
    const float coefficients[8] = {1.1e-8f, 7.5e-9f, -6.0e-8f, 6.0e-8f, 9.0e4f, 4.9e4f, -1.3e5f, -3.3e5f};
    for (size_t n = 0; n < 8; ++n)
        i.coefficients[n] = std::bit_cast<uint32_t>(coefficients[n]);
    return i;
}

AlmanacHealthPayload SimulatedSky::AlmanacHealth() const
{
    return AlmanacHealthPayload{}; // every satellite healthy
}

const OrbitingSatellite* SimulatedSky::Find(uint8_t systemIndex, uint8_t number) const
{
    // A linear search that returns the first match. The pointer refers into m_almanac, which only
    // the constructor fills.
    const auto found = std::find_if(m_almanac.begin(), m_almanac.end(),
        [&](const OrbitingSatellite& s) { return s.system == systemIndex && s.number == number; });
    return found == m_almanac.end() ? nullptr : &*found;
}

AlmanacPayload SimulatedSky::AlmanacOf(uint8_t code, uint8_t systemIndex, uint8_t number) const
{
    AlmanacPayload a;
    a.subId = code, a.systemIndex = systemIndex, a.satellite = number;
    const OrbitingSatellite* sat = Find(systemIndex, number);
    // For an unknown satellite, only the header fields set above are filled.
    if (!sat)
        return a;
    const OrbitElements& o = sat->orbit;
    // The branch follows the requested code, not the system of the satellite that was found.
    if (code == kCodeGlonass) {
        const double elements[8] = {o.ascension, o.inclination, o.eccentricity, o.perigee, o.meanAnomaly, o.sqrtA,
            o.ascensionRate, o.referenceTime};
        std::copy(std::begin(elements), std::end(elements), a.glonass.at2);
        a.glonass.at68 = number;
        a.glonass.at71 = GlonassChannel(*sat);
        return a;
    }
    if (code == kCodeSbas) {
        // The SBAS almanac is a state vector at the orbit's reference time, with the velocity
        // placed after the three position values.
        const auto [position, velocity] = PositionAndVelocity(o, o.referenceTime);
        std::copy(position.begin(), position.end(), a.sbas.at2);
        std::copy(velocity.begin(), velocity.end(), a.sbas.at2 + 3);
        return a;
    }
    KeplerAlmanacBlock& k = a.kepler;
    k.eccentricity = static_cast<float>(o.eccentricity);
    k.referenceTime = static_cast<float>(o.referenceTime);
    k.inclination = static_cast<float>(o.inclination);
    k.ascensionRate = static_cast<float>(o.ascensionRate);
    k.sqrtA = static_cast<float>(o.sqrtA);
    k.ascension = static_cast<float>(o.ascension);
    k.perigee = static_cast<float>(o.perigee);
    k.meanAnomaly = static_cast<float>(o.meanAnomaly);
    k.timeValue = static_cast<float>(o.referenceTime);
    k.week = static_cast<int16_t>(m_scenario.week);
    return a;
}

EphemerisPayload SimulatedSky::EphemerisOf(uint8_t code, uint8_t systemIndex, uint8_t number) const
{
    EphemerisPayload e;
    e.subId = code, e.systemIndex = systemIndex, e.satellite = number;
    const OrbitingSatellite* sat = Find(systemIndex, number);
    // Only satellites counted at the last Epoch get an ephemeris, so one that has set below the
    // mask gets an empty payload.
    const bool tracked = sat && m_lockCounts.contains({systemIndex, number});
    if (!tracked)
        return e;
    const OrbitElements& o = sat->orbit;
    if (code == kCodeGlonass || code == kCodeSbas) {
        // The time of the last Epoch, counted in the week like OrbitPosition's argument.
        const double now = m_scenario.startSeconds + m_lastSeconds;
        const auto [position, velocity] = PositionAndVelocity(o, now);
        double* values = code == kCodeGlonass ? e.glonass.at2 : e.sbas.at2;
        std::copy(position.begin(), position.end(), values);
        std::copy(velocity.begin(), velocity.end(), values + 3);
        if (code == kCodeGlonass)
            e.glonass.slot = number, e.glonass.at144 = GlonassChannel(*sat);
        return e;
    }
    // This module's orbit part: mean anomaly, mean motion correction, eccentricity, square root of
    // the semi-major axis, node, inclination, perigee, node rate and inclination rate, then the
    // reference time in whole seconds among the singles.
    OrbitPart orbit;
    // The two zeros fill the mean motion correction and inclination rate slots, since the
    // simulated orbits have neither.
    const double doubles[9] = {o.meanAnomaly, 0.0, o.eccentricity, o.sqrtA, o.ascension, o.inclination, o.perigee,
        o.ascensionRate, 0.0};
    std::copy(std::begin(doubles), std::end(doubles), orbit.doubles);
    orbit.singles[2] = static_cast<float>(o.referenceTime);
    // Galileo has a layout of its own; any other code falls through to the GPS layout.
    if (code == kCodeGalileo) {
        e.galileo.satellite = number;
        e.galileo.orbit = orbit;
        return e;
    }
    e.gps.timeValue = e.gps.clockTime14 = static_cast<float>(o.referenceTime);
    e.gps.orbit = orbit;
    e.gps.ephemerisSatellite = number;
    return e;
}

} // namespace devices
