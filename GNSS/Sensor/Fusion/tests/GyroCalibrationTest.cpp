// Gyroscope factory calibration and the accelerometer-to-board alignment through the C interface.
#include "MotionfitLibrary.h"
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace motionfit::test {
namespace {

using sim::Vec3;

const double kIdentityQ[4] = {1, 0, 0, 0};
const double kIdentityModel[9] = {1, 0, 1, 0, 0, 1, 0, 0, 0};
const sim::Mat3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

class GyroCalibration : public ::testing::Test {
protected:
    void LoadAccelerometer() {
        const double dip = 0;
        lib.SetCalibrationDataNative(kIdentityQ, kIdentityQ, kIdentityModel, kIdentityModel, kIdentityModel, &dip);
    }

    int Run(const sim::Turns& t, int gyroCounts[3] = nullptr, int stillCounts[3] = nullptr, int accelCounts[3] = nullptr) {
        int g[3], s[3], a[3];
        for (int k = 0; k < 3; ++k) {
            g[k] = gyroCounts ? gyroCounts[k] : static_cast<int>(t.gyro[k].size());
            s[k] = stillCounts ? stillCounts[k] : t.still;
            a[k] = accelCounts ? accelCounts[k] : static_cast<int>(t.accel[k].size());
        }
        return lib.FactoryCalibrateGyroAndAlignNative(t.gyro[0].data(), g[0], s[0], t.gyro[1].data(), g[1], s[1],
                                                      t.gyro[2].data(), g[2], s[2], t.accel[0].data(), a[0],
                                                      t.accel[1].data(), a[1], t.accel[2].data(), a[2]);
    }

    bool Read(double qGyro[4], double gyroModel[9]) {
        double models[2][9], dip;
        return lib.GetCalibrationDataNative(nullptr, qGyro, nullptr, models[0], models[1], gyroModel, &dip) == 1;
    }

    MotionfitLibrary lib;
};

TEST_F(GyroCalibration, IdealTurnsGiveTheIdentity) {
    LoadAccelerometer();
    ASSERT_EQ(Run(sim::SimulateTurns({kIdentity, {0, 0, 0}})), kRunSucceeded);
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kCalibrationOk);
    double q[4], model[9];
    ASSERT_TRUE(Read(q, model));
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(model[k], kIdentityModel[k], 1e-12) << k;
    EXPECT_NEAR(std::fabs(q[0]), 1.0, 1e-12);
}

// A gyroscope with scale errors, cross-coupling, a misalignment of about 6° to the accelerometer
// and a bias. The readings are exact, so what is left is rounding and the singular value
// decompositions: 1e-9 is far above either.
TEST_F(GyroCalibration, RecoversASimulatedDevice) {
    double r[3][3];
    Quaternion::RotationMatrix(sim::AxisAngle({0.2, 0.9, -0.3}, 0.1), r);
    sim::Mat3 misalignment;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) misalignment[i][j] = r[i][j];
    const sim::DeviceModel device{sim::Multiply({{{65.5, 0, 0}, {0.8, 64.9, 0}, {-0.5, 1.1, 66.2}}}, misalignment),
                                  {12.5, -7.25, 3.0}};
    LoadAccelerometer();
    const sim::Turns turns = sim::SimulateTurns(device);
    ASSERT_EQ(Run(turns), kRunSucceeded);
    double q[4], model[9];
    ASSERT_TRUE(Read(q, model));
    const auto truth = device.CalibrationModel();
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(model[k], truth[k], 1e-9) << k;
    EXPECT_LT(std::fabs(q[0]), 0.9995);  // the misalignment is really there

    // Calibrated and aligned, the raw readings give back the true rates in the accelerometer's axes.
    for (const Vec3& rate : {Vec3{1, 0, 0}, Vec3{0, -2, 0}, Vec3{0.3, 0.4, -1.2}}) {
        const SensorSample raw = sim::Sample(device.Raw(rate), 1, 77);
        SensorSample out{};
        ASSERT_EQ(lib.GetCalibratedAndAlignedGyroNative(&raw, &out), 1);
        EXPECT_NEAR(out.x, rate[0], 1e-9);
        EXPECT_NEAR(out.y, rate[1], 1e-9);
        EXPECT_NEAR(out.z, rate[2], 1e-9);
        EXPECT_EQ(out.time, 77);
    }

    // Turning the other way round in the accelerometer's record flips each plane's normal; the signs
    // are chosen before the rotation is solved, so the alignment does not change.
    lib.ReleaseWrapper();
    LoadAccelerometer();
    ASSERT_EQ(Run(sim::SimulateTurns(device, -1.0)), kRunSucceeded);
    double q2[4];
    ASSERT_TRUE(Read(q2, model));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(q2[k], q[k], 1e-9);
}

