// The sensor manager fed with samples of the virtual board's motion scenario, its factory record made
// from the scenario's known sensor errors: the events of a sample and their order, calibrated values
// against the truth, the accuracy grades, the calibration selected again by temperature, range
// events, values that are not numbers, and a refused factory record or alignment table.
#include "AttitudeDrift.h"
#include "SensorEvents.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Sensor/Senslink/Senslink.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using olixtest::PostedEvent;
using olixtest::SensorEvents;

namespace {

// Degrees to radians; every pose tolerance below is one degree, or half of one for the dip.
constexpr double kOneDegree = 3.14159265358979 / 180;
constexpr double kHalfDegree = 0.5 * kOneDegree;

// The prefix of the log line the manager writes each time it selects the calibration.
// SelectionLines counts lines that start with it, so any change to that message text changes what
// the temperature test counts.
constexpr const char* kSelectionLine = "CSensorManager::HandleSensorData - temp. interp. valid:";

class SensorManagerTest : public ::testing::Test {
protected:
    // SensorEvents::Take is static, so events left by an earlier test are drained here. That way
    // each test's Take sees only its own events.
    void SetUp() override { (void)SensorEvents::Take(); }
    // Deletes the configuration manager's instance after each test, as the concurrency test also
    // does, so no test inherits it.
    void TearDown() override { CConfigManager::DeleteInstance(); }

    // A failed ASSERT inside this void helper returns only from the helper. The calling test goes
    // on, so tests that need the record should not rely on stopping here.
    void LoadFactory() { ASSERT_EQ(manager.LoadCalibration(factory.data(), factory.size()), 1); }
    // Reduces events to their sensor numbers so that whole sequences can be compared with one
    // EXPECT_EQ.
    std::vector<int32_t> Sensors(const std::vector<PostedEvent>& events)
    {
        std::vector<int32_t> sensors;
        for (const PostedEvent& e : events)
            sensors.push_back(e.sensor);
        return sensors;
    }
    // rfind(prefix, 0) == 0 matches only at position 0, which makes it a prefix test. Each bool
    // adds 0 or 1 to the count.
    size_t SelectionLines() const
    {
        size_t n = 0;
        for (const std::string& m : log.Messages())
            n += m.rfind(kSelectionLine, 0) == 0;
        return n;
    }

