// The built-in tracking scenario: plausible values for a receiver near 47.4 N, 8.5 E.
#include "Devices/ModuleConfigPayloads.h"
#include "Devices/ModuleFixPayloads.h"
#include "Devices/ModuleMeasurementPayload.h"
#include "Devices/ModuleNavigationPayloads.h"
#include "Devices/ModulePlatformPayloads.h"
#include "Devices/ModuleStatusPayloads.h"
#include "Devices/VirtualModule.h"

#include <bit>

namespace devices {

namespace {
// The same satellites fill each epoch's channels, fix list, selection and tracking status; a
// satellite's position in this list is its channel index.
constexpr uint8_t kSatellites[] = {3, 6, 9, 12, 17, 19, 22, 25};
constexpr uint8_t kL1ca = 3;
constexpr uint8_t kL2c = 7;
// Four days of 86400 s, in milliseconds.
constexpr uint32_t kStartMs = 345600000; // Thursday midnight
constexpr uint16_t kWeek = 2400;
constexpr double kLatitude = 0.8272;  // radians
constexpr double kLongitude = 0.1490; // radians

// Each epoch is one second, so epoch 3 gives 345603000. A uint32_t holds about 3.95 million epochs
// past the start before wrapping.
uint32_t TimeOfWeek(uint32_t epoch)
{
    return kStartMs + 1000 * epoch;
}

ConfigPayload Config()
{
    ConfigPayload c;
    // Ten degrees converted to radians by dividing by the degrees in a radian.
    c.elevationMask = static_cast<float>(10.0 / 57.29577951308232);
    c.signalMask = 30.0f;
    c.pdopMask = 12.0f;
    c.bytes60to90[0] = 1; // position mode
    c.bytes60to90[1] = 2; // DGPS mode
    c.table[0][3] = 1;
    c.table[2][10] = 5;
    c.ageLimit0 = 60;
    c.ageLimit7 = 30;
    return c;
}

FixPayload Fix(uint32_t epoch)
{
    FixPayload f;
    f.timeOfWeek = TimeOfWeek(epoch);
    f.week = kWeek;
    // Grows by one per epoch, as the measurement's clockOffset does, so the two payloads agree.
    f.clockBias = 12.5 + epoch;
    f.clockDrift = 0.02f;
    // The latitude creeps 1e-8 rad per epoch, about 6 cm, so successive fixes differ.
    f.latitude = kLatitude + 1e-8 * epoch;
    f.longitude = kLongitude;
    f.altitude = 408.0;
    f.ellipsoidHeight = 455.6;
    f.ecef[0] = 4273000.0, f.ecef[1] = 642000.0, f.ecef[2] = 4672000.0;
    f.covariance[0] = 4.0f, f.covariance[3] = 4.0f, f.covariance[5] = 9.0f;
    f.dilutions[0] = 1.8f, f.dilutions[1] = 1.0f, f.dilutions[2] = 1.5f, f.dilutions[3] = 0.9f;
    for (uint8_t i = 0; i < std::size(kSatellites); ++i) {
        // Each used satellite carries a level of 40 + i and its own index i.
        f.used.push_back({kSatellites[i], 0, static_cast<uint8_t>(40 + i), i});
        f.listP.push_back(i);
        f.satelliteValues.push_back(0.5f * static_cast<float>(i % 3));
    }
    // listP and satelliteValues end with an extra zero, so they hold nine entries for the eight
    // satellites.
    f.listP.push_back(0);
    f.satelliteValues.push_back(0);
    f.solution[1] = 1; // three-dimensional
    f.correctionsUsed = 1;
    f.mode[2] = 1;
    return f;
}

MeasurementPayload Measurement(uint32_t epoch)
{
    MeasurementPayload m;
    m.timeOfWeek = TimeOfWeek(epoch);
    m.measurementTime = m.timeOfWeek;
    m.week = kWeek;
    m.clockOffset = 12.5 + epoch;
    m.status[0] = 5; // time known
    m.clocks.push_back({12.5, 0.0, 2});
    for (uint8_t i = 0; i < std::size(kSatellites); ++i) {
        ChannelBlock b;
        b.channel = i;
        b.satellite = kSatellites[i];
        b.signalMap = {{kL1ca, 0}, {kL2c, 1}};
        b.slotCount = 2;
        // Levels run from 380 on channel 0 to 450 on channel 7, the same values TrackStatus
        // reports.
        const auto level = static_cast<uint16_t>(380 + 10 * i);
        // Satellite i starts 100 km further out than satellite i-1, and every range grows 0.7 m
        // per epoch.
        const double range = 2.1e7 + 1e5 * i + 0.7 * epoch;
        // Carrier phase in cycles is the range divided by the wavelength: 0.1903 m for L1 here and
        // 0.2442 m for L2 on the next line.
        b.signals.push_back({0, kL1ca, range / 0.1903, 0.25f, 0.5f, 0x40, level, epoch, 0, 1, 0});
        // The L2C signal sits 60 level units below L1 on the same channel.
        b.signals.push_back({1, kL2c, range / 0.2442, 0.75f, 1.5f, 0x40, static_cast<uint16_t>(level - 60), epoch, 0, 1, 0});
        b.base1 = range;
        b.base2 = range;
        b.rate = -450.0f + 100.0f * i;
        b.azimuth = 0.7f * i;
        b.elevation = 0.2f + 0.1f * i;
        b.at192 = 1;
        m.blocks.push_back(b);
    }
    return m;
}

SvSelectionPayload Selection()
{
    SvSelectionPayload s;
    s.status = 1, s.dimensionMode = 3;
    for (uint8_t number : kSatellites)
        s.satellites.push_back({number, 0});
    s.pdop = 1.8f;
    s.dilutions[0] = 1.0f, s.dilutions[1] = 1.5f, s.dilutions[2] = 0.9f;
    return s;
}

TrackStatusPayload TrackStatus(uint32_t epoch)
{
    TrackStatusPayload t;
    t.header = TimeOfWeek(epoch);
    for (uint8_t i = 0; i < std::size(kSatellites); ++i) {
        t.channels[i].a = kSatellites[i];
        t.channels[i].c = static_cast<uint16_t>(380 + 10 * i);
        t.channels[i].d[0] = 1;
    }
    return t;
}

AlmanacPayload Almanac(uint8_t satellite)
{
    AlmanacPayload a;
    a.satellite = satellite;
    KeplerAlmanacBlock& k = a.kepler;
    k.eccentricity = 0.01f;
    k.referenceTime = 405504.0f;
    k.inclination = 0.96f;
    k.ascensionRate = -8.1e-9f;
    k.sqrtA = 5153.6f;
    // The ascension and mean anomaly scale with the satellite number, so each satellite's almanac
    // differs.
    k.ascension = 0.3f * satellite;
    k.perigee = 0.5f;
    k.meanAnomaly = 0.1f * satellite;
    k.timeValue = 405504.0f;
    k.week = kWeek;
    return a;
}

EphemerisPayload Ephemeris(uint8_t satellite)
{
    EphemerisPayload e;
    e.satellite = satellite;
    e.gps.timeValue = 345600.0f;
    e.gps.clockTime14 = 345600.0f;
    e.gps.orbit.doubles[0] = 5153.7;  // square root of the semi-major axis
    e.gps.orbit.doubles[1] = 0.012;   // eccentricity
    e.gps.orbit.doubles[2] = 0.3 * satellite;
    e.gps.orbit.singles[2] = 345600.0f;
    e.gps.ephemerisSatellite = satellite;
    return e;
}

UtcPayload Utc()
{
    UtcPayload u;
    u.referenceTime = 405504.0f;
    u.leapSeconds = 18;
    // The counts before and after are equal at 18, so no leap-second change is announced.
    u.leapSecondsAfter = 18;
    u.referenceWeek = kWeek;
    u.changeWeek = 2185;
    u.changeDay = 7;
    return u;
}

IonoPayload Iono()
{
    IonoPayload i;
    // The eight float coefficients are sent as their raw 32-bit patterns through bit_cast.
    const float coefficients[8] = {1.1e-8f, 7.5e-9f, -6.0e-8f, 6.0e-8f, 9.0e4f, 4.9e4f, -1.3e5f, -3.3e5f};
    for (size_t n = 0; n < 8; ++n)
        i.coefficients[n] = std::bit_cast<uint32_t>(coefficients[n]);
    return i;
}

std::vector<FrameBytes> NavigationData(uint32_t epoch)
{
    // The satellite advances one place every kTrackingNavigationEvery epochs and wraps after the
    // eighth.
    const uint8_t satellite = kSatellites[(epoch / ModuleScenario::kTrackingNavigationEvery) % std::size(kSatellites)];
    AlmanacHealthPayload health;
    RawNavPayload raw;
    // The epoch is ORed into the low bits, so each raw navigation word differs.
    raw.words[0] = 0x22C00000u | epoch;
    raw.at41 = satellite;
    return {EncodeModulePacket(Almanac(satellite)), EncodeModulePacket(Ephemeris(satellite)),
        EncodeModulePacket(Utc()), EncodeModulePacket(Iono()), EncodeModulePacket(health), EncodeModulePacket(raw)};
}

std::vector<FrameBytes> StartUp()
{
    DgpsConfigPayload dgps;
    dgps.source = 1;
    FeatureConfigPayload feature;
    feature.egps = 1;
    AntennaConfigPayload antenna;
    antenna.value = 1;
    SvMaskPayload mask;
    // Thirty-two masks, all set to 1.
    mask.masks.assign(32, 1);
    const DebugStringPayload line{0, 3, "tracking started\r\n"};
    return {EncodeModulePacket(VirtualModulePlatform()), EncodeModulePacket(Config()), EncodeModulePacket(feature),
        EncodeModulePacket(antenna), EncodeModulePacket(dgps), EncodeModulePacket(mask), EncodeModulePacket(line)};
}
} // namespace

// Builds epochCount epochs, each a vector of encoded frames in send order; a count of zero gives
// no epochs.
ModuleScenario ModuleScenario::Tracking(uint32_t epochCount)
{
    ModuleScenario scenario;
    HealthPayload health;
    health.bytes[0] = 1;
    for (uint32_t e = 0; e < epochCount; ++e) {
        // Only epoch 0 begins with the start-up frames, led by the platform and configuration
        // packets.
        std::vector<FrameBytes> epoch = e == 0 ? StartUp() : std::vector<FrameBytes>{};
        epoch.push_back(EncodeModulePacket(health));
        epoch.push_back(EncodeModulePacket(TrackStatus(e)));
        // The first kTrackingNoFixEpochs epochs report no fix. After them, navigation data is sent
        // on the first fixed epoch and every kTrackingNavigationEvery after it, ahead of the
        // measurement, selection and fix.
        if (e < kTrackingNoFixEpochs) {
            epoch.push_back(EncodeModulePacket(NoFixPayload{TimeOfWeek(e), 1}));
        } else {
            if ((e - kTrackingNoFixEpochs) % kTrackingNavigationEvery == 0) {
                for (FrameBytes& frame : NavigationData(e))
                    epoch.push_back(std::move(frame));
            }
            epoch.push_back(EncodeModulePacket(Measurement(e)));
            epoch.push_back(EncodeModulePacket(Selection()));
            epoch.push_back(EncodeModulePacket(Fix(e)));
        }
        scenario.epochs.push_back(std::move(epoch));
    }
    return scenario;
}

} // namespace devices
