// The simulated sky's packets, read by the service's codecs, carry the truth and the geometry.
#include "CrossCheck.h"

#include "Devices/ModuleFaultReports.h"
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/ModuleResponder.h"
#include "Devices/SimulatedSky.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"

#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace {

// Scenario headings, places and elevations are in radians; multiplying degrees by this converts
// them.
constexpr double kDegree = std::numbers::pi / 180.0;
using Frames = std::vector<std::vector<uint8_t>>;

// Casts a packet's payload to the record type the caller names. The caller must pick the type that
// matches the packet's id.
template <typename Record>
const Record& RecordOf(const std::unique_ptr<COLIXPacketBase>& packet)
{
    void* record = nullptr;
    EXPECT_TRUE(packet && packet->GetPayload(&record));
    return *static_cast<const Record*>(record);
}

// The packets of one epoch by id; every frame must parse.
std::map<uint32_t, std::unique_ptr<COLIXPacketBase>> Parsed(const Frames& frames, std::vector<uint32_t>* ids = nullptr)
{
    // Frames that fail to parse are skipped here rather than failing. Tests catch them through the
    // ids list or a missing key in at(). A later packet with the same id replaces an earlier one.
    std::map<uint32_t, std::unique_ptr<COLIXPacketBase>> packets;
    for (const auto& frame : frames) {
        auto packet = crosscheck::ServicePacket(frame);
        if (!packet)
            continue;
        if (ids)
            ids->push_back(packet->GetId());
        packets[packet->GetId()] = std::move(packet);
    }
    return packets;
}

// Speed 10 on a heading of 30 degrees. The RTK solution type 10 and quality 8 are checked back
// from the RTK record.
devices::SkyScenario Walking()
{
    devices::SkyScenario s;
    s.speed = 10.0;
    s.heading = 30.0 * kDegree;
    s.rtkSolutionType = 10;
    s.rtkQuality = 8;
    return s;
}

