// The joint accelerometer and magnetometer calibration and alignment through the C interface.
#include "MotionfitLibrary.h"
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace motionfit::test {
namespace {

using sim::Vec3;

const Vec3 kGravityEarth{0, 0, -1};
// The field 30° from the line of gravity: a dip of 60°.
const Vec3 kFieldEarth{0, 0.5, -std::sqrt(0.75)};
const Quaternion kMounting = sim::AxisAngle({0.3, -0.5, 0.8}, 10.0 * std::numbers::pi / 180.0);
const sim::DeviceModel kUnit{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};

struct PoseSet {
    std::vector<SensorSample> accel;
    std::vector<SensorSample> mag;
};

// Simultaneous readings in n poses, weighted by their variance (1 when there is no noise). The magnetometer is mounted turned by kMounting: a direction m in
// its axes is Rotate(kMounting, m) in the accelerometer's.
PoseSet Poses(int n, const sim::DeviceModel& accelDevice, const sim::DeviceModel& magDevice, double accelSigma,
              double magSigma) {
    sim::Noise accelNoise(accelSigma, 21), magNoise(magSigma, 22);
    const double accelWeight = accelSigma > 0 ? accelSigma * accelSigma : 1.0;
    const double magWeight = magSigma > 0 ? magSigma * magSigma : 1.0;
    PoseSet set;
    for (const Quaternion& attitude : sim::SphereAttitudes(n)) {
        const Vec3 gravity = sim::Rotate(attitude.Conjugate(), kGravityEarth);
        const Vec3 field = sim::Rotate(kMounting.Conjugate(), sim::Rotate(attitude.Conjugate(), kFieldEarth));
        set.accel.push_back(sim::Sample(accelNoise.Add(accelDevice.Raw(gravity)), accelWeight));
        set.mag.push_back(sim::Sample(magNoise.Add(magDevice.Raw(field)), magWeight));
    }
    return set;
}

class JointCalibration : public ::testing::Test {
protected:
    // The calibration read back, or false while the state is not valid.
    bool Read(double qMag[4], double& dip) {
        double models[3][9];
        return lib.GetCalibrationDataNative(qMag, nullptr, nullptr, models[0], models[1], models[2], &dip) == 1;
    }

    MotionfitLibrary lib;
};

TEST_F(JointCalibration, ExactReadingsGiveTheMountingAndTheDip) {
    const PoseSet set = Poses(60, kUnit, kUnit, 0, 0);
    ASSERT_EQ(lib.CalibrateMagAccelAndAlignNative(set.mag.data(), set.accel.data(), 60), kRunSucceeded);
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kCalibrationOk);
    double q[4], dip;
    ASSERT_TRUE(Read(q, dip));
    EXPECT_NEAR(q[0], kMounting.w, 1e-9);
    EXPECT_NEAR(q[1], kMounting.x, 1e-9);
    EXPECT_NEAR(q[2], kMounting.y, 1e-9);
    EXPECT_NEAR(q[3], kMounting.z, 1e-9);
    EXPECT_NEAR(dip, std::numbers::pi / 3, 1e-9);

    // The variances are the diagonal of the inverted normal matrix, which the Jacobian builds; they
    // come from a separate implementation (reference_traces.py) that differentiates the residual
    // itself. The fit stops one step of under 1e-10 short of its end, which bounds their difference.
    const double variances[4] = {0.00094668667659514999, 0.13759171816598414, 0.11846271588211385,
                                 0.13893920979859287};
    double var4[4], reserved[4], var9[3][9], scalar;
    ASSERT_EQ(lib.GetCalibrationCovNative(var4, reserved, var9[0], var9[1], var9[2], &scalar), 1);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(var4[k], variances[k], 1e-9 * variances[k]) << k;

    // The aligned magnetometer sample is the field in the accelerometer's axes.
    SensorSample out{};
    ASSERT_EQ(lib.GetCalibratedAndAlignedMagNative(&set.mag[7], &out), 1);
    const Vec3 expected = sim::Rotate(kMounting, {set.mag[7].x, set.mag[7].y, set.mag[7].z});
    EXPECT_NEAR(out.x, expected[0], 1e-9);
    EXPECT_NEAR(out.z, expected[2], 1e-9);
}

// Both sensors with offsets, scale errors, cross-coupling and misalignment, read with noise of 0.2 %
// of the field per reading in 500 poses.
TEST_F(JointCalibration, RecoversTheMountingOfSimulatedDevicesWithinTheirNoise) {
    sim::Mat3 tilt;
    double r[3][3];
    Quaternion::RotationMatrix(sim::AxisAngle({1, 0.2, -0.4}, 0.04), r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) tilt[i][j] = r[i][j];
    const sim::DeviceModel accel{sim::Multiply({{{1020, 0, 0}, {15, 980, 0}, {-10, 25, 1005}}}, tilt), {30, -45, 12}};
    const sim::DeviceModel mag{sim::Multiply({{{0.45, 0.01, 0}, {0.02, 0.52, 0}, {-0.01, 0.03, 0.48}}}, tilt),
                               {0.1, -0.3, 0.05}};
    const PoseSet set = Poses(500, accel, mag, 2.0, 0.001);
    ASSERT_EQ(lib.CalibrateMagAccelAndAlignNative(set.mag.data(), set.accel.data(), 500), kRunSucceeded);
    double q[4], dip;
    ASSERT_TRUE(Read(q, dip));

    // Each fit calibrates onto the sphere only up to a rotation of its own (calibrated = R·field with
    // R = L·gain), so the alignment found is R_accel · mounting · R_magᵀ.
    auto rotationOf = [](const sim::DeviceModel& device) {
        const auto p = device.CalibrationModel();
        const sim::Mat3 l{{{p[0], 0, 0}, {p[3], p[2], 0}, {p[6], p[7], p[5]}}};
        return sim::Multiply(l, device.gain);
    };
    const Quaternion fitted(q[0], q[1], q[2], q[3]);
    // The directions carry a noise of 0.002 per axis; over 500 poses each fitted rotation is good to
    // about 0.002 · √(3/500) ≈ 1.5e-4 rad. Ten times that bounds the sum of the three.
    const double tolerance = 0.0015;
    for (const Vec3& v : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        const Vec3 expected = sim::Multiply(
            rotationOf(accel), sim::Rotate(kMounting, sim::Multiply(sim::Transpose(rotationOf(mag)), v)));
        const Vec3 got = sim::Rotate(fitted, v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], tolerance);
    }
    EXPECT_NEAR(dip, std::numbers::pi / 3, tolerance);
    double var4[4], reserved[4], var9[3][9], scalar;
    ASSERT_EQ(lib.GetCalibrationCovNative(var4, reserved, var9[0], var9[1], var9[2], &scalar), 1);
    for (int k = 0; k < 4; ++k) EXPECT_GT(var4[k], 0.0);
    EXPECT_EQ(scalar, dip);
}