// Sample times are 32-bit milliseconds that wrap after about 24.8 days; a turn recorded across the
// wrap lasts as long as the same turn recorded at any other time.
TEST_F(GyroCalibration, ATurnAcrossTheClockWrapCalibratesAsAnyOther) {
    const sim::DeviceModel device{{{{65.5, 0, 0}, {0.8, 64.9, 0}, {-0.5, 1.1, 66.2}}}, {12.5, -7.25, 3.0}};
    const sim::Turns turns = sim::SimulateTurns(device);
    LoadAccelerometer();
    ASSERT_EQ(Run(turns), kRunSucceeded);
    double q[4], model[9];
    ASSERT_TRUE(Read(q, model));

    // Every turn spans the step from the largest time to the smallest, 3 s after its start.
    sim::Turns wrapped = turns;
    for (auto* record : {wrapped.gyro, wrapped.accel}) {
        for (int k = 0; k < 3; ++k) {
            const auto start = static_cast<std::uint32_t>(record[k][0].time);
            const std::uint32_t shift = static_cast<std::uint32_t>(INT32_MAX) - 3000u - start;
            for (SensorSample& s : record[k])
                s.time = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.time) + shift);
        }
    }
    ASSERT_GT(wrapped.gyro[0].front().time, 0);
    ASSERT_LT(wrapped.gyro[0].back().time, 0);
    lib.ReleaseWrapper();
    LoadAccelerometer();
    ASSERT_EQ(Run(wrapped), kRunSucceeded);
    double qWrapped[4], modelWrapped[9];
    ASSERT_TRUE(Read(qWrapped, modelWrapped));
    for (int k = 0; k < 9; ++k) EXPECT_EQ(modelWrapped[k], model[k]) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(qWrapped[k], q[k]) << k;
}

TEST_F(GyroCalibration, WithoutAStillPeriodThereIsNoBiasRemoval) {
    LoadAccelerometer();
    const sim::Turns turns = sim::SimulateTurns({kIdentity, {0.5, 0, 0}});
    int still[3] = {0, 50, 50};
    // Without its bias, the first turn integrates to more than a revolution about a tilted axis.
    ASSERT_EQ(Run(turns, nullptr, still), kRunSucceeded);
    double q[4], model[9];
    ASSERT_TRUE(Read(q, model));
    EXPECT_EQ(model[1], 0.0);  // b = −G·bias of the first turn, and that bias is taken as zero
    EXPECT_EQ(model[4], 0.0);
    EXPECT_EQ(model[8], 0.0);
    EXPECT_LT(model[0], 0.9);
}

TEST_F(GyroCalibration, FailuresKeepTheStateInvalid) {
    const sim::Turns turns = sim::SimulateTurns({kIdentity, {0, 0, 0}});
    struct Case {
        const char* what;
        int gyro[3];
        int still[3];
        int accel[3];
    };
    const int n = static_cast<int>(turns.gyro[0].size());
    const Case cases[] = {
        {"a turn of one sample", {n, 1, n}, {50, 0, 50}, {n, n, n}},
        {"an empty turn", {n, n, 0}, {50, 50, 0}, {n, n, n}},
        {"more still samples than the turn has", {n, n, n}, {50, n + 1, 50}, {n, n, n}},
        {"a negative still count", {n, n, n}, {-1, 50, 50}, {n, n, n}},
        {"an accelerometer turn of two samples", {n, n, n}, {50, 50, 50}, {n, 2, n}},
    };
    for (const Case& c : cases) {
        LoadAccelerometer();
        const int result = Run(turns, const_cast<int*>(c.gyro), const_cast<int*>(c.still), const_cast<int*>(c.accel));
        EXPECT_EQ(result, kGyroRunFailed) << c.what;
        EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kTooFewSamples) << c.what;
        double q[4], model[9];
        EXPECT_FALSE(Read(q, model)) << c.what;
    }

    // The same turn twice leaves the scale undetermined.
    sim::Turns repeated = turns;
    repeated.gyro[1] = repeated.gyro[0];
    LoadAccelerometer();
    EXPECT_EQ(Run(repeated), kGyroRunFailed);
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kGyroScaleFailed);

    // Without an accelerometer model the gyroscope cannot be aligned; the last result stays.
    lib.ReleaseWrapper();
    EXPECT_EQ(Run(turns), kGyroRunFailed);
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kNoCalibrationRun);
}