TEST(SkyCrossCheck, EachEpochCarriesTheTruthAndItsGeometry)
{
    devices::SimulatedSky sky(Walking());
    // ranges keeps each epoch's pseudoranges by channel, and rates keeps the middle epoch's range
    // rates, for the check after the loop.
    std::vector<double> ranges[3]; // per epoch, by channel
    std::vector<float> rates;
    for (uint32_t e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        const double seconds = e;
        const devices::SkyView view = sky.ViewAt(seconds);
        std::vector<uint32_t> ids;
        const auto packets = Parsed(sky.Epoch(seconds), &ids);
        // With a fix, an epoch emits exactly these packets in this order.
        ASSERT_EQ(ids, (std::vector<uint32_t>{15, 16, 4, 14, 3, 37}));

        // The fix is the truth, with the satellites in view and their dilutions.
        const auto& fix = RecordOf<FixRecord>(packets.at(3));
        // The fix fields are compared exactly with the scenario's place, with no tolerance.
        const devices::Geodetic truth = Walking().PlaceAt(seconds);
        EXPECT_EQ(fix.latitude, truth.latitude);
        EXPECT_EQ(fix.longitude, truth.longitude);
        EXPECT_EQ(fix.ellipsoidHeight, truth.height);
        const devices::Ecef ecef = devices::ToEcef(truth);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fix.ecefPosition[i], ecef[i]);
        // Time of week is in milliseconds: 345600 s plus e seconds, for example 345602000 at epoch
        // 2. The orbit positions below use the same instant in seconds.
        EXPECT_EQ(fix.timeOfWeek, 345600000u + 1000u * e);
        EXPECT_EQ(fix.gpsWeek, 2400);
        // Heading is taken from north: velocity[0] is 10·sin 30° = 5 and velocity[1] is 10·cos 30°
        // ≈ 8.660.
        EXPECT_NEAR(fix.velocity[0], 10.0 * std::sin(30.0 * kDegree), 1e-5);
        EXPECT_NEAR(fix.velocity[1], 10.0 * std::cos(30.0 * kDegree), 1e-5);
        ASSERT_GE(view.visible.size(), 10u);
        // The fix uses the first visible satellites in order, at most kMostUsed of them, each at
        // 10 degrees or more elevation.
        EXPECT_EQ(fix.usedCount, std::min(view.visible.size(), devices::SimulatedSky::kMostUsed));
        std::vector<devices::Look> looks;
        for (size_t i = 0; i < fix.usedCount; ++i) {
            EXPECT_EQ(fix.usedNumbers[i], view.visible[i].satellite.number);
            EXPECT_EQ(fix.usedSystems[i], view.visible[i].satellite.system);
            looks.push_back(devices::LookAt(truth, devices::OrbitPosition(view.visible[i].satellite.orbit, 345600.0 + seconds)));
            EXPECT_GE(looks.back().elevation, 10.0 * kDegree);
        }
        // Recomputes the dilutions from the same looks and compares them at float precision.
        const auto dops = devices::DilutionsOf(devices::LocalFrame(truth), looks);
        ASSERT_TRUE(dops);
        EXPECT_FLOAT_EQ(fix.dilutions.pdop, static_cast<float>(dops->position));
        EXPECT_FLOAT_EQ(fix.dilutions.hdop, static_cast<float>(dops->horizontal));
        EXPECT_FLOAT_EQ(fix.dilutions.vdop, static_cast<float>(dops->vertical));
        EXPECT_LT(fix.dilutions.pdop, 3.0f);
        EXPECT_EQ(fix.dimension, 1);

        // The selection names the same satellites.
        const auto& selection = RecordOf<SVSelectionRecord>(packets.at(14));
        EXPECT_EQ(selection.count, fix.usedCount);
        EXPECT_FLOAT_EQ(selection.pdop, fix.dilutions.pdop);

        // Measurements: pseudoranges are the ranges plus the receiver clock, carrier phase in cycles
        // of each signal's wavelength, lock counts grow by one an epoch.
        const auto& meas = RecordOf<MeasurementRecord>(packets.at(4));
        EXPECT_EQ(meas.timeOfWeek, fix.timeOfWeek);
        EXPECT_EQ(meas.timeStatus, 5);
        // Channel c carries visible satellite c, and at most kChannels channels are filled.
        ASSERT_EQ(meas.channelCount, std::min(view.visible.size(), devices::SimulatedSky::kChannels));
        for (size_t c = 0; c < meas.channelCount; ++c) {
            const ChannelBlock& block = meas.channels[c];
            ASSERT_EQ(block.satelliteNumber, view.visible[c].satellite.number);
            const double range = devices::LookAt(truth, devices::OrbitPosition(view.visible[c].satellite.orbit, 345600.0 + seconds)).range;
            // The pseudorange minus the clock offset must equal the geometric range within a
            // micrometre.
            EXPECT_NEAR(block.baseValue1 - meas.clockOffset, range, 1e-6);
            ASSERT_GE(block.signalMap[1], 0) << "the primary L1 signal";
            // signalMap index 1 gives the slot of the primary L1 signal; a negative value means
            // absent.
            const SignalRecord& first = block.signals[block.signalMap[1]];
            EXPECT_EQ(first.counter, e + 1);
            EXPECT_NE(first.trackingFlags & SignalRecord::kSignalTracked, 0u);
            EXPECT_GE(first.signalLevel, 330);
            EXPECT_LE(first.signalLevel, 500);
            // GLONASS uses 1602 MHz plus 0.5625 MHz per frequency channel, so channel -7 gives
            // 1598.0625 MHz; BeiDou uses 1561.098 MHz and every other system 1575.42 MHz. Phase in
            // cycles times the wavelength must give back the pseudorange within a millimetre.
            const double carrier = block.system == devices::kGlonass ? 1602.0e6 + 0.5625e6 * block.frequencyChannel
                : block.system == devices::kBeidou                   ? 1561.098e6
                                                                     : 1575.42e6;
            EXPECT_NEAR(first.signalValue * devices::kSpeedOfLight / carrier, block.baseValue1, 1e-3);
            ranges[e].push_back(block.baseValue1);
            if (e == 1)
                rates.push_back(block.rateValue);
        }

        // The RTK fix: the truth at the chosen quality, its systems in its own numbering.
        const auto& rtk = RecordOf<RTKFixRecord>(packets.at(37));
        EXPECT_EQ(rtk.solutionType, 10);
        EXPECT_EQ(rtk.quality, 8);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rtk.ecefPosition[i], ecef[i]);
        // At most 24 satellites. The table maps each system number to the RTK record's own
        // numbering, and at() throws for a system missing from it.
        ASSERT_EQ(rtk.satelliteCount, std::min<size_t>(view.visible.size(), 24));
        const std::map<uint8_t, uint8_t> rtkSystem{{0, 0}, {1, 3}, {2, 1}, {3, 2}, {4, 6}, {5, 7}};
        for (size_t i = 0; i < rtk.satelliteCount; ++i)
            EXPECT_EQ(rtk.satelliteSystems[i], rtkSystem.at(view.visible[i].satellite.system));
    }
    // The range rate is the change of the pseudorange from epoch to epoch.
    ASSERT_EQ(ranges[0].size(), ranges[2].size());
    for (size_t c = 0; c < rates.size(); ++c)
        EXPECT_NEAR(rates[c], (ranges[2][c] - ranges[0][c]) / 2.0, 0.05) << "channel " << c;
}

