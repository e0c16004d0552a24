// The module's full fix and RTK fix converted into the OLIX and OVARA position fixes.
#include "ReceiverStateFixture.h"

#include "Host/OLIXSvc/comms/tests/LogLines.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace receivertest {
namespace {

// Used to plant non-finite values in records.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// WGS-84 ECEF of a geodetic point, for RTK records.
void GeodeticToEcef(double latitude, double longitude, double height, double (&ecef)[3])
{
    const double a = 6378137.0;
    const double e2 = 0.006694379990141663;
    const double n = a / std::sqrt(1 - e2 * std::sin(latitude) * std::sin(latitude));
    ecef[0] = (n + height) * std::cos(latitude) * std::cos(longitude);
    ecef[1] = (n + height) * std::cos(latitude) * std::sin(longitude);
    ecef[2] = (n * (1 - e2) + height) * std::sin(latitude);
}

// Every floating field of the fix is finite.
bool AllFinite(const PositionFix& f)
{
    std::vector<double> values = {f.latitude, f.longitude, f.ellipsoidHeight, f.seaLevelHeight, f.heading, f.speed3d,
        f.horizontalSpeed, f.verticalSpeed, f.timeOfWeek, f.clockBias, f.clockDrift, f.correctionAge,
        f.accuracy.residualRss, f.accuracy.semiMajor, f.accuracy.semiMinor, f.accuracy.orientation,
        f.accuracy.sigmaEast, f.accuracy.sigmaNorth, f.accuracy.sigmaUp, f.accuracy.varianceFactor};
    values.insert(values.end(), std::begin(f.ecefPosition), std::end(f.ecefPosition));
    values.insert(values.end(), std::begin(f.velocity), std::end(f.velocity));
    values.insert(values.end(), std::begin(f.positionCovariance), std::end(f.positionCovariance));
    values.insert(values.end(), std::begin(f.satelliteValues), std::end(f.satelliteValues));
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Gives a shared valid full fix. 123456 ms becomes 123.456 s; 140.5 − 100.0 gives a geoid
// separation of 40.5; velocities 3 and 4 give a horizontal speed of 5. The covariance entries at
// 0, 3 and 5 are the diagonal of the six stored values.
void BaseFix(FixRecord& r)
{
    r.timeOfWeek = 123456;
    r.gpsWeek = 2300;
    r.latitude = 0.8;
    r.longitude = -1.2;
    r.altitude = 100.0;
    r.ellipsoidHeight = 140.5;
    r.ecefPosition[0] = 1000.0;
    r.velocity[0] = 3.0f;
    r.velocity[1] = 4.0f;
    r.positionCovariance[0] = r.positionCovariance[3] = r.positionCovariance[5] = 4.0f;
    r.dimension = 1;
    r.correctionsUsed = 1;
}

// The byte fields are fed into a full fix. `type` is the expected fixType, or kUnchanged when the
// previous type must remain.
struct FixTypeCase {
    uint8_t family; // T2
    uint8_t mode;   // S2
    uint8_t source; // S4
    uint32_t type;  // kUnchanged: as before
};
// A marker outside the table's types, meaning the fix type is not touched.
constexpr uint32_t kUnchanged = 99;
// The first feed of each case uses family 0, mode 1 and source 1, which the table row {0, 1, 1}
// maps to this type.
constexpr uint32_t kPreviousType = eFixOlixSbas; // of the fix before each case

// Only families 0 and 1 produce types, and family 2 or 7 keeps the previous one. In these rows
// modes 0 and 2 give autonomous types, and pairs without a mapping (mode 5 with source 9, mode 3
// with source 0) keep the previous type.
const FixTypeCase kFixTypes[] = {
    {0, 1, 1, eFixOlixSbas}, {0, 3, 2, eFixOlixStation}, {0, 5, 9, kUnchanged}, {0, 0, 1, eFixOlixAutonomous},
    {0, 2, 2, eFixOlixAutonomous}, {1, 1, 1, eFixOlixSbasT1}, {1, 5, 2, eFixOlixStationT1},
    {1, 3, 0, kUnchanged}, {1, 2, 1, eFixOlixAutonomousT1}, {2, 1, 1, kUnchanged}, {7, 0, 0, kUnchanged},
};

class OlixFixType : public ReceiverStateTest, public testing::WithParamInterface<FixTypeCase> {};

TEST_P(OlixFixType, FollowsTheModeAndTheCorrections)
{
    const FixTypeCase& c = GetParam();
    Feed<FixRecord>(3, 1, [](FixRecord& r) {
        BaseFix(r);
        r.correctionMode = 1;
        r.correctionSource = 1;
        r.sbasSatellite = 131;
        r.correctionAge = 4.5f;
        r.correctionStatus = 6;
    });
    // Confirms the starting type, so a kUnchanged row really tests that the type was kept.
    ASSERT_EQ(m_state->OlixFix().Fix().fixType, kPreviousType);
    Feed<FixRecord>(3, 1, [&](FixRecord& r) {
        BaseFix(r);
        r.fixTypeFamily = c.family;
        r.correctionMode = c.mode;
        r.correctionSource = c.source;
        r.sbasSatellite = 133;
        r.referenceStationId = 812;
        r.correctionAge = 2.5f;
        r.correctionStatus = 3;
    });
    const PositionFix& fix = m_state->OlixFix().Fix();
    EXPECT_EQ(fix.fixType, c.type == kUnchanged ? kPreviousType : c.type);
    // Corrections count only for family 0 or 1 with mode 1, 3 or 5. Otherwise age and status are
    // zeroed.
    const bool differential = c.family <= 1 && (c.mode == 1 || c.mode == 3 || c.mode == 5);
    EXPECT_FLOAT_EQ(fix.correctionAge, differential ? 2.5f : 0.0f);
    EXPECT_EQ(fix.correctionStatus, differential ? 3 : 0);
    // When the fix is not differential, the previous SBAS satellite 131 stays. Source 1 takes SBAS
    // satellite 133 and source 2 takes reference station 812. Any other source, such as 9 in {0,
    // 5, 9}, keeps 131.
    const int32_t station = !differential ? 131 : c.source == 1 ? 133 : c.source == 2 ? 812 : 131;
    EXPECT_EQ(fix.correctionStation, station);
}

INSTANTIATE_TEST_SUITE_P(Table, OlixFixType, testing::ValuesIn(kFixTypes),
    [](const testing::TestParamInfo<FixTypeCase>& info) {
        const FixTypeCase& c = info.param;
        // Builds names such as T0_S2_1_S4_1 from the three bytes.
        return std::string("T").append(std::to_string(c.family)).append("_S2_").append(std::to_string(c.mode))
            .append("_S4_").append(std::to_string(c.source));
    });

TEST_F(ReceiverStateTest, FullFixBecomesTheOlixFix)
{
    Feed<FixRecord>(3, 1, [](FixRecord& r) {
        BaseFix(r);
        // 0xFFFF must come out as 0xFFFFFFFF, as checked below.
        r.gpsWeek = 0xFFFF; // sign-extended
        r.clockBias = 12.5;
        r.clockDrift = -0.25f;
        r.valueE = 77;
        r.dilutions = {1.5f, 0.9f, 1.2f, 0.7f};
        r.usedCount = 5;
        // Five systems give four mask bits below, so one of these values sets no bit.
        const uint8_t systems[] = {0, 1, 2, 3, 9};
        for (uint8_t i = 0; i < 5; ++i) {
            r.usedNumbers[i] = static_cast<uint8_t>(10 + i);
            r.usedSystems[i] = systems[i];
            r.usedChannels[i] = static_cast<uint8_t>(20 + i);
            r.satelliteValues[i] = 2.0f;
        }
        // Any non-zero value comes out as 1 (checked below); 0 stays 0.
        r.baroAided = 3;
    });
    // `fix` is a reference to the live OLIX fix, so after the second Feed it shows the new
    // conversion.
    const PositionFix& fix = m_state->OlixFix().Fix();
    EXPECT_EQ(fix.source, uint32_t{eFixSourceOlix});
    EXPECT_EQ(fix.valid, 1u);
    EXPECT_DOUBLE_EQ(fix.latitude, 0.8);
    EXPECT_DOUBLE_EQ(fix.longitude, -1.2);
    EXPECT_DOUBLE_EQ(fix.seaLevelHeight, 100.0);
    EXPECT_DOUBLE_EQ(fix.ellipsoidHeight, 140.5);
    EXPECT_DOUBLE_EQ(fix.ecefPosition[0], 1000.0);
    EXPECT_DOUBLE_EQ(fix.clockBias, 12.5);
    EXPECT_FLOAT_EQ(fix.clockDrift, -0.25f);
    EXPECT_EQ(fix.carriedValueE, 77u);
    // 123456 ms times 0.001.
    EXPECT_DOUBLE_EQ(fix.timeOfWeek, 123.456);
    EXPECT_EQ(fix.gpsWeek, 0xFFFFFFFFu);
    EXPECT_EQ(fix.quality, 0u);
    EXPECT_EQ(fix.solutionFlag, 1u);
    EXPECT_EQ(fix.baroAided, 1);
    EXPECT_EQ(fix.correctionsCurrent, 1u);
    EXPECT_FLOAT_EQ(fix.dilutions[3], 0.7f);
    ASSERT_EQ(fix.usedCount, 5);
    EXPECT_EQ(fix.usedNumbers[4], 14);
    EXPECT_EQ(fix.usedSystems[4], 9);
    EXPECT_EQ(fix.usedChannels[2], 22);
    EXPECT_DOUBLE_EQ(fix.satelliteValues[0], 2.0);
    EXPECT_EQ(fix.constellationMask, eConstellationGps | eConstellationSbas | eConstellationGlonass | eConstellationGalileo);
    // Derived values: 5 m/s horizontally, residuals sqrt(5 x 4).
    EXPECT_DOUBLE_EQ(fix.horizontalSpeed, 5.0);
    EXPECT_EQ(fix.accuracy.computed, 1u);
    // Five satellite values of 2.0 give sqrt(5 × 2.0²) = sqrt(20).
    EXPECT_NEAR(fix.accuracy.residualRss, std::sqrt(20.0), 1e-12);
    EXPECT_DOUBLE_EQ(fix.epochTime, 123.456);
    // Ellipsoid height 140.5 minus altitude 100.0.
    EXPECT_DOUBLE_EQ(m_state->GeoidSeparation(), 40.5);

    // The mask gathers over fixes; a dimension byte other than 0 or 1 and used corrections leave
    // their fields, no corrections clear the current flag.
    Feed<FixRecord>(3, 1, [](FixRecord& r) {
        BaseFix(r);
        r.usedCount = 1;
        r.usedSystems[0] = 5;
        r.dimension = 4;
        r.correctionsUsed = 0;
        r.baroAided = 0;
    });
    // System 5 adds the Beidou bit to the bits kept from the first fix.
    EXPECT_EQ(fix.constellationMask, eConstellationGps | eConstellationSbas | eConstellationGlonass
        | eConstellationGalileo | eConstellationBeidou);
    EXPECT_EQ(fix.solutionFlag, 1u);
    EXPECT_EQ(fix.correctionsCurrent, 0u);
    EXPECT_EQ(fix.baroAided, 0);
}

// NaN latitude, infinite covariance and NaN velocity and satellite values must mark the fix
// invalid, leave no non-finite field and leave a finite geoid separation.
TEST_F(ReceiverStateTest, NonFiniteFullFixNeverLeavesANonFiniteValue)
{
    Feed<FixRecord>(3, 1, [](FixRecord& r) {
        BaseFix(r);
        r.latitude = kNaN;
        r.positionCovariance[1] = std::numeric_limits<float>::infinity();
        r.velocity[2] = std::numeric_limits<float>::quiet_NaN();
        r.usedCount = 1;
        r.satelliteValues[0] = std::numeric_limits<float>::quiet_NaN();
    });
    EXPECT_EQ(m_state->OlixFix().Fix().valid, 0u);
    EXPECT_TRUE(AllFinite(m_state->OlixFix().Fix()));
    EXPECT_TRUE(std::isfinite(m_state->GeoidSeparation()));
}

TEST_F(ReceiverStateTest, CountsBeyondTheListsAreCut)
{
    // Records no decoder would pass, converted directly.
    FixRecord fix{};
    BaseFix(fix);
    fix.usedCount = 255;
    m_state->ConvertFullFix(fix);
    // A count of 255 is cut to the list's room.
    EXPECT_EQ(m_state->OlixFix().Fix().usedCount, FixRecord::kSatelliteRoom);
    RTKFixRecord rtk{};
    rtk.satelliteCount = 255;
    rtk.solutionType = 9;
    m_state->ConvertRtkFix(rtk);
    // The RTK count only has to stay within the fix's list.
    EXPECT_LE(m_state->OvaraFix().Fix().usedCount, PositionFix::kSatelliteRoom);
}

class OvaraFix : public ReceiverStateTest {
protected:
    // A stored epoch with GPS 5 on channel 10 and GLONASS 5 on channel 2 (more channels than the
    // epoch's count), a stored configuration whose first correction-age limit is 10 s, and a full
    // fix at 200.0 s with a geoid separation of 30 m.
    void SetUp() override
    {
        ReceiverStateTest::SetUp();
        Feed<MeasurementRecord>(4, 1, [](MeasurementRecord& r) {
            r.channelCount = 2;
            for (auto [slot, system] : {std::pair{10, 0}, std::pair{2, 2}}) {
                r.channels[slot].carried = true;
                r.channels[slot].satelliteNumber = 5;
                r.channels[slot].system = static_cast<uint8_t>(system);
            }
        });
        Feed<ConfigRecord>(19, 1, [](ConfigRecord& r) { r.correctionAgeLimits[0] = 10; });
        Feed<FixRecord>(3, 1, [](FixRecord& r) {
            BaseFix(r);
            r.timeOfWeek = 200000;
            r.altitude = 100.0;
            r.ellipsoidHeight = 130.0;
            r.velocity[0] = 1.5f;
            r.ecefVelocity[2] = -0.5f;
            r.clockBias = 33.0;
            r.clockDrift = 0.125f;
        });
    }
    // The defaults match SetUp's full fix at 200.0 s, so velocity and clock carry over. The 3×3
    // covariance is symmetric and row-major. The three satellites are all number 5, with RTK
    // systems 0, 1 and 12. `change` runs last, so it overrides any default.
    void FeedRtk(const std::function<void(RTKFixRecord&)>& change = {})
    {
        Feed<RTKFixRecord>(37, 0, [&](RTKFixRecord& r) {
            r.timeOfWeekSeconds = 200.0;
            r.gpsWeek = 2300;
            r.solutionType = 9;
            r.quality = 3;
            r.precise = 1;
            GeodeticToEcef(0.5, 3.5, 250.0, r.ecefPosition);
            const double covariance[9] = {1, 2, 3, 2, 4, 5, 3, 5, 6};
            std::copy(std::begin(covariance), std::end(covariance), r.positionCovariance);
            r.dilutions = {2.5f, 1.5f, 2.0f, 1.0f};
            r.residual = 0.75;
            r.carriedDouble = 8.5;
            r.correctionAge = 1.5;
            r.referenceStationId = 1017;
            r.satelliteCount = 3;
            const uint8_t systems[] = {0, 1, 12};
            for (uint8_t i = 0; i < 3; ++i) {
                r.satelliteNumbers[i] = 5;
                r.satelliteSystems[i] = systems[i];
                r.satelliteBytes[i] = static_cast<uint8_t>(40 + i);
            }
            if (change)
                change(r);
        });
    }
    // A reference to the live OVARA fix, refreshed by each FeedRtk.
    const PositionFix& Fix() { return m_state->OvaraFix().Fix(); }
};

TEST_F(OvaraFix, RtkFixBecomesTheOvaraFix)
{
    FeedRtk();
    const PositionFix& fix = Fix();
    EXPECT_EQ(fix.source, uint32_t{eFixSourceOvara});
    EXPECT_EQ(fix.valid, 1u);
    EXPECT_EQ(fix.fixType, uint32_t{eFixOvaraFixed});
    EXPECT_EQ(fix.quality, 3u);
    EXPECT_EQ(fix.precise, 1);
    EXPECT_EQ(fix.solutionFlag, 1u);
    EXPECT_NEAR(fix.latitude, 0.5, 1e-11);
    // Longitude 3.5 rad is beyond pi and comes back wrapped as 3.5 − 2π.
    EXPECT_NEAR(fix.longitude, 3.5 - 2 * std::numbers::pi, 1e-11);
    EXPECT_NEAR(fix.ellipsoidHeight, 250.0, 1e-6);
    // Ellipsoid height 250 minus SetUp's geoid separation of 30 (130 − 100).
    EXPECT_NEAR(fix.seaLevelHeight, 220.0, 1e-6);
    // The upper triangle of the symmetric input, taken row by row.
    const float covariance[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(fix.positionCovariance[i], covariance[i]) << i;
    EXPECT_FLOAT_EQ(fix.correctionAge, 1.5f);
    EXPECT_EQ(fix.correctionsCurrent, 1u);
    EXPECT_EQ(fix.correctionStation, 1017);
    EXPECT_DOUBLE_EQ(fix.carriedValue, 8.5);
    EXPECT_DOUBLE_EQ(fix.accuracy.residualRss, 0.75);
    EXPECT_FLOAT_EQ(fix.dilutions[0], 2.5f);
    // Same epoch as the full fix: its velocity and clock come along.
    EXPECT_FLOAT_EQ(fix.velocity[0], 1.5f);
    EXPECT_FLOAT_EQ(fix.ecefVelocity[2], -0.5f);
    EXPECT_DOUBLE_EQ(fix.clockBias, 33.0);
    EXPECT_FLOAT_EQ(fix.clockDrift, 0.125f);
    // Satellites: GPS 5 on channel 10, GLONASS 5 on channel 2, an unknown system left alone.
    ASSERT_EQ(fix.usedCount, 3);
    EXPECT_EQ(fix.usedSystems[0], 0);
    EXPECT_EQ(fix.usedSystems[1], 2);
    EXPECT_EQ(fix.usedChannels[0], 10);
    EXPECT_EQ(fix.usedChannels[1], 2);
    // The unknown RTK system 12 matches no measured channel and keeps channel 0.
    EXPECT_EQ(fix.usedChannels[2], 0);
    EXPECT_EQ(fix.satelliteBytes[2], 42);
    // Only the two known systems add bits.
    EXPECT_EQ(fix.constellationMask, eConstellationGps | eConstellationGlonass);
    EXPECT_EQ(fix.accuracy.computed, 1u);
}

TEST_F(OvaraFix, CorrectionAgeDecidesValidity)
{
    struct Case {
        double age;
        uint32_t valid;
        uint32_t current;
    };
    // The limit is 10 s from SetUp's configuration. 9.99 is still valid and 10.0 is not, so the
    // limit is exclusive. Of these ages, only 2.0 keeps corrections current.
    for (Case c : {Case{2.0, 1, 1}, Case{2.5, 1, 0}, Case{9.99, 1, 0}, Case{10.0, 0, 0}, Case{30.0, 0, 0}}) {
        FeedRtk([&](RTKFixRecord& r) { r.correctionAge = c.age; });
        EXPECT_EQ(Fix().valid, c.valid) << c.age;
        EXPECT_EQ(Fix().correctionsCurrent, c.current) << c.age;
    }
}

TEST_F(OvaraFix, SystemsOfTheRtkNumbering)
{
    // Index is the RTK system number and value the system it must map to. Numbers 3, 4 and 5 all
    // map to 1.
    const uint8_t expected[] = {0, 2, 3, 1, 1, 1, 4, 5};
    for (uint8_t rtk = 0; rtk < 8; ++rtk) {
        FeedRtk([&](RTKFixRecord& r) {
            r.satelliteCount = 1;
            r.satelliteSystems[0] = rtk;
        });
        EXPECT_EQ(Fix().usedSystems[0], expected[rtk]) << int(rtk);
    }
    // The mask gathers over the eight feeds, and systems 0 to 5 give six bits, 0x3F.
    EXPECT_EQ(Fix().constellationMask, 0x3F);
}

// The full fix's time is its milliseconds times 0.001, the RTK fix's its own seconds: one epoch
// need not give the same double.
TEST_F(OvaraFix, EpochOfTheFullFixIsMatchedToTheHalfMillisecond)
{
    Feed<FixRecord>(3, 1, [](FixRecord& r) {
        BaseFix(r);
        r.timeOfWeek = 200003;
        r.velocity[0] = 2.5f;
    });
    // Confirms that 200003 ms times 0.001 really differs from the literal, so the match below must
    // use a tolerance.
    ASSERT_NE(m_state->OlixFix().Fix().timeOfWeek, 200.003);
    FeedRtk([](RTKFixRecord& r) { r.timeOfWeekSeconds = 200.003; });
    // The full fix's velocity 2.5 was taken, so the epochs matched despite the unequal doubles.
    EXPECT_FLOAT_EQ(Fix().velocity[0], 2.5f);
}

TEST_F(OvaraFix, AnotherEpochKeepsTheVelocityItHad)
{
    // 200.5 is 500 ms from the full fix at 200.0, so nothing carries over. Velocity and clock keep
    // the zeros of a fix never set, while the time still updates.
    FeedRtk([](RTKFixRecord& r) { r.timeOfWeekSeconds = 200.5; });
    EXPECT_FLOAT_EQ(Fix().velocity[0], 0.0f);
    EXPECT_DOUBLE_EQ(Fix().clockBias, 0.0);
    EXPECT_DOUBLE_EQ(Fix().timeOfWeek, 200.5);
}

TEST_F(OvaraFix, NonFinitePositionLeavesThePositionAsItWas)
{
    FeedRtk();
    const double latitude = Fix().latitude;
    FeedRtk([](RTKFixRecord& r) {
        r.ecefPosition[0] = kNaN;
        r.timeOfWeekSeconds = 201.0;
    });
    // The NaN position is dropped and the previous latitude stays, but the new time is taken.
    EXPECT_DOUBLE_EQ(Fix().latitude, latitude);
    EXPECT_DOUBLE_EQ(Fix().timeOfWeek, 201.0);
    EXPECT_TRUE(AllFinite(Fix()));
    // A NaN in the covariance or residual must not reach the fix either.
    FeedRtk([](RTKFixRecord& r) { r.positionCovariance[4] = kNaN; r.residual = kNaN; });
    EXPECT_TRUE(AllFinite(Fix()));
}

TEST_F(ReceiverStateTest, RtkFixBeforeAnyMeasurementIsNotUsable)
{
    // A configuration is present, so only the missing measurement epoch can make the fix unusable.
    Feed<ConfigRecord>(19, 1, [](ConfigRecord& r) { r.correctionAgeLimits[0] = 10; });
    Feed<RTKFixRecord>(37, 0, [](RTKFixRecord& r) {
        r.timeOfWeekSeconds = 412.25;
        r.solutionType = 9;
        GeodeticToEcef(0.5, 0.5, 10.0, r.ecefPosition);
    });
    EXPECT_EQ(m_state->OvaraFix().Fix().valid, 0u);
    EXPECT_EQ(m_state->OvaraFix().Fix().source, uint32_t{eFixSourceOvara});
    // Latitude stays at its initial 0.0, since the RTK position was not converted.
    EXPECT_DOUBLE_EQ(m_state->OvaraFix().Fix().latitude, 0.0);
    // The line is matched by prefix, so 412.25 satisfies "412.2".
    EXPECT_TRUE(olixtest::Logged(m_log, "No Ovara pos received 412.2")) << olixtest::LogText(m_log);
}

}  // namespace
}  // namespace receivertest
