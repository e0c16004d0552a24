#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Sensor/Fusion/SensorCalibration.h"
#include "Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace motionfit {
namespace {

using sim::Vec3;

// Samples on the sphere of radius 2 around (1, −1, 0.5), spread evenly over 200 directions.
std::vector<SensorSample> OffsetSphere(int n = 200) {
    std::vector<SensorSample> samples;
    for (const Vec3& d : sim::SphereDirections(n))
        samples.push_back(sim::Sample({1 + 2 * d[0], -1 + 2 * d[1], 0.5 + 2 * d[2]}));
    return samples;
}

TEST(SphereFit, RecoversAnExactSphere) {
    const auto samples = OffsetSphere();
    CSensorCalibration calibration;
    ASSERT_EQ(calibration.Fit(samples.data(), static_cast<int>(samples.size())), kCalibrationOk);
    const double expected[9] = {0.5, -0.5, 0.5, 0, 0.5, 0.5, 0, 0, -0.25};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(calibration.model[k], expected[k], 1e-12) << k;
    EXPECT_LT(calibration.residualRms, 1e-12);
    EXPECT_TRUE(calibration.modelValid);
    const double rows[3][4] = {{0.5, 0, 0, -0.5}, {0, 0.5, 0, 0.5}, {0, 0, 0.5, -0.25}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(calibration.aligned(i, j), rows[i][j], 1e-12);
}

// An accelerometer in counts (about 1000 per g) with scale errors, cross-coupling, a misalignment
// of a few degrees and offsets, read in 500 attitudes with a noise of 2 counts per reading.
TEST(SphereFit, RecoversASimulatedDeviceWithinItsNoise) {
    const sim::Mat3 coupling = {{{1020, 0, 0}, {15, 980, 0}, {-10, 25, 1005}}};
    double misalignment[3][3];
    Quaternion::RotationMatrix(sim::AxisAngle({0.3, -0.5, 0.8}, 0.05), misalignment);
    sim::Mat3 rotation;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rotation[i][j] = misalignment[i][j];
    const sim::DeviceModel device{sim::Multiply(coupling, rotation), {30, -45, 12}};
    const double sigma = 2.0;
    sim::Noise noise(sigma, 11);
    const auto samples = sim::Readings(device, sim::SphereDirections(500), noise, sigma * sigma);

    CSensorCalibration calibration;
    ASSERT_EQ(calibration.Fit(samples.data(), 500), kCalibrationOk);
    // With every sample's weight set to its reading variance, the fit's uncertainty is the
    // (linearised) variance of each parameter, so a true parameter outside six of its standard
    // deviations happens by chance far less than once in a million runs.
    const auto truth = device.CalibrationModel();
    for (int k = 0; k < 9; ++k) {
        const double deviation = std::sqrt(calibration.uncertainty[k]);
        EXPECT_GT(deviation, 0.0);
        EXPECT_NEAR(calibration.model[k], truth[k], 6 * deviation) << "parameter " << k;
    }
    // A radial error δ of the calibrated vector gives a residual of about 2δ, and δ is about
    // sigma / 1000 here, so the residual RMS is near 0.004.
    EXPECT_NEAR(calibration.residualRms, 2 * sigma / 1000, 0.001);
}

TEST(SphereFit, UsesOnlyTheFirstFiveHundredSamples) {
    auto samples = OffsetSphere(500);
    CSensorCalibration reference;
    ASSERT_EQ(reference.Fit(samples.data(), 500), kCalibrationOk);
    samples.resize(600, sim::Sample({1e6, -1e6, 3e6}));
    CSensorCalibration capped;
    ASSERT_EQ(capped.Fit(samples.data(), 600), kCalibrationOk);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(capped.model[k], reference.model[k]);
    EXPECT_EQ(capped.residualRms, reference.residualRms);
}

TEST(SphereFit, FailuresLeaveNoValidModel) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        int count;
        void (*spoil)(std::vector<SensorSample>&);
        int code;
    };
    const Case cases[] = {
        {"eight samples", 8, [](std::vector<SensorSample>&) {}, kTooFewSamples},
        {"negative count", -1, [](std::vector<SensorSample>&) {}, kTooFewSamples},
        {"weights of zero", 200, [](std::vector<SensorSample>& s) { for (auto& x : s) x.weight = 0; }, kSingular},
        {"an axis that never changes", 200, [](std::vector<SensorSample>& s) { for (auto& x : s) x.z = 0.5; }, kSingular},
        {"a reading that is not a number", 200, [](std::vector<SensorSample>& s) { s[17].y = nan; }, kSingular},
        {"a weight that is not a number", 200, [](std::vector<SensorSample>& s) { s[3].weight = nan; }, kSingular},
        {"an infinite reading", 200, [](std::vector<SensorSample>& s) { s[0].x = INFINITY; }, kSingular},
    };
    for (const Case& c : cases) {
        auto samples = OffsetSphere();
        c.spoil(samples);
        CSensorCalibration calibration;
        const double loaded[9] = {2, 1, 2, 0, 1, 2, 0, 0, 1};
        calibration.SetParameters(loaded);
        EXPECT_EQ(calibration.Fit(samples.data(), c.count), c.code) << c.what;
        EXPECT_FALSE(calibration.modelValid) << c.what;
        for (int k = 0; k < 9; ++k) EXPECT_EQ(calibration.model[k], loaded[k]) << c.what;
    }
}