TEST(SkyCrossCheck, EverySystemOfTheConstellationWordIsTracked)
{
    // Each case gives a place, a constellation word and the exact set of systems the fix must use.
    // System 4 is in view only at the first place, and bits 0x01 and 0x02 yield systems 0 and 2.
    const struct {
        double latitude, longitude;
        uint32_t constellations;
        std::set<uint8_t> systems;
    } cases[] = {
        {35.7, 139.7, devices::kAllConstellations, {0, 1, 2, 3, 4, 5}}, // Tokyo sees QZSS too
        {47.4, 8.5, devices::kAllConstellations, {0, 1, 2, 3, 5}},
        {47.4, 8.5, 0x01 | 0x02, {0, 2}},
    };
    for (const auto& c : cases) {
        devices::SkyScenario s;
        s.place = {c.latitude * kDegree, c.longitude * kDegree, 50.0};
        s.constellations = c.constellations;
        devices::SimulatedSky sky(s);
        const auto packets = Parsed(sky.Epoch(0));
        const auto& fix = RecordOf<FixRecord>(packets.at(3));
        std::set<uint8_t> systems(fix.usedSystems, fix.usedSystems + fix.usedCount);
        EXPECT_EQ(systems, c.systems) << c.latitude << " " << c.constellations;
        const auto& meas = RecordOf<MeasurementRecord>(packets.at(4));
        for (size_t i = 0; i < meas.channelCount; ++i) {
            // Every GLONASS channel must have its G1C signal, signalMap index 11, in slot 0.
            if (meas.channels[i].system == devices::kGlonass) {
                EXPECT_EQ(meas.channels[i].signalMap[11], 0) << "GLONASS G1C in slot 0";
            }
        }
    }
}

// Every system in view and no mask: more satellites than it tracks; their measurement still fits one
// frame, and the fix uses the satellites tracked.
TEST(SkyCrossCheck, ACrowdedSkyIsTrackedUpToTheChannels)
{
    devices::SkyScenario s;
    s.place = {35.7 * kDegree, 139.7 * kDegree, 50.0};
    // With no elevation mask, more satellites are visible than there are channels. The assertion
    // below makes sure the case really arises.
    s.elevationMask = 0;
    devices::SimulatedSky sky(s);
    ASSERT_GT(sky.ViewAt(0).visible.size(), devices::SimulatedSky::kChannels);
    const auto packets = Parsed(sky.Epoch(0));
    EXPECT_EQ(RecordOf<MeasurementRecord>(packets.at(4)).channelCount, devices::SimulatedSky::kChannels);
    const auto& fix = RecordOf<FixRecord>(packets.at(3));
    ASSERT_EQ(fix.usedCount, devices::SimulatedSky::kMostUsed);
    // Every used satellite must point at a tracked channel index.
    for (size_t i = 0; i < fix.usedCount; ++i)
        EXPECT_LT(fix.usedChannels[i], devices::SimulatedSky::kChannels);
}

