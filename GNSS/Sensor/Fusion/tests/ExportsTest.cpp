// Loading, reading back and applying a calibration through the library's C interface.
#include "MotionfitLibrary.h"
#include "Sensor/Fusion/CalibrationResultCode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace motionfit::test {
namespace {

const double kIdentityQ[4] = {1, 0, 0, 0};
// The 9-element models hold the diagonal of L at 0, 2 and 5, the offsets at 1, 4 and 8, and the
// cross terms at 3, 6 and 7. This is the layout the worked values in the model tests confirm.
const double kIdentityModel[9] = {1, 0, 1, 0, 0, 1, 0, 0, 0};
const double kHalfRoot = std::sqrt(0.5);

class Exports : public ::testing::Test {
protected:
    // All three sensors get the identity model. The dip value 0.25 is loaded as the scalar and is
    // not otherwise checked here.
    void LoadIdentity(const double* qMag = kIdentityQ, const double* qGyro = kIdentityQ,
                      const double* accel = kIdentityModel) {
        const double dip = 0.25;
        lib.SetCalibrationDataNative(qMag, qGyro, kIdentityModel, accel, kIdentityModel, &dip);
    }

    MotionfitLibrary lib;
};

TEST_F(Exports, EverythingIsBoundByName) {
// Every name in the function list must resolve as an exported symbol.
#define MOTIONFIT_FUNCTION(name) EXPECT_NE(lib.Symbol(#name), nullptr) << #name;
#include "MotionfitFunctions.inc"
#undef MOTIONFIT_FUNCTION
    // The mangled C++ name of CSensorCalibrator::GetInstance must not resolve, so callers reach
    // the state only through the C functions.
    EXPECT_EQ(lib.Symbol("_ZN9motionfit17CSensorCalibrator11GetInstanceEv"), nullptr);
}

// On a fresh state every getter returns 0 and leaves its outputs untouched, so the -1 and -7
// sentinels must survive. The covariance getter is the exception: it returns 1 and writes zeros.
TEST_F(Exports, AFreshStateHasNothingToGive) {
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kNoCalibrationRun);
    const SensorSample in{1, 2, 3, 1, 5};
    SensorSample out{-1, -1, -1, -1, -1};
    EXPECT_EQ(lib.GetCalibratedAccelNative(&in, &out), 0);
    EXPECT_EQ(lib.GetCalibratedAndAlignedMagNative(&in, &out), 0);
    EXPECT_EQ(lib.GetCalibratedAndAlignedGyroNative(&in, &out), 0);
    EXPECT_EQ(out.x, -1);
    EXPECT_EQ(out.time, -1);

    double q[4] = {-1, -1, -1, -1}, models[3][9], scalar = -1;
    EXPECT_EQ(lib.GetCalibrationDataNative(q, q, q, models[0], models[1], models[2], &scalar), 0);
    EXPECT_EQ(q[0], -1);
    EXPECT_EQ(scalar, -1);

    double w = -1, x = -1, y = -1, z = -1, dip = -7;
    EXPECT_EQ(lib.GetOrientationqNative(&in, &in, &in, &w, &x, &y, &z, &dip), 0);
    EXPECT_EQ(lib.GetOrientationNative(&in, &in, &in, &w, &x, &y, &dip), 0);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(dip, -7);