TEST(SphereFit, RejectsAPoorFitButKeepsItsParameters) {
    // A unit sphere read with a noise of 0.08 per reading: the fit converges, but a radial error of
    // about 0.08 gives residuals near 0.16, above the limit of 0.1.
    sim::Noise noise(0.08, 5);
    const sim::DeviceModel unit{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};
    const auto samples = sim::Readings(unit, sim::SphereDirections(400), noise, 0.0064);
    CSensorCalibration calibration;
    ASSERT_EQ(calibration.Fit(samples.data(), 400), kResidualTooLarge);
    EXPECT_NEAR(calibration.residualRms, 0.16, 0.03);
    EXPECT_FALSE(calibration.modelValid);
    EXPECT_NEAR(calibration.model[kA11], 1.0, 0.05);  // the rejected parameters are kept for inspection
    EXPECT_NE(calibration.model[kA11], 1.0);
    EXPECT_EQ(calibration.uncertainty[kA11], 0.0);
    EXPECT_EQ(calibration.aligned(0, 0), 0.0);
}

// 60 readings on the cap within 1.2 rad of +z, their length rippled by the given depth. Seen from
// so small a part of the sphere the model is poorly determined, and the ripple's residuals slow the
// fit to linear convergence: the deeper the ripple, the more steps it needs.
std::vector<SensorSample> RippledCap(double depth) {
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    std::vector<SensorSample> samples;
    for (int i = 0; i < 60; ++i) {
        const double c = 1.0 - (1.0 - std::cos(1.2)) * (i + 0.5) / 60, s = std::sqrt(1.0 - c * c);
        const double length = 1.0 + depth * std::sin(2.7 * i);
        samples.push_back(
            sim::Sample({length * s * std::cos(golden * i), length * s * std::sin(golden * i), length * c}));
    }
    return samples;
}

// The step counts and the model come from a separate implementation (reference_traces.py): a ripple
// of 0.01042 converges in the 29th step (to 6.2e-11, against a limit of 1e-10 and 1.5e-10 in the
// step before), one of 0.0105 only in the 30th (1.5e-10, then 6.3e-11).
TEST(SphereFit, SucceedsWithinTwentyNineSteps) {
    const double expected[9] = {0.95641586045163685,    0.0049806460265985992,   0.95721159449039539,
                                0.0007489484552376961,  0.0072153486099376437,   0.87301260343182074,
                                -0.0074305699465787725, -0.0088536773356674599, 0.12237916683850938};
    const auto samples = RippledCap(0.01042);
    CSensorCalibration calibration;
    ASSERT_EQ(calibration.Fit(samples.data(), 60), kCalibrationOk);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(calibration.model[k], expected[k], 1e-12) << k;

    const auto slower = RippledCap(0.0105);
    EXPECT_EQ(calibration.Fit(slower.data(), 60), kNoConvergence);
    EXPECT_FALSE(calibration.modelValid);
}

TEST(SphereFit, GivesUpWhenTheStepsDoNotSettle) {
    // The surface of a cube with one far point is no ellipsoid; the steps keep jumping.
    std::vector<SensorSample> samples;
    for (const Vec3& d : sim::SphereDirections(300)) {
        const double m = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
        samples.push_back(sim::Sample({d[0] / m, d[1] / m, d[2] / m}));
    }
    samples.push_back(sim::Sample({4, 4, 4}));
    CSensorCalibration calibration;
    EXPECT_EQ(calibration.Fit(samples.data(), static_cast<int>(samples.size())), kNoConvergence);
    EXPECT_FALSE(calibration.modelValid);
}

} // namespace
} // namespace motionfit
