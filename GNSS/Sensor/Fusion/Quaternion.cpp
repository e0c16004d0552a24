/*
 * Quaternion and vector helpers that use values as stored, without normalising: the Hamilton
 * product, rotation by conjugation, sign canonicalisation, the rotation matrix, and angle and
 * length helpers for vectors.
 */
#include "Sensor/Fusion/Quaternion.h"

#include <cmath>
#include <numbers>

namespace motionfit {

// A null pointer gives the default (1, 0, 0, 0).
void Quaternion::Assign(const double* q) { *this = q ? Quaternion(q[0], q[1], q[2], q[3]) : Quaternion(); }

void Quaternion::CopyTo(double* q) const {
    if (!q) return;
    q[0] = w;
    q[1] = x;
    q[2] = y;
    q[3] = z;
}

void Quaternion::Multiply(const Quaternion& a, const Quaternion& b, Quaternion& out) {
    // All four components are computed before out is assigned, which is why out may alias a or b.
    out = Quaternion(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                     a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                     a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                     a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
}

void Quaternion::Rotate(const Quaternion& q, const double* v, double* out) {
    Quaternion t;
    Multiply(q, Quaternion(0.0, v[0], v[1], v[2]), t);
    // t is both an input and the output here, which Multiply permits.
    Multiply(t, q.Conjugate(), t);
    out[0] = t.x;
    out[1] = t.y;
    out[2] = t.z;
}

void Quaternion::MakeScalarNonNegative(Quaternion& q) {
    // (−0.6, 0, 0.8, 0) becomes (0.6, 0, −0.8, 0).
    if (q.w < 0.0) q = Quaternion(-q.w, -q.x, -q.y, -q.z);
}

void Quaternion::RotationMatrix(const Quaternion& q, double r[3][3]) {
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    // Every entry is quadratic in the components, so a quaternion of length l gives l² times a
    // rotation, matching Rotate.
    r[0][0] = w * w + x * x - y * y - z * z;
    r[0][1] = 2.0 * (x * y - w * z);
    r[0][2] = 2.0 * (x * z + w * y);
    r[1][0] = 2.0 * (x * y + w * z);
    r[1][1] = w * w - x * x + y * y - z * z;
    r[1][2] = 2.0 * (y * z - w * x);
    r[2][0] = 2.0 * (x * z - w * y);
    r[2][1] = 2.0 * (y * z + w * x);
    r[2][2] = w * w - x * x - y * y + z * z;
}

double AngleBetween(const double a[3], const double b[3]) {
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // This test comes first, so a zero vector against anything gives π/2, not 0.
    if (dot == 0.0) return std::numbers::pi / 2.0;
    const double lengthA = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (lengthA == 0.0) return 0.0;
    const double lengthB = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (lengthB == 0.0) return 0.0;
    double c = dot / (lengthA * lengthB);
    // Clamping keeps acos defined when rounding pushes the cosine past ±1.
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    return std::acos(c);
}

double SignOf(double v) { return v >= 0.0 ? 1.0 : -1.0; }

double Norm4(double a, double b, double c, double d) { return std::sqrt(a * a + b * b + c * c + d * d); }

} // namespace motionfit