class BoardAlignment : public GyroCalibration {
protected:
    Quaternion ReadQ1() {
        double q1[4], models[3][9], dip;
        EXPECT_EQ(lib.GetCalibrationDataNative(nullptr, nullptr, q1, models[0], models[1], models[2], &dip), 1);
        return {q1[0], q1[1], q1[2], q1[3]};
    }
};

TEST_F(BoardAlignment, ReferenceDirectionsGiveTheIdentity) {
    LoadAccelerometer();
    const SensorSample first = sim::Sample({0, 0, -1}), second = sim::Sample({-1, 0, 0});
    ASSERT_EQ(lib.FactoryCalibrateAccToBoardAlignNative(&first, &second, nullptr), kRunSucceeded);
    const Quaternion q1 = ReadQ1();
    EXPECT_EQ(q1.w, 1.0);
    EXPECT_EQ(q1.x, 0.0);
    EXPECT_EQ(q1.y, 0.0);
    EXPECT_EQ(q1.z, 0.0);
}

TEST_F(BoardAlignment, FindsTheTiltOfTheSensorOnTheBoard) {
    // An accelerometer model that doubles and shifts; the board holds the sensor turned by p.
    const double accel[9] = {0.5, 0.25, 0.5, 0, -0.5, 0.5, 0, 0, 1};
    const double dip = 0;
    lib.SetCalibrationDataNative(kIdentityQ, kIdentityQ, kIdentityModel, accel, kIdentityModel, &dip);
    const Quaternion p = sim::AxisAngle({0.4, -0.2, 1}, 0.35);
    auto raw = [&](const Vec3& reference) {
        const Vec3 v = sim::Rotate(p, reference);  // calibrated reading, 1 g
        return sim::Sample({2 * (v[0] - 0.25), 2 * (v[1] + 0.5), 2 * (v[2] - 1)});
    };
    const SensorSample first = raw({0, 0, -1}), second = raw({-1, 0, 0});
    const double extra[4] = {0, 0, 1, 0};
    ASSERT_EQ(lib.FactoryCalibrateAccToBoardAlignNative(&first, &second, extra), kRunSucceeded);
    Quaternion expected;
    Quaternion::Multiply({0, 0, 1, 0}, p, expected);
    const Quaternion q1 = ReadQ1();
    EXPECT_NEAR(q1.w, expected.w, 1e-12);
    EXPECT_NEAR(q1.x, expected.x, 1e-12);
    EXPECT_NEAR(q1.y, expected.y, 1e-12);
    EXPECT_NEAR(q1.z, expected.z, 1e-12);
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kNoCalibrationRun);
}

TEST_F(BoardAlignment, NeedsAnAccelerometerModelAndADirection) {
    const SensorSample first = sim::Sample({0, 0, -1}), second = sim::Sample({-1, 0, 0});
    EXPECT_EQ(lib.FactoryCalibrateAccToBoardAlignNative(&first, &second, nullptr), kNoAccelModel);

    // A magnetometer run makes the state valid without an accelerometer model.
    sim::Noise none(0, 1);
    const auto samples = sim::Readings({kIdentity, {0, 0, 0}}, sim::SphereDirections(50), none, 1.0);
    ASSERT_EQ(lib.CalibrateMagNative(samples.data(), 50), kRunSucceeded);
    const double tilted[4] = {0, 1, 0, 0};
    lib.SetAlignmentQuaternionsNative(tilted, nullptr, nullptr);
    EXPECT_EQ(lib.FactoryCalibrateAccToBoardAlignNative(&first, &second, nullptr), kNoAccelModel);
    EXPECT_EQ(ReadQ1().x, 1.0);

    // A sample that calibrates to nothing has no direction to align.
    LoadAccelerometer();
    lib.SetAlignmentQuaternionsNative(tilted, nullptr, nullptr);
    const SensorSample zero = sim::Sample({0, 0, 0});
    EXPECT_EQ(lib.FactoryCalibrateAccToBoardAlignNative(&zero, &second, nullptr), kNoAccelModel);
    EXPECT_EQ(ReadQ1().x, 1.0);
}

} // namespace
} // namespace motionfit::test
