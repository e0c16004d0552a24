/*
 * Tests SolveVectorAlignment, which takes two body-frame vectors and their reference-frame
 * counterparts and returns the quaternion carrying body onto reference. It also tests
 * QuaternionFromRotationMatrix. The cases cover recovering a known rotation, an exact identity,
 * half turns about several axes, which component the matrix conversion builds from, a round trip,
 * and refusal of NaN input.
 */
#include "Sensor/Fusion/VectorAlignment.h"
#include "Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace motionfit {
namespace {

using sim::Vec3;

// Puts a test vector into the cv::Mat column form the solver takes.
cv::Mat AsColumn(const Vec3& v) { return Column(v[0], v[1], v[2]); }

void ExpectMapsOnto(const Quaternion& q, const Vec3& from, const Vec3& to, double tolerance) {
    const Vec3 rotated = sim::Rotate(q, from);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rotated[k], to[k], tolerance);
}

TEST(VectorAlignment, RecoversTheRotationBetweenConsistentPairs) {
    const Quaternion p = sim::AxisAngle({0.2, -0.7, 0.4}, 50.0 * std::numbers::pi / 180.0);
    // r1 and r2 are unit length and not parallel (r1·r2 = −0.352), so the two pairs fix the
    // rotation.
    const Vec3 r1{0.36, 0.48, 0.8}, r2{0, 0.6, -0.8};
    const Vec3 b1 = sim::Rotate(p, r1), b2 = sim::Rotate(p, r2);
    Quaternion q;
    // Body vectors are passed first and reference vectors second. p maps reference onto body, so
    // the solution is p's conjugate.
    ASSERT_EQ(SolveVectorAlignment(q, AsColumn(b1), AsColumn(b2), AsColumn(r1), AsColumn(r2)), 1);
    const Quaternion conjugate = p.Conjugate();
    EXPECT_NEAR(q.w, conjugate.w, 1e-12);
    EXPECT_NEAR(q.x, conjugate.x, 1e-12);
    EXPECT_NEAR(q.y, conjugate.y, 1e-12);
    EXPECT_NEAR(q.z, conjugate.z, 1e-12);
    ExpectMapsOnto(q, b1, r1, 1e-12);
    ExpectMapsOnto(q, b2, r2, 1e-12);
}

TEST(VectorAlignment, IdenticalPairsGiveTheIdentity) {
    // q starts as a half turn, showing that the solver overwrites it rather than keeping the
    // input.
    Quaternion q(0, 1, 0, 0);
    SolveVectorAlignment(q, Column(0, 0, -1), Column(0, 1, 0), Column(0, 0, -1), Column(0, 1, 0));
    EXPECT_EQ(q.w, 1.0);
    EXPECT_EQ(q.x, 0.0);
    EXPECT_EQ(q.y, 0.0);
    EXPECT_EQ(q.z, 0.0);
}

TEST(VectorAlignment, AnExactHalfTurnIsNotMistakenForTheIdentity) {
    // A device facing the reverse of the reference heading: a half turn about the vertical.
    for (const Vec3& axis : {Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 1, 0}}) {
        const Quaternion p = sim::AxisAngle(axis, std::numbers::pi);
        const Vec3 r1{0, 0, -1}, r2{0, 1, 0};
        const Vec3 b1 = sim::Rotate(p, r1), b2 = sim::Rotate(p, r2);
        Quaternion q;
        // Only the mapping of both pairs is checked here, not the return value or the sign of q.
        SolveVectorAlignment(q, AsColumn(b1), AsColumn(b2), AsColumn(r1), AsColumn(r2));
        ExpectMapsOnto(q, b1, r1, 1e-12);
        ExpectMapsOnto(q, b2, r2, 1e-12);
    }
}

// Each case makes a different component largest, so each branch of the conversion is exercised.
TEST(QuaternionFromRotationMatrix, ChoosesTheLargestComponent) {
    struct Case {
        double r[9];
        double q[4];
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0}},
        {{1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 1, 0, 0}},
        {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 1, 0}},
        {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0, 1}},
        {{0, -1, 0, 1, 0, 0, 0, 0, 1}, {h, 0, 0, h}},  // a quarter turn about z
        // A half turn about (1, 1, 0)/√2: equal largest components, the earlier case wins.
        {{0, 1, 0, 1, 0, 0, 0, 0, -1}, {0, h, h, 0}},
    };
    for (const Case& c : cases) {
        Quaternion q;
        // This cv::Mat constructor wraps the caller's array without copying. The const_cast is
        // there because the constructor takes a non-const pointer.
        ASSERT_EQ(QuaternionFromRotationMatrix(cv::Mat(3, 3, CV_64F, const_cast<double*>(c.r)), q), 1);
        EXPECT_NEAR(q.w, c.q[0], 1e-15);
        EXPECT_NEAR(q.x, c.q[1], 1e-15);
        EXPECT_NEAR(q.y, c.q[2], 1e-15);
        EXPECT_NEAR(q.z, c.q[3], 1e-15);
    }
}

TEST(QuaternionFromRotationMatrix, RoundTripsAndRefusesNonNumbers) {
    const Quaternion p = sim::AxisAngle({-0.3, 0.1, 0.9}, 2.5);
    double r[3][3];
    Quaternion::RotationMatrix(p, r);
    Quaternion q;
    ASSERT_EQ(QuaternionFromRotationMatrix(cv::Mat(3, 3, CV_64F, r), q), 1);
    // q and −q are the same rotation, so the comparison allows either sign.
    const double sign = q.w * p.w < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(q.w, sign * p.w, 1e-14);
    EXPECT_NEAR(q.x, sign * p.x, 1e-14);
    EXPECT_NEAR(q.z, sign * p.z, 1e-14);

    r[1][1] = std::numeric_limits<double>::quiet_NaN();
    // With NaN on the whole diagonal the conversion returns 0.
    r[0][0] = r[2][2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(QuaternionFromRotationMatrix(cv::Mat(3, 3, CV_64F, r), q), 0);
}

} // namespace
} // namespace motionfit