TEST(SkyCrossCheck, TooFewSatellitesGiveNoFix)
{
    devices::SkyScenario s;
    s.constellations = 0x20; // SBAS alone: the geostationary satellites only
    devices::SimulatedSky sky(s);
    std::vector<uint32_t> ids;
    const auto packets = Parsed(sky.Epoch(0), &ids);
    // Without a fix, the epoch sends 2 in place of 3 and 36 in place of 37, and the selection
    // reports a PDOP of zero.
    ASSERT_EQ(ids, (std::vector<uint32_t>{15, 16, 4, 14, 2, 36}));
    EXPECT_EQ(RecordOf<SVSelectionRecord>(packets.at(14)).pdop, 0.0f);
}

// A command as the service frames it, and the service's reading of the module's one answer.
std::unique_ptr<COLIXPacketBase> AnswerTo(devices::ModuleResponder& module, uint8_t id, uint8_t subId,
    std::vector<uint8_t> payload = {})
{
    // Feeds one encoded command to the responder and expects exactly one reply. Any other count is
    // reported as a failure and gives nullptr.
    const auto replies = module.Take(devices::EncodeModuleFrame(id, subId, payload));
    if (replies.size() != 1) {
        ADD_FAILURE() << "command " << int(id) << " got " << replies.size() << " answers";
        return nullptr;
    }
    return crosscheck::ServicePacket(replies[0].frame);
}

TEST(SkyCrossCheck, RequestsAreAnsweredFromTheSky)
{
    devices::SkyScenario s;
    s.constellations = 0x01 | 0x02 | 0x04 | 0x20;
    devices::SimulatedSky sky(s);
    (void)sky.Epoch(0); // tracks what is in view
    devices::ModuleResponder module;
    module.UseSky(&sky);

    // Command 207 answers with the platform record, whose low six capability bits must equal the
    // enabled constellation word.
    const auto platform = AnswerTo(module, 207, 0);
    EXPECT_EQ(RecordOf<PlatformRecord>(platform).capabilities & 0x3F, 0x01u | 0x02u | 0x04u | 0x20u);

    // Almanacs: the satellites of its own almanac, by system; none for a satellite it does not have.
    const struct {
        // Each row holds the sub id, system index and satellite number of a 204 request, and
        // whether the sky's own almanac has that satellite. The request payload is the number
        // followed by the system index.
        uint8_t code, systemIndex, number;
        bool known;
    } almanacs[] = {{0, 0, 5, true}, {0, 0, 30, false}, {3, 3, 12, true}, {1, 2, 7, true}, {2, 1, 126, true}};
    for (const auto& a : almanacs) {
        SCOPED_TRACE(testing::Message() << int(a.systemIndex) << "/" << int(a.number));
        const auto answer = AnswerTo(module, 204, a.code, {a.number, a.systemIndex});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->GetSubId(), a.code);
        const auto& almanac = RecordOf<AlmanacRecord>(answer);
        EXPECT_EQ(almanac.satelliteNumber, a.number);
        EXPECT_EQ(almanac.systemIndex, a.systemIndex);
        const auto& known = sky.Almanac();
        const auto own = std::find_if(known.begin(), known.end(),
            [&](const auto& sat) { return sat.system == a.systemIndex && sat.number == a.number; });
        ASSERT_EQ(own != known.end(), a.known);
        // For the Kepler codes 0 and 3, the time value is positive exactly when the satellite is
        // known, and sqrtA then comes from the sky's orbit.
        if (a.code == 0 || a.code == 3) {
            EXPECT_EQ(almanac.kepler.almanacTimeValue > 0, a.known);
            if (a.known) {
                EXPECT_FLOAT_EQ(almanac.kepler.sqrtSemiMajorAxis, static_cast<float>(own->orbit.sqrtA));
            }
        }
    }

    // Ephemerides: of the satellites it tracks now.
    const devices::SkyView view = sky.ViewAt(0);
    // The first GPS satellite in view counts as tracked. untracked becomes the smallest GPS number
    // from 1 up that is not in view.
    const auto tracked = std::find_if(view.visible.begin(), view.visible.end(),
        [](const auto& seen) { return seen.satellite.system == devices::kGps; });
    ASSERT_NE(tracked, view.visible.end());
    uint8_t untracked = 1;
    while (std::any_of(view.visible.begin(), view.visible.end(),
        [&](const auto& seen) { return seen.satellite.system == devices::kGps && seen.satellite.number == untracked; }))
        ++untracked;
    // Command 206 returns the ephemeris, whose orbit.doubles[3] carries sqrtA. An untracked
    // satellite comes back with zero there.
    const auto ephemeris = AnswerTo(module, 206, 0, {tracked->satellite.number, 0});
    EXPECT_DOUBLE_EQ(RecordOf<NavRecord>(ephemeris).gps.orbit.doubles[3], tracked->satellite.orbit.sqrtA);
    EXPECT_EQ(RecordOf<NavRecord>(ephemeris).gps.ephemerisSatellite, tracked->satellite.number);
    const auto none = AnswerTo(module, 206, 0, {untracked, 0});
    EXPECT_EQ(RecordOf<NavRecord>(none).gps.orbit.doubles[3], 0.0);

    // UTC and ionosphere from the sky; what the service gave it wins over its own.
    EXPECT_EQ(RecordOf<UTCParameters>(AnswerTo(module, 202, 0)).leapSeconds, 18);
    EXPECT_NE(RecordOf<IonoRecord>(AnswerTo(module, 203, 0)).coefficients[0], 0u);
    // Command 103 with an almanac payload replaces the module's own almanac for GPS satellite 5.
    // Its reply is ignored, and a later 204 request must read back the sqrtA of 5000.
    devices::AlmanacPayload given = sky.AlmanacOf(0, 0, 5);
    given.kepler.sqrtA = 5000.0f;
    (void)module.Take(devices::EncodeModuleFrame(103, 0, devices::PayloadBytes(given)));
    EXPECT_FLOAT_EQ(RecordOf<AlmanacRecord>(AnswerTo(module, 204, 0, {5, 0})).kepler.sqrtSemiMajorAxis, 5000.0f);
}