    // Members are initialised in declaration order. The data root and log capture exist before the
    // manager, and the scenario exists before the factory record built from it.
    olixtest::TempDataRoot root;
    LogCapture log;
    devices::SensorMotionScenario scenario;
    std::vector<uint8_t> factory = olixtest::Bytes(olixtest::FactoryRecordFor(scenario));
    // Every event the manager posts lands in SensorEvents::Add, which is where Take reads it back.
    CSensorManager manager{&SensorEvents::Add};
};

TEST_F(SensorManagerTest, RawEventsFlowAtOnceAndCalibratedOnesOnceAFactoryRecordIsHeld)
{
    SensorDataRecord record = olixtest::SamplesOf(scenario, 0, 2);
    // The samples are filled, but a count of zero must still post nothing.
    record.count = 0;
    manager.HandleSensorData(1000, record);
    EXPECT_TRUE(SensorEvents::Take().empty());

    record.count = 2;
    manager.HandleSensorData(1000, record);
    const std::vector<PostedEvent> raw = SensorEvents::Take();
    // Without a factory record each sample gives three raw events (accelerometer, magnetometer,
    // gyroscope), so two samples give six, in sample order.
    EXPECT_EQ(Sensors(raw), (std::vector<int32_t>{6, 4, 5, 6, 4, 5}));
    // The raw events keep the board's axes and counts; the temperature rides with the gyroscope.
    const SensorBoardSample& s = record.samples[1];
    // raw[3] opens the second sample's events. Its values are the board's counts converted to
    // float unchanged.
    EXPECT_EQ(raw[3].values[0], float(s.accelerometer[0]));
    EXPECT_EQ(raw[4].values[2], float(s.magnetometer[2]));
    EXPECT_EQ(raw[5].count, 4);
    // The gyroscope event carries four values, and the fourth is the temperature times 0.1; a
    // stored 253 arrives as 25.3.
    EXPECT_FLOAT_EQ(raw[5].values[3], s.temperature * 0.1f);
    for (const PostedEvent& e : raw) {
        EXPECT_EQ(e.timeMs, 1000);
        // Raw events always carry accuracy 3 and the handler's time argument.
        EXPECT_EQ(e.accuracy, 3);
    }

    LoadFactory();
    manager.HandleSensorData(1010, record);
    const std::vector<PostedEvent> all = SensorEvents::Take();
    // Once a record is held, each sample gives eight events: its three raw ones first, then five
    // more. Two samples give sixteen.
    EXPECT_EQ(Sensors(all), (std::vector<int32_t>{6, 4, 5, 3, 2, 8, 0, 1, 6, 4, 5, 3, 2, 8, 0, 1}));
}

TEST_F(SensorManagerTest, CalibratedValuesMatchTheScenarioTruth)
{
    LoadFactory();
    // A fixed seed makes the added noise, and so the tolerances, repeatable.
    std::mt19937 noise(7);
    for (int packet = 0; packet < 30; ++packet) {
        const double t0 = packet * 0.5;
        const SensorDataRecord record = olixtest::SamplesOf(scenario, t0, 1, &noise);
        manager.HandleSensorData(packet * 500, record);
        const olixtest::Attitude attitude = olixtest::AttitudeOf(scenario.PoseAt(t0));
        const devices::Vector3 up = olixtest::InBoard(attitude, {0, 0, 1});
        // The field points along world (0, cos dip, -sin dip). A positive dip gives a negative up
        // component, and InBoard turns that into board axes.
        const devices::Vector3 fieldDirection =
            olixtest::InBoard(attitude, {0, std::cos(scenario.dip), -std::sin(scenario.dip)});
        const devices::Vector3 turning = olixtest::RateOf([&](double t) { return scenario.PoseAt(t); }, t0);
        const std::vector<PostedEvent> events = SensorEvents::Take();
        ASSERT_EQ(events.size(), 8u);
        const float* accel = events[4].values.data();
        const float* dip = events[5].values.data();
        const float* field = events[6].values.data();
        const float* rate = events[7].values.data();
        for (int axis = 0; axis < 3; ++axis) {
            // At rest the accelerometer event reads +g on the axis that points up.
            EXPECT_NEAR(accel[axis], CSensorManager::kGravity * up[axis], 0.05) << packet;
            // Dividing by the dip event's fourth value, the field strength, turns the field into a
            // unit direction. The test compares that direction, not the raw field.
            EXPECT_NEAR(field[axis] / dip[3], fieldDirection[axis], 0.01) << packet;
            EXPECT_NEAR(rate[axis], turning[axis], 0.005) << packet;
        }
        // The calibrated field has length 1, so its direction above needs no strength.
        EXPECT_NEAR(dip[2], 1.0, 0.01) << "calibrated field length";
        // The field points below the horizontal: a positive dip.
        EXPECT_NEAR(dip[0], scenario.dip, kHalfDegree) << packet;
    }
}

// A board held still in each pose reports the pose, gravity as +g on its upward axes, the dip of the
// field and its strength in microtesla.
TEST_F(SensorManagerTest, AStillBoardReportsItsPose)
{
    struct Pose {
        double heading, pitch, roll; // degrees
        double dip;                  // degrees
        double field;                // microtesla
    };
    const Pose poses[] = {
        {0, 0, 0, 63, 48},      {90, 0, 0, 63, 48},     {-120, 10, 0, 63, 48}, {30, -25, 0, 40, 30},
        {200, 15, 20, 70, 60},  {-45, 40, -30, 55, 25}, {135, -60, 10, 63, 48},
    };
    for (const Pose& p : poses) {
        SCOPED_TRACE(testing::Message() << "heading " << p.heading << " pitch " << p.pitch << " roll " << p.roll);
        // With a zero turn rate and pitch amplitude, PoseAt gives the same pose at every time.
        devices::SensorMotionScenario still;
        still.turnRate = 0;
        still.pitchAmplitude = 0;
        still.heading = p.heading * kOneDegree;
        still.pitch = p.pitch * kOneDegree;
        still.roll = p.roll * kOneDegree;
        still.dip = p.dip * kOneDegree;
        still.fieldStrength = p.field;
        // Each pose gets a fresh manager, so no filter state carries over from the previous pose.
        CSensorManager fresh(&SensorEvents::Add);
        const std::vector<uint8_t> record = olixtest::Bytes(olixtest::FactoryRecordFor(still));
        ASSERT_EQ(fresh.LoadCalibration(record.data(), static_cast<uint32_t>(record.size())), 1);
        std::mt19937 noise(3);
        for (int packet = 0; packet < 30; ++packet)
            fresh.HandleSensorData(100 * packet, olixtest::SamplesOf(still, 0.1 * packet, 10, &noise));
        const std::vector<PostedEvent> events = SensorEvents::Take();
        // 30 packets of 10 samples, at 8 events each, make 2400 events.
        ASSERT_EQ(events.size(), 30 * 80u);
        // Points 80 events from the end, at the first sample of the last packet. last[3], last[4]
        // and last[5] are that sample's events.
        const PostedEvent* last = &events[events.size() - 80];
        ASSERT_EQ(last[3].sensor, SENSOR_ROTATION_VECTOR);
        const devices::BoardPose seen =
            olixtest::PoseOf(olixtest::AttitudeOfRotation({last[3].values[0], last[3].values[1], last[3].values[2]}));
        EXPECT_LT(olixtest::AngleApart(seen.heading, still.heading), kOneDegree) << seen.heading / kOneDegree;
        EXPECT_LT(olixtest::AngleApart(seen.pitch, still.pitch), kOneDegree) << seen.pitch / kOneDegree;
        EXPECT_LT(olixtest::AngleApart(seen.roll, still.roll), kOneDegree) << seen.roll / kOneDegree;
        const devices::Vector3 up = olixtest::InBoard(olixtest::AttitudeOf(still.PoseAt(0)), {0, 0, 1});
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(last[4].values[axis], CSensorManager::kGravity * up[axis], 0.05) << axis;
        EXPECT_NEAR(last[5].values[0], still.dip, kOneDegree);
        // The strength may be off by 10%, for example 4.8 for a field of 48.
        EXPECT_NEAR(last[5].values[3], p.field, 0.1 * p.field) << "field strength";
    }
}

TEST_F(SensorManagerTest, TheRotationVectorFollowsTheTurningAndPitchingBoard)
{
    // The board's stream as its host configures it: packets of 10 samples 10 ms apart, every sample of
    // a packet stamped with the packet's time; the board turns nearly twice about the vertical.
    LoadFactory();
    std::mt19937 noise(11);
    // The first 30 packets, three seconds of data, are left out while the filter settles.
    constexpr int kSettlePackets = 30;
    olixtest::AttitudeDrift drift;
    // 600 packets at 0.1 s each make 60 s of motion.
    for (int packet = 0; packet < 600; ++packet) {
        const double t0 = packet * 0.1;
        manager.HandleSensorData(100 * packet, olixtest::SamplesOf(scenario, t0, 10, &noise));
        const std::vector<PostedEvent> events = SensorEvents::Take();
        ASSERT_EQ(events.size(), 80u);
        // The packet's last attitude stands for the packet's time.
        const PostedEvent& rotation = events[72 + 3];
        ASSERT_EQ(rotation.sensor, SENSOR_ROTATION_VECTOR);
        if (packet >= kSettlePackets)
            drift.Add({rotation.values[0], rotation.values[1], rotation.values[2]}, scenario.PoseAt(t0));
    }
    EXPECT_LT(drift.FirstOffPose(), kOneDegree);
    EXPECT_LT(drift.Worst(), kOneDegree);
}

TEST_F(SensorManagerTest, TheBoardTemperatureSelectsTheCalibrationAgainOnlyWhenItStaysAway)
{
    struct Case {
        double temperature;
        // The starting temperature of 30.0 gives two selections and 23.9 gives one.
        size_t selections; // the one right after loading, then one per debounced change
    };
    for (const Case& c : {Case{30.0, 2}, Case{23.9, 1}}) {
        SCOPED_TRACE(c.temperature);
        CSensorManager fresh(&SensorEvents::Add);
        ASSERT_EQ(fresh.LoadCalibration(factory.data(), factory.size()), 1);
        // The count starts after LoadCalibration, so the selection counted as the one after
        // loading is logged while the samples below are handled.
        const size_t before = SelectionLines();
        scenario.startTemperature = c.temperature;
        for (int i = 0; i < 40; ++i)
            fresh.HandleSensorData(i, olixtest::SamplesOf(scenario, 0, 1));
        EXPECT_EQ(SelectionLines() - before, c.selections);
    }
}

TEST_F(SensorManagerTest, TheAccelerometerAccuracyChangesOnTheTwentyFifthSampleOfANewGrade)
{
    LoadFactory();
    // One packet of 30 samples; only the accelerometer events' grades are kept.
    manager.HandleSensorData(0, olixtest::SamplesOf(scenario, 0, 30));
    std::vector<int32_t> accuracy;
    for (const PostedEvent& e : SensorEvents::Take())
        if (e.sensor == SENSOR_ACCELEROMETER)
            accuracy.push_back(e.accuracy);
    ASSERT_EQ(accuracy.size(), 30u);
    // The first 24 samples keep grade 1, and the grade changes on the 25th sample, index 24.
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(accuracy[i], 1) << i;
    // The factory record made at the board's temperature is a trusted calibration: grade 3.
    EXPECT_EQ(accuracy[24], 3);
}

TEST_F(SensorManagerTest, RangeEvents)
{
    struct Case {
        float range;
        int32_t count;
        int32_t accuracy;
        std::array<float, 4> values;
    };
    // A range of 5.5 gives count 2 with the range and the second value. A negative range gives
    // count 0, accuracy 0 and all values zero.
    for (const Case& c : {Case{5.5f, 2, 3, {5.5f, 12.0f, 0, 0}}, Case{-1.0f, 0, 0, {}}}) {
        manager.HandleRangeData(1235, c.range, 12.0f);
        const std::vector<PostedEvent> events = SensorEvents::Take();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].sensor, SENSOR_RANGE);
        EXPECT_EQ(events[0].timeMs, 1235);
        EXPECT_EQ(events[0].count, c.count);
        EXPECT_EQ(events[0].accuracy, c.accuracy);
        EXPECT_EQ(events[0].values, c.values);
    }
}