TEST_F(JointCalibration, FailuresTellWhichStepFailed) {
    constexpr int n = 600;  // the two fits read the first 500 poses, the alignment all 600
    struct Case {
        const char* what;
        void (*spoil)(PoseSet&);
        int count;
        CalibrationRunResult result;
        CalibrationResultCode code;
    };
    const Case cases[] = {
        {"more samples than the alignment can hold", [](PoseSet&) {}, 5462, kAlignmentFitFailed, kTooFewSamples},
        {"too few samples", [](PoseSet&) {}, 8, kAccelFitFailed, kTooFewSamples},
        {"flat magnetometer", [](PoseSet& s) { for (auto& m : s.mag) m.z = 0.25; }, n, kMagFitFailed, kSingular},
        {"a pose where neither sensor has a direction",
         [](PoseSet& s) { s.accel[520] = sim::Sample({0, 0, 0}); s.mag[520] = sim::Sample({0, 0, 0}); }, n,
         kAlignmentFitFailed, kSingular},
        {"a pose without variance", [](PoseSet& s) { s.accel[520].weight = 0; s.mag[520].weight = 0; }, n,
         kAlignmentFitFailed, kSingular},
    };
    for (const Case& c : cases) {
        PoseSet set = Poses(n, kUnit, kUnit, 0, 0);
        c.spoil(set);
        set.accel.resize(std::max<std::size_t>(c.count, n), set.accel[1]);
        set.mag.resize(set.accel.size(), set.mag[1]);
        EXPECT_EQ(lib.CalibrateMagAccelAndAlignNative(set.mag.data(), set.accel.data(), c.count), c.result) << c.what;
        EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), c.code) << c.what;
        double q[4], dip;
        EXPECT_FALSE(Read(q, dip)) << c.what;
    }
}

TEST_F(JointCalibration, AFailedMagnetometerFitKeepsTheNewAccelerometerModel) {
    PoseSet set = Poses(100, sim::DeviceModel{{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}, {1, 1, 1}}, kUnit, 0, 0);
    const auto goodMag = set.mag;
    for (auto& m : set.mag) m.y = 0;
    ASSERT_EQ(lib.CalibrateMagAccelAndAlignNative(set.mag.data(), set.accel.data(), 100), kMagFitFailed);
    // Valid again, with the accelerometer model kept.
    ASSERT_EQ(lib.CalibrateMagNative(goodMag.data(), 100), kRunSucceeded);
    const SensorSample raw = sim::Sample({3, 1, 1});
    SensorSample out{};
    ASSERT_EQ(lib.GetCalibratedAccelNative(&raw, &out), 1);
    EXPECT_NEAR(out.x, 1, 1e-9);
    EXPECT_NEAR(out.y, 0, 1e-9);
}

TEST_F(JointCalibration, ARejectedAlignmentStillShowsItsVariancesAndDip) {
    // The field's angle to gravity wanders from pose to pose: no constant dip fits.
    PoseSet set = Poses(200, kUnit, kUnit, 0, 0);
    for (int i = 0; i < 200; ++i) {
        const Quaternion wobble = sim::AxisAngle({std::sin(1.3 * i), std::cos(1.3 * i), 0.3}, 0.4 * std::sin(1.7 * i));
        const Vec3 m = sim::Rotate(wobble, {set.mag[i].x, set.mag[i].y, set.mag[i].z});
        set.mag[i] = sim::Sample(m);
    }
    ASSERT_EQ(lib.CalibrateMagAccelAndAlignNative(set.mag.data(), set.accel.data(), 200), kAlignmentFitFailed);
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kResidualTooLarge);
    double q[4], dip;
    EXPECT_FALSE(Read(q, dip));
    double var4[4], reserved[4], var9[3][9], scalar;
    ASSERT_EQ(lib.GetCalibrationCovNative(var4, reserved, var9[0], var9[1], var9[2], &scalar), 1);
    EXPECT_GT(var4[0], 0.0);
    EXPECT_NEAR(scalar, std::numbers::pi / 3, 0.1);
    // Without an alignment there is no aligned magnetometer sample, even once the state is valid again.
    ASSERT_EQ(lib.CalibrateAccelNative(set.accel.data(), 200), kRunSucceeded);
    SensorSample out{};
    EXPECT_EQ(lib.GetCalibratedAndAlignedMagNative(&set.mag[0], &out), 0);
}

} // namespace
} // namespace motionfit::test