TEST(SkyCrossCheck, FaultReportsAreWhatTheServiceReads)
{
    std::vector<uint32_t> ids;
    // The fatal report must parse to an error record under id 27.
    const auto fatal = Parsed(devices::SplitModuleFrames(devices::FaultBytes(devices::SkyEvent::eFatal)), &ids);
    EXPECT_EQ(RecordOf<ErrorRecord>(fatal.at(27)).kind, ErrorRecord::kKindFatal);

    const Frames debug = devices::SplitModuleFrames(devices::FaultBytes(devices::SkyEvent::eDebug));
    // The debug report splits into two frames, and each carries some text.
    ASSERT_EQ(debug.size(), 2u);
    for (const auto& frame : debug)
        EXPECT_GT(RecordOf<DebugStringRecord>(crosscheck::ServicePacket(frame)).textLength, 0);

    const Frames performance = devices::SplitModuleFrames(devices::FaultBytes(devices::SkyEvent::ePerformance));
    // The performance report is a histogram frame followed by a timers frame.
    ASSERT_EQ(performance.size(), 2u);
    const auto histogram = crosscheck::ServicePacket(performance[0]);
    const auto timers = crosscheck::ServicePacket(performance[1]);
    EXPECT_EQ(RecordOf<PerformanceRecord>(histogram).histogram.binCount, 10u);
    EXPECT_EQ(RecordOf<PerformanceRecord>(timers).timers.timerCount, 2);

    const std::vector<uint8_t> garbage = devices::FaultBytes(devices::SkyEvent::eGarbage);
    // Garbage is non-empty bytes that yield no frame at all, while silence yields no bytes.
    EXPECT_FALSE(garbage.empty());
    EXPECT_TRUE(devices::SplitModuleFrames(garbage).empty());
    EXPECT_TRUE(devices::FaultBytes(devices::SkyEvent::eSilence).empty());
}

} // namespace