// Logged once while a sensor's values are not numbers, and once more after they were numbers again.
TEST_F(SensorManagerTest, AnEventWithAValueThatIsNotANumberIsSkipped)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Step {
        float range, second;
        size_t events, lines;
    };
    // A NaN range logs the first line. An infinite second value is skipped without a new line. A
    // finite pair posts an event, after which the next NaN logs a second line.
    const Step steps[] = {{kNaN, 12.0f, 0, 1}, {5.5f, kInfinity, 0, 1}, {5.5f, 12.0f, 1, 1}, {kNaN, 12.0f, 0, 2}};
    for (const Step& s : steps) {
        manager.HandleRangeData(1235, s.range, s.second);
        EXPECT_EQ(SensorEvents::Take().size(), s.events);
        EXPECT_EQ(log.Count("CSensorManager - sensor 7 event with a value that is not a number skipped"), s.lines);
    }
}

TEST_F(SensorManagerTest, AnAlignmentTableThatIsNotAFiniteNumberIsRefused)
{
    LoadFactory();
    for (float wrong : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(wrong);
        // 34 floats of 4 bytes each make the 136 bytes that are passed.
        std::vector<float> cam(34, 0.0f);
        cam[21] = 1.0f;
        manager.ApplyAlignmentTable(reinterpret_cast<const uint8_t*>(cam.data()), 136);
        manager.HandleSensorData(0, olixtest::SamplesOf(scenario, 0, 1));
        // The events under the accepted table become the reference for after the refusal.
        const std::vector<PostedEvent> sound = SensorEvents::Take();
        const size_t refusals = log.Count("CSensorManager::ApplyAlignmentTable - alignment table refused (136 bytes)");
        // One non-finite entry makes the whole table refused; exactly one more refusal line is
        // logged.
        cam[22] = wrong;
        manager.ApplyAlignmentTable(reinterpret_cast<const uint8_t*>(cam.data()), 136);
        EXPECT_EQ(log.Count("CSensorManager::ApplyAlignmentTable - alignment table refused (136 bytes)"), refusals + 1);
        manager.HandleSensorData(10, olixtest::SamplesOf(scenario, 0, 1));
        // After the refusal the same event sequence follows, and no not-a-number line appears, so
        // the refused values reached no event.
        EXPECT_EQ(Sensors(SensorEvents::Take()), Sensors(sound));
        EXPECT_EQ(log.CountContaining("not a number"), 0u);
    }
}

TEST_F(SensorManagerTest, AFactoryRecordThatIsShortOrNotANumberIsRefused)
{
    CalibrationRecord damaged = olixtest::FactoryRecordFor(scenario);
    // Only one float of the record is made NaN; everything else comes from the scenario.
    damaged.f[CalibrationRecord::kAccelModel] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> notANumber = olixtest::Bytes(damaged);
    // The full size and 323 bytes, one short of the 324 the log names. Only one of the two loads
    // writes that refusal line, so its count is 1.
    for (size_t size : {notANumber.size(), size_t{323}}) {
        SCOPED_TRACE(size);
        (void)manager.LoadCalibration(notANumber.data(), static_cast<uint32_t>(size));
        // With the record refused, processing stays off and a sample gives only its three raw
        // events.
        EXPECT_FALSE(manager.ProcessingEnabled());
        manager.HandleSensorData(0, olixtest::SamplesOf(scenario, 0, 1));
        EXPECT_EQ(SensorEvents::Take().size(), 3u);
    }
    EXPECT_EQ(log.Count("CCalibrationEngine::ApplyCalibration - factory record refused (324 bytes)"), 1u);
}

} // namespace
