/*
 * Unit tests for the quaternion helpers, each checked against hand-worked values. They cover the
 * Hamilton product, rotation of 3-vectors, flipping the sign of the scalar part, copying to and
 * from caller arrays, the angle between two vectors, and the SignOf and Norm4 helpers.
 */
#include "Sensor/Fusion/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace motionfit {
namespace {

// √½ is both cos(π/4) and sin(π/4), so (kHalfRoot, 0, 0, kHalfRoot) is a quarter turn about z.
const double kHalfRoot = std::sqrt(0.5);

void ExpectQuaternion(const Quaternion& q, double w, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(q.w, w);
    EXPECT_DOUBLE_EQ(q.x, x);
    EXPECT_DOUBLE_EQ(q.y, y);
    EXPECT_DOUBLE_EQ(q.z, z);
}

TEST(Quaternion, HamiltonProduct) {
    const Quaternion q(0.1, -0.2, 0.3, 0.9);
    Quaternion out;
    // Multiplying by the default-constructed quaternion leaves q unchanged, so the default acts as
    // the identity.
    Quaternion::Multiply(Quaternion(), q, out);
    ExpectQuaternion(out, 0.1, -0.2, 0.3, 0.9);
    // i·j = k but j·i = −k: the product does not commute, and the operand order decides the sign.
    Quaternion::Multiply({0, 1, 0, 0}, {0, 0, 1, 0}, out);
    ExpectQuaternion(out, 0, 0, 0, 1);
    Quaternion::Multiply({0, 0, 1, 0}, {0, 1, 0, 0}, out);
    ExpectQuaternion(out, 0, 0, 0, -1);

    Quaternion a(0, 1, 0, 0);  // the product may be written over an input
    Quaternion::Multiply(a, {0, 0, 1, 0}, a);
    ExpectQuaternion(a, 0, 0, 0, 1);
}

TEST(Quaternion, RotateUsesTheQuaternionAsStored) {
    const double x[3] = {1, 0, 0};
    double out[3];
    Quaternion::Rotate({kHalfRoot, 0, 0, kHalfRoot}, x, out);
    EXPECT_NEAR(out[0], 0, 1e-15);
    EXPECT_NEAR(out[1], 1, 1e-15);
    EXPECT_NEAR(out[2], 0, 1e-15);
    // (2, 0, 0, 0) is not unit length and scales the vector by |q|² = 4, showing Rotate does not
    // normalise q.
    Quaternion::Rotate({2, 0, 0, 0}, x, out);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 0);
}

TEST(Quaternion, RotateAgreesWithTheRotationMatrix) {
    const Quaternion q(0.8, -0.2, 0.5, 0.3);
    // The test normalises q first, so that Rotate and the rotation matrix describe the same
    // rotation.
    const double n = Norm4(q.w, q.x, q.y, q.z);
    const Quaternion unit(q.w / n, q.x / n, q.y / n, q.z / n);
    double r[3][3];
    Quaternion::RotationMatrix(unit, r);
    double v[3] = {0.3, -1.1, 2.0}, out[3];
    Quaternion::Rotate(unit, v, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2], 1e-14);
    // Input and output are the same array here, and the result must still match the
    // separate-buffer result exactly.
    Quaternion::Rotate(unit, v, v);  // in place
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(v[i], out[i]);
}

TEST(Quaternion, ScalarPartMadeNonNegative) {
    // q and −q are the same rotation, so all four signs flip to make w = 0.5.
    Quaternion q(-0.5, 0.5, 0.5, 0.5);
    Quaternion::MakeScalarNonNegative(q);
    ExpectQuaternion(q, 0.5, -0.5, -0.5, -0.5);
    // When w is already 0 nothing flips: zero counts as non-negative.
    Quaternion halfTurn(0, -1, 0, 0);
    Quaternion::MakeScalarNonNegative(halfTurn);
    ExpectQuaternion(halfTurn, 0, -1, 0, 0);
}

TEST(Quaternion, CallerArraysAndNullPointers) {
    Quaternion q(0, 1, 2, 3);
    // A null source resets the quaternion to the identity (1, 0, 0, 0).
    q.Assign(nullptr);
    ExpectQuaternion(q, 1, 0, 0, 0);
    const double in[4] = {4, 5, 6, 7};
    q.Assign(in);
    double out[4] = {};
    q.CopyTo(out);
    EXPECT_EQ(out[3], 7);
    // A null destination is accepted and nothing is written.
    q.CopyTo(nullptr);
}

TEST(AngleBetween, EdgeCases) {
    struct Case {
        double a[3];
        double b[3];
        double angle;
    };
    // A zero vector gives π/2. Parallel vectors of different lengths give 0, and opposite vectors
    // give π.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, std::numbers::pi / 2},
        {{2, 0, 0}, {5, 0, 0}, 0.0},
        {{1, 0, 0}, {-3, 0, 0}, std::numbers::pi},
        {{0, 0, 0}, {1, 2, 3}, std::numbers::pi / 2},
        {{1, 1, 0}, {1, 0, 0}, std::numbers::pi / 4},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(AngleBetween(c.a, c.b), c.angle);

    // Rounding puts this cosine just above 1: the angle is 0, not a non-number.
    const double a[3] = {-0.009129825816118098, -0.10101787042252375, 0.3031859454455259};
    const double b[3] = {-0.07220196003003647, -0.7988858045560895, 2.397703960143495};
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // This confirms that the naive cosine really exceeds 1, where acos would return NaN.
    EXPECT_GT(dot / (std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) *
                     std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2])), 1.0);
    EXPECT_EQ(AngleBetween(a, b), 0.0);
}

TEST(SignOf, ZeroCountsAsPositive) {
    EXPECT_EQ(SignOf(0.0), 1.0);
    EXPECT_EQ(SignOf(-0.0), 1.0);
    EXPECT_EQ(SignOf(-2.0), -1.0);
    // √(1 + 4 + 4 + 16) = √25 = 5.
    EXPECT_EQ(Norm4(1, 2, 2, 4), 5.0);
}

} // namespace
} // namespace motionfit
