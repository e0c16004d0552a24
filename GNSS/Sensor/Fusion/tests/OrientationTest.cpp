// The orientation step through the library's C interface: static attitudes, the filter's handling of
// time, and a simulated motion compared with the truth and with an attitude computed independently.
#include "MotionfitLibrary.h"
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace motionfit::test {
namespace {

using sim::Vec3;

const double kIdentityQ[4] = {1, 0, 0, 0};
const double kIdentityModel[9] = {1, 0, 1, 0, 0, 1, 0, 0, 0};
const Vec3 kGravityEarth{0, 0, -1};                                  // what a still accelerometer reads, level
const double kInclination = 50.0 * std::numbers::pi / 180.0;          // field below the horizontal
const Vec3 kFieldEarth{0, std::cos(kInclination), -std::sin(kInclination)};

struct Result {
    int ok;
    Quaternion q;
    double dip;
};

// Attitude sensor → earth from two directions, by the TRIAD construction (written independently of
// the library): returns R with R·v_sensor = v_earth.
sim::Mat3 Triad(const Vec3& accel, const Vec3& field) {
    auto unit = [](Vec3 v) {
        const double l = sim::Length(v);
        return Vec3{v[0] / l, v[1] / l, v[2] / l};
    };
    auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto frame = [&](const Vec3& a, const Vec3& m) {
        const Vec3 t1 = unit(a), t2 = unit(cross(a, m)), t3 = cross(t1, t2);
        return sim::Mat3{t1, t2, t3};  // rows
    };
    return sim::Multiply(sim::Transpose(frame(kGravityEarth, kFieldEarth)), frame(accel, field));
}

// Largest distance between the images of the axes under q and under R: about the angle between them.
double AttitudeError(const Quaternion& q, const sim::Mat3& r) {
    double worst = 0.0;
    for (const Vec3& e : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        const Vec3 a = sim::Rotate(q, e), b = sim::Multiply(r, e);
        worst = std::max(worst, sim::Length({a[0] - b[0], a[1] - b[1], a[2] - b[2]}));
    }
    return worst;
}

sim::Mat3 Matrix(const Quaternion& q) {
    double r[3][3];
    Quaternion::RotationMatrix(q, r);
    return {{{r[0][0], r[0][1], r[0][2]}, {r[1][0], r[1][1], r[1][2]}, {r[2][0], r[2][1], r[2][2]}}};
}

class Orientation : public ::testing::Test {
protected:
    void LoadIdentity(const double* qMag = kIdentityQ) {
        const double dip = 0;
        lib.SetCalibrationDataNative(qMag, kIdentityQ, kIdentityModel, kIdentityModel, kIdentityModel, &dip);
    }

    Result Step(const Vec3& mag, const Vec3& accel, const Vec3& gyro, int time) {
        const SensorSample m = sim::Sample(mag, 1, time), a = sim::Sample(accel, 1, time), g = sim::Sample(gyro, 1, time);
        Result r{0, Quaternion(-9, -9, -9, -9), -9};
        r.ok = lib.GetOrientationqNative(&m, &a, &g, &r.q.w, &r.q.x, &r.q.y, &r.q.z, &r.dip);
        return r;
    }

    MotionfitLibrary lib;
};

TEST_F(Orientation, StillGyroscopeGivesTheStaticAttitudeAndDip) {
    LoadIdentity();
    const Result r = Step({0, 0.5, -std::sqrt(0.75)}, {0, 0, -1}, {0, 0, 0}, 0);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.q.w, 1.0);
    EXPECT_EQ(r.q.x, 0.0);
    EXPECT_EQ(r.q.y, 0.0);
    EXPECT_EQ(r.q.z, 0.0);
    EXPECT_NEAR(r.dip, std::numbers::pi / 3, 1e-15);

    // The output alignment multiplies the static attitude, and its sign is left as it comes.
    const double q2[4] = {-0.5, 0.5, 0.5, 0.5};
    lib.SetAlignmentQuaternionsNative(nullptr, q2, nullptr);
    const Result aligned = Step({0, 0.5, -std::sqrt(0.75)}, {0, 0, -1}, {0, 0, 0}, 0);
    EXPECT_EQ(aligned.q.w, -0.5);
    EXPECT_EQ(aligned.q.x, 0.5);
    EXPECT_EQ(aligned.q.z, 0.5);
}

// A calibrated accelerometer reads a little more or less than 1 g when the device is shaken or the
// calibration is slightly off; the attitude takes only its direction.
TEST_F(Orientation, TheStaticAttitudeIgnoresTheLengthOfGravity) {
    LoadIdentity();
    const Quaternion tilted = sim::AxisAngle({0.6, -1, 0.3}, 0.7);
    for (const double g : {0.98, 1.0, 1.02, 1.2}) {
        for (const Quaternion& attitude : {Quaternion(), tilted}) {
            const Vec3 down = sim::Rotate(attitude.Conjugate(), kGravityEarth);
            const Vec3 accel{g * down[0], g * down[1], g * down[2]};
            const Result r = Step(sim::Rotate(attitude.Conjugate(), kFieldEarth), accel, {0, 0, 0}, 0);
            ASSERT_EQ(r.ok, 1) << g;
            EXPECT_LT(AttitudeError(r.q, Matrix(attitude)), 1e-12) << g;
            EXPECT_NEAR(r.dip, kInclination, 1e-12) << g;

            // A field along gravity leaves no heading, whatever gravity's length.
            const Vec3 vertical{0.4 * down[0], 0.4 * down[1], 0.4 * down[2]};
            EXPECT_EQ(Step(vertical, accel, {0, 0, 0}, 0).ok, 0) << g;
        }
    }
}

TEST_F(Orientation, EulerAnglesOfTheIdentity) {
    LoadIdentity();
    const SensorSample m = sim::Sample({0, 1, 0}), a = sim::Sample({0, 0, -2}), g = sim::Sample({0, 0, 0});
    double angle1 = 9, angle2 = 9, angle3 = 9, dip = 9;
    ASSERT_EQ(lib.GetOrientationNative(&m, &a, &g, &angle1, &angle2, &angle3, &dip), 1);
    EXPECT_EQ(angle3, 0.0);
    EXPECT_EQ(angle1, 0.0);
    EXPECT_TRUE(std::signbit(angle1));
    EXPECT_TRUE(std::signbit(angle2));
    EXPECT_EQ(dip, 0.0);

    // A quarter turn about the vertical shows in the first angle.
    const Quaternion turn = sim::AxisAngle({0, 0, 1}, std::numbers::pi / 2);
    const SensorSample turnedField = sim::Sample(sim::Rotate(turn.Conjugate(), {0, 1, 0}));
    ASSERT_EQ(lib.GetOrientationNative(&turnedField, &a, &g, &angle1, &angle2, &angle3, &dip), 1);
    EXPECT_NEAR(std::fabs(angle1), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(angle2, 0.0, 1e-12);
    EXPECT_NEAR(angle3, 0.0, 1e-12);
}

TEST_F(Orientation, TimeStepsDecideBetweenFilteringAndReseeding) {
    LoadIdentity();
    const double quarterTurnZ[4] = {std::sqrt(0.5), 0, 0, std::sqrt(0.5)};
    lib.SetAlignmentQuaternionsNative(nullptr, quarterTurnZ, nullptr);
    const Vec3 field{0, 1, 0}, gravity{0, 0, -1}, slowTurn{0, 0, 1e-9};
    // A filter step gives the output attitude with the output alignment (here the quarter turn);
    // a re-seeding step gives the bare filter attitude (here the identity).
    struct Case {
        const char* what;
        int time;
        bool filtered;
    };
    const Case cases[] = {
        {"first moving step: seeded, then filtered over 0.5 s from time 0", 500, true},
        {"1001 ms later: no filter step", 1501, false},
        {"exactly 1000 ms later: seeded again and filtered", 2501, true},
        {"the same time again: filtered with dt = 0", 2501, true},
        {"more than a second backwards: no filter step", 0, false},
    };
    for (const Case& c : cases) {
        const Result r = Step(field, gravity, slowTurn, c.time);
        ASSERT_EQ(r.ok, 1) << c.what;
        EXPECT_NEAR(r.q.w, c.filtered ? std::sqrt(0.5) : 1.0, 1e-6) << c.what;
    }
}

TEST_F(Orientation, RefusesWhatItCannotOrient) {
    const SensorSample field = sim::Sample({0, 1, 0}), gravity = sim::Sample({0, 0, -1}), still = sim::Sample({0, 0, 0});
    const SensorSample moving = sim::Sample({0.1, 0, 0}, 1, 10);
    double w = 7, x = 7, y = 7, z = 7, dip = 7;
    // Nothing calibrated yet: nothing written.
    EXPECT_EQ(lib.GetOrientationqNative(&field, &gravity, &still, &w, &x, &y, &z, &dip), 0);
    EXPECT_EQ(dip, 7);

    // A magnetometer run alone makes the state valid, but there is no accelerometer model and no
    // field alignment: nothing written.
    sim::Noise none(0, 1);
    const sim::DeviceModel unit{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};
    const auto samples = sim::Readings(unit, sim::SphereDirections(100), none, 1.0);
    ASSERT_EQ(lib.CalibrateMagNative(samples.data(), 100), kRunSucceeded);
    EXPECT_EQ(lib.GetOrientationqNative(&field, &gravity, &still, &w, &x, &y, &z, &dip), 0);
    EXPECT_EQ(dip, 7);

    // Gravity and field in line leave no heading; no gravity leaves no attitude. The dip is written.
    LoadIdentity();
    const SensorSample down = sim::Sample({0, 0, -3}), zero = sim::Sample({0, 0, 0});
    EXPECT_EQ(lib.GetOrientationqNative(&down, &gravity, &still, &w, &x, &y, &z, &dip), 0);
    EXPECT_NEAR(dip, std::numbers::pi / 2, 1e-15);
    EXPECT_EQ(lib.GetOrientationqNative(&field, &zero, &moving, &w, &x, &y, &z, &dip), 0);
    EXPECT_EQ(w, 7);
}

TEST_F(Orientation, WithoutAGyroscopeModelOnlyTheStillPathWorks) {
    // A joint accelerometer and magnetometer calibration makes the state valid without a gyroscope.
    sim::Noise none(0, 1);
    std::vector<SensorSample> accel, mag;
    for (const Quaternion& attitude : sim::SphereAttitudes(60)) {
        accel.push_back(sim::Sample(sim::Rotate(attitude.Conjugate(), kGravityEarth)));
        mag.push_back(sim::Sample(sim::Rotate(attitude.Conjugate(), kFieldEarth)));
    }
    ASSERT_EQ(lib.CalibrateMagAccelAndAlignNative(mag.data(), accel.data(), 60), kRunSucceeded);
    double w = 7, x = 7, y = 7, z = 7, dip = 7;
    const SensorSample still = sim::Sample({0, 0, 0}), moving = sim::Sample({0.1, 0, 0}, 1, 10);
    EXPECT_EQ(lib.GetOrientationqNative(&mag[3], &accel[3], &moving, &w, &x, &y, &z, &dip), 0);
    EXPECT_NEAR(dip, kInclination, 1e-9);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(lib.GetOrientationqNative(&mag[3], &accel[3], &still, &w, &x, &y, &z, &dip), 1);
}

// Still in three attitudes, then turning at 0.5 rad/s for 10 s, sampled at 100 Hz. The readings
// are exact; the magnetometer is mounted turned against the accelerometer, which its alignment undoes.
TEST_F(Orientation, FollowsASimulatedMotion) {
    const Quaternion mounting = sim::AxisAngle({1, -2, 0.5}, 0.3);
    double qMag[4];
    mounting.CopyTo(qMag);
    LoadIdentity(qMag);
    auto readings = [&](const Quaternion& attitude) {
        const Vec3 accel = sim::Rotate(attitude.Conjugate(), kGravityEarth);
        const Vec3 field = sim::Rotate(attitude.Conjugate(), kFieldEarth);
        return std::pair{accel, field};
    };
    const double trueDip = std::numbers::pi / 2 - std::acos(sim::Dot(kGravityEarth, kFieldEarth));

    // Still: the static attitude is the truth, and agrees with the independent construction.
    for (const Quaternion& attitude :
         {sim::AxisAngle({0, 0, 1}, 0.4), sim::AxisAngle({1, 1, 0}, 1.2), sim::AxisAngle({-1, 0.5, 2}, 2.8)}) {
        const auto [accel, field] = readings(attitude);
        const Result r = Step(sim::Rotate(mounting.Conjugate(), field), accel, {0, 0, 0}, 0);
        ASSERT_EQ(r.ok, 1);
        EXPECT_LT(AttitudeError(r.q, Matrix(attitude)), 1e-12);
        EXPECT_LT(AttitudeError(r.q, Triad(accel, field)), 1e-12);
        EXPECT_NEAR(r.dip, trueDip, 1e-12);
    }

    // Turning. Each filter step starts from the attitude seeded or reached at its sample and adds that
    // sample's rate over dt, so the filter runs one step (0.005 rad) ahead of the truth. The output is
    // the filter's attitude smoothed with weight 0.1 per step, which in a steady turn trails it by
    // (1 − 0.1)/0.1 = 9 steps: 8 steps, 0.04 rad, behind the truth in all. Against the truth 8 steps
    // back, what remains is the filter's own error: its gradient correction moves the attitude by a
    // fixed beta · dt = 0.0008 rad per step, so once settled (after 1 s) it dithers within about ten
    // such steps, 0.01 rad.
    const Quaternion start = sim::AxisAngle({-1, 0.5, 2}, 2.8);
    const Vec3 rate = {0.15, 0.1, 0.465};  // rad/s in the sensor's axes, |rate| = 0.5
    const double speed = sim::Length(rate), dt = 0.01;
    const int lag = 8;
    auto truth = [&](int step) {
        Quaternion q;
        Quaternion::Multiply(start, sim::AxisAngle(rate, speed * std::max(step, 0) * dt), q);
        return q;
    };
    double worstLagged = 0.0, worstTruth = 0.0;
    for (int step = 0; step <= 1000; ++step) {
        const auto [accel, field] = readings(truth(step));
        const Result r = Step(sim::Rotate(mounting.Conjugate(), field), accel, rate, 20000 + 10 * step);
        ASSERT_EQ(r.ok, 1) << step;
        EXPECT_NEAR(r.dip, trueDip, 1e-12);
        EXPECT_GE(r.q.w, 0.0);
        if (step < 100) continue;
        worstLagged = std::max(worstLagged, AttitudeError(r.q, Matrix(truth(step - lag))));
        worstTruth = std::max(worstTruth, AttitudeError(r.q, Triad(accel, field)));
    }
    EXPECT_LT(worstLagged, 0.01);
    EXPECT_LT(worstTruth, 0.04 + 0.01);
    EXPECT_GT(worstTruth, 0.03);  // the lag is really there: the filter is not simply re-seeded each step
}

} // namespace
} // namespace motionfit::test