    double var4[4] = {-1, -1, -1, -1}, reserved[4] = {-1, -1, -1, -1}, var9[3][9];
    // Summing the slots still checks each one, because any slot left at -1 would make its sum
    // non-zero.
    EXPECT_EQ(lib.GetCalibrationCovNative(var4, reserved, var9[0], var9[1], var9[2], &scalar), 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(var4[k] + reserved[k], 0.0);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(var9[0][k] + var9[1][k] + var9[2][k], 0.0);
    EXPECT_EQ(scalar, 0.0);
    EXPECT_EQ(lib.CalibrateGyroAndAlignNative(), kGyroRunFailed);
}

TEST_F(Exports, IdentityCalibrationGivesSamplesBack) {
    LoadIdentity();
    // Accelerometer and gyroscope outputs copy weight and time from the input. The magnetometer
    // output instead keeps whatever weight and time the caller had in out.
    const SensorSample in{1.5, -2.5, 3.25, 0.5, 1234};
    SensorSample out{};
    ASSERT_EQ(lib.GetCalibratedAccelNative(&in, &out), 1);
    EXPECT_EQ(out.x, 1.5);
    EXPECT_EQ(out.y, -2.5);
    EXPECT_EQ(out.z, 3.25);
    EXPECT_EQ(out.weight, 0.5);
    EXPECT_EQ(out.time, 1234);
    out = {};
    ASSERT_EQ(lib.GetCalibratedAndAlignedGyroNative(&in, &out), 1);
    EXPECT_EQ(out.z, 3.25);
    EXPECT_EQ(out.time, 1234);
    // The aligned magnetometer sample keeps the weight and time the caller had in it.
    out = SensorSample{0, 0, 0, 9, 99};
    ASSERT_EQ(lib.GetCalibratedAndAlignedMagNative(&in, &out), 1);
    EXPECT_EQ(out.y, -2.5);
    EXPECT_EQ(out.weight, 9);
    EXPECT_EQ(out.time, 99);
}

// For the accelerometer model {2, 1, 1, 0.5, 0, 1, 0, 0, 0} applied to (1, 1, 1), x = 2·1 + 1 = 3,
// y = 0.5·1 + 1·1 + 0 = 1.5 and z = 1. The quarter turn about z, (√½, 0, 0, √½), then takes the
// magnetometer's and the gyroscope's x axis onto y.
TEST_F(Exports, ModelsAndAlignmentsAreApplied) {
    const double quarterTurnZ[4] = {kHalfRoot, 0, 0, kHalfRoot};
    const double accel[9] = {2, 1, 1, 0.5, 0, 1, 0, 0, 0};
    LoadIdentity(quarterTurnZ, quarterTurnZ, accel);
    SensorSample out{};
    const SensorSample ones{1, 1, 1, 1, 0};
    ASSERT_EQ(lib.GetCalibratedAccelNative(&ones, &out), 1);
    EXPECT_EQ(out.x, 3);
    EXPECT_EQ(out.y, 1.5);
    EXPECT_EQ(out.z, 1);

    const SensorSample east{1, 0, 0, 1, 0};
    ASSERT_EQ(lib.GetCalibratedAndAlignedMagNative(&east, &out), 1);
    EXPECT_NEAR(out.x, 0, 1e-15);
    EXPECT_NEAR(out.y, 1, 1e-15);
    EXPECT_NEAR(out.z, 0, 1e-15);
    ASSERT_EQ(lib.GetCalibratedAndAlignedGyroNative(&east, &out), 1);
    EXPECT_NEAR(out.x, 0, 1e-15);
    EXPECT_NEAR(out.y, 1, 1e-15);
}

TEST_F(Exports, GyroscopeAlignedMatrixAppliesModelThenRotation) {
    const double gyro[9] = {2, 0.1, 3, 0.5, -0.2, 4, 0.25, -0.5, 0.3};
    const double halfTurnX[4] = {0, 1, 0, 0};
    const double dip = 0;
    // Only the gyroscope's model and quaternion differ from the identity, so the output shows the
    // gyroscope's aligned matrix alone.
    lib.SetCalibrationDataNative(kIdentityQ, halfTurnX, kIdentityModel, kIdentityModel, gyro, &dip);
    const SensorSample in{1, 2, 3, 1, 0};
    SensorSample out{};
    ASSERT_EQ(lib.GetCalibratedAndAlignedGyroNative(&in, &out), 1);
    // L·(1, 2, 3) + b = (2.1, 6.3, 11.55); a half turn about x negates y and z.
    EXPECT_NEAR(out.x, 2.1, 1e-14);
    EXPECT_NEAR(out.y, -6.3, 1e-14);
    EXPECT_NEAR(out.z, -11.55, 1e-14);
}

TEST_F(Exports, CalibrationDataReadsBackAsLoaded) {
    const double qMag[4] = {0.5, 0.5, -0.5, 0.5}, qGyro[4] = {0, 0, 1, 0};
    const double mag[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, accel[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    const double gyro[9] = {1, -1, 1, -1, 1, -1, 1, -1, 1}, dip = 1.125;
    // Every loaded value must come back bit-exact. q1 is set separately, through the first
    // argument of the alignment setter.
    lib.SetCalibrationDataNative(qMag, qGyro, mag, accel, gyro, &dip);
    const double q1[4] = {0, 0, 0, 1};
    lib.SetAlignmentQuaternionsNative(q1, nullptr, nullptr);

    double outMag[4], outGyro[4], outQ1[4], models[3][9], scalar = 0;
    ASSERT_EQ(lib.GetCalibrationDataNative(outMag, outGyro, outQ1, models[0], models[1], models[2], &scalar), 1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(outMag[k], qMag[k]);
        EXPECT_EQ(outGyro[k], qGyro[k]);
        EXPECT_EQ(outQ1[k], q1[k]);
    }
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(models[0][k], mag[k]);
        EXPECT_EQ(models[1][k], accel[k]);
        EXPECT_EQ(models[2][k], gyro[k]);
    }
    EXPECT_EQ(scalar, 1.125);
    // Null quaternion outputs are skipped.
    ASSERT_EQ(lib.GetCalibrationDataNative(nullptr, nullptr, nullptr, models[0], models[1], models[2], &scalar), 1);

    // With a null first argument, the first alignment reads back as the identity (1, 0, 0, 0),
    // whatever the third argument holds.
    lib.SetAlignmentQuaternionsNative(nullptr, nullptr, q1);
    ASSERT_EQ(lib.GetCalibrationDataNative(nullptr, nullptr, outQ1, models[0], models[1], models[2], &scalar), 1);
    EXPECT_EQ(outQ1[0], 1);
    EXPECT_EQ(outQ1[3], 0);
    // Loading leaves the last result alone.
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kNoCalibrationRun);
}

TEST_F(Exports, ReleaseStartsAFreshState) {
    LoadIdentity();
    const SensorSample samples[8] = {};
    // Eight samples fail the count check of fewer than nine before any fitting. The loaded
    // identity calibration serves as the state that Release must discard.
    EXPECT_EQ(lib.CalibrateAccelNative(samples, 8), kAccelFitFailed);
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kTooFewSamples);
    lib.ReleaseWrapper();
    lib.ReleaseWrapper();  // a second release has nothing to do
    // After Release, the next call sees a new state: no run recorded and no calibration to apply.
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kNoCalibrationRun);
    const SensorSample in{1, 2, 3, 1, 0};
    SensorSample out{};
    EXPECT_EQ(lib.GetCalibratedAccelNative(&in, &out), 0);
}

} // namespace
} // namespace motionfit::test
