// Accelerometer and magnetometer calibration runs through the library's C interface.
#include "MotionfitLibrary.h"
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace motionfit::test {
namespace {

using sim::Vec3;

// A magnetometer with offsets, scale errors and cross-coupling, read noise-free in 300 attitudes.
const sim::DeviceModel kMagnetometer{{{{0.45, 0, 0}, {0.02, 0.52, 0}, {-0.01, 0.03, 0.48}}}, {0.1, -0.3, 0.05}};

// Both the accelerometer and the magnetometer fit take this same noise-free set of 300 readings of
// one sphere model. A run of either sensor should therefore recover the same model.
std::vector<SensorSample> MagnetometerSamples() {
    sim::Noise none(0.0, 1);
    return sim::Readings(kMagnetometer, sim::SphereDirections(300), none, 1.0);
}

// A correct calibration maps the raw reading of any unit field back to length 1.
double CalibratedLength(const SensorSample& s) { return std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z); }

class CalibrationExports : public ::testing::Test {
protected:
    // Passing null for the three quaternion outputs still lets the call report 1 when the state
    // holds a calibration, so the result alone serves as the validity check.
    bool Valid() {
        double models[3][9], scalar;
        return lib.GetCalibrationDataNative(nullptr, nullptr, nullptr, models[0], models[1], models[2], &scalar) == 1;
    }

    MotionfitLibrary lib;
};

// The accelerometer fit is given magnetometer-model samples on purpose, because the sphere fit
// does not depend on which sensor produced them.
TEST_F(CalibrationExports, AccelerometerRunCalibratesOntoTheUnitSphere) {
    const auto samples = MagnetometerSamples();
    ASSERT_EQ(lib.CalibrateAccelNative(samples.data(), static_cast<int>(samples.size())), kRunSucceeded);
    EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), kCalibrationOk);
    EXPECT_TRUE(Valid());
    for (const Vec3& field : {Vec3{1, 0, 0}, Vec3{0, -1, 0}, Vec3{0.6, 0, 0.8}}) {
        const SensorSample raw = sim::Sample(kMagnetometer.Raw(field));
        SensorSample out{};
        ASSERT_EQ(lib.GetCalibratedAccelNative(&raw, &out), 1);
        EXPECT_NEAR(CalibratedLength(out), 1.0, 1e-9);
    }
    // The fitted model is read from the middle slot, since the outputs come in magnetometer,
    // accelerometer, gyroscope order. It must match the simulated inverse model to within 1e-9.
    const auto truth = kMagnetometer.CalibrationModel();
    double models[3][9], scalar;
    ASSERT_EQ(lib.GetCalibrationDataNative(nullptr, nullptr, nullptr, models[0], models[1], models[2], &scalar), 1);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(models[1][k], truth[k], 1e-9) << k;
}

TEST_F(CalibrationExports, AMagnetometerRunAloneGivesNoAccelerometerOrAlignedSample) {
    const auto samples = MagnetometerSamples();
    ASSERT_EQ(lib.CalibrateMagNative(samples.data(), static_cast<int>(samples.size())), kRunSucceeded);
    EXPECT_TRUE(Valid());
    const SensorSample raw = samples[0];
    SensorSample out{};
    // There is no accelerometer model, and the magnetometer run fits no alignment. Both getters
    // therefore refuse with 0.
    EXPECT_EQ(lib.GetCalibratedAccelNative(&raw, &out), 0);
    EXPECT_EQ(lib.GetCalibratedAndAlignedMagNative(&raw, &out), 0);
    double var4[4], reserved[4], var9[3][9], scalar;
    ASSERT_EQ(lib.GetCalibrationCovNative(var4, reserved, var9[0], var9[1], var9[2], &scalar), 1);
    EXPECT_GT(var9[0][0], 0.0);   // the magnetometer's parameter variances
    EXPECT_EQ(var9[1][0], 0.0);   // no accelerometer fit yet
}

TEST_F(CalibrationExports, FailedRunsReportTheirCodes) {
    struct Case {
        const char* what;
        void (*spoil)(std::vector<SensorSample>&);
        int count;
        CalibrationResultCode code;
    };
    // Each case traces to one exit of the sphere fit. Eight samples is below the minimum of nine.
    // Zero weights propagate a variance below 1e-300. A constant z gives a half-range of 0 and an
    // infinite start scale. A NaN makes the mean, and with it the start offset, non-finite.
    // Tripling x in every other sample of the first 150 keeps the fit from settling within 30
    // iterations. Shifting y by -0.1, 0 and +0.1 in turn leaves a residual RMS above 0.1.
    const Case cases[] = {
        {"eight samples", [](std::vector<SensorSample>&) {}, 8, kTooFewSamples},
        {"weights of zero", [](std::vector<SensorSample>& s) { for (auto& x : s) x.weight = 0; }, 300, kSingular},
        {"flat in z", [](std::vector<SensorSample>& s) { for (auto& x : s) x.z = 0.05; }, 300, kSingular},
        {"a non-number", [](std::vector<SensorSample>& s) { s[5].x = std::numeric_limits<double>::quiet_NaN(); },
         300, kSingular},
        {"far from an ellipsoid", [](std::vector<SensorSample>& s) { for (int i = 0; i < 150; i += 2) s[i].x *= 3; },
         300, kNoConvergence},
        {"too noisy", [](std::vector<SensorSample>& s) { for (int i = 0; i < 300; ++i) s[i].y += 0.1 * (i % 3 - 1); },
         300, kResidualTooLarge},
    };
    const auto good = MagnetometerSamples();
    for (const Case& c : cases) {
        auto samples = MagnetometerSamples();
        c.spoil(samples);
        // A good run comes first each time, so the failing run has to drop a valid model. The run
        // result names the sensor, while the last result holds the fit's own code.
        ASSERT_EQ(lib.CalibrateAccelNative(good.data(), 300), kRunSucceeded);
        EXPECT_EQ(lib.CalibrateAccelNative(samples.data(), c.count), kAccelFitFailed) << c.what;
        EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), c.code) << c.what;
        EXPECT_FALSE(Valid()) << c.what;

        ASSERT_EQ(lib.CalibrateMagNative(good.data(), 300), kRunSucceeded);
        EXPECT_EQ(lib.CalibrateMagNative(samples.data(), c.count), kMagFitFailed) << c.what;
        EXPECT_EQ(lib.GetLastSensorCalibrationResultNative(), c.code) << c.what;
        EXPECT_FALSE(Valid()) << c.what;
    }
}

TEST_F(CalibrationExports, AFailedRunLeavesTheSensorWithoutAModel) {
    const auto good = MagnetometerSamples();
    ASSERT_EQ(lib.CalibrateAccelNative(good.data(), 300), kRunSucceeded);
    ASSERT_EQ(lib.CalibrateMagNative(good.data(), 5), kMagFitFailed);
    // Valid again, but the accelerometer model stays.
    ASSERT_EQ(lib.CalibrateMagNative(good.data(), 300), kRunSucceeded);
    SensorSample out{};
    EXPECT_EQ(lib.GetCalibratedAccelNative(&good[0], &out), 1);
    // Three samples fail the count check, and the later successful magnetometer run does not
    // restore the accelerometer model that this failure dropped.
    ASSERT_EQ(lib.CalibrateAccelNative(good.data(), 3), kAccelFitFailed);
    ASSERT_EQ(lib.CalibrateMagNative(good.data(), 300), kRunSucceeded);
    EXPECT_EQ(lib.GetCalibratedAccelNative(&good[0], &out), 0);
}

} // namespace
} // namespace motionfit::test
