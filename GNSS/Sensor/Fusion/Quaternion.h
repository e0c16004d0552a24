#pragma once
// Attitudes and alignments as quaternions (w, x, y, z), used exactly as stored: nothing here
// normalises, so rotating by a quaternion of length l scales a vector by l².

namespace motionfit {

struct Quaternion {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Quaternion() = default;
    Quaternion(double w_, double x_, double y_, double z_) : w(w_), x(x_), y(y_), z(z_) {}

    void Set(double w_, double x_, double y_, double z_) { *this = Quaternion(w_, x_, y_, z_); }
    // From (w, x, y, z); the identity when q is null.
    void Assign(const double* q);
    // Writes (w, x, y, z); nothing when q is null.
    void CopyTo(double* q) const;
    Quaternion Conjugate() const { return {w, -x, -y, -z}; }

    // out = a ⊗ b (Hamilton product); out may be a or b. Rotating by a ⊗ b rotates by b, then by a.
    static void Multiply(const Quaternion& a, const Quaternion& b, Quaternion& out);
    // out = vector part of q ⊗ (0, v) ⊗ q̄; v and out hold three doubles and may be the same array.
    static void Rotate(const Quaternion& q, const double* v, double* out);
    // Negates all four components when w < 0 (the same rotation).
    static void MakeScalarNonNegative(Quaternion& q);
    // The rotation matrix of q (for a unit q the matrix that Rotate applies), rows into r[3][3].
    static void RotationMatrix(const Quaternion& q, double r[3][3]);
};

// Angle between a and b in radians: π/2 when their dot product is exactly 0, 0 when either is zero
// length otherwise, and never a non-number when rounding pushes the cosine past ±1.
double AngleBetween(const double a[3], const double b[3]);
// 1.0 for v >= 0 (also for -0.0), else -1.0.
double SignOf(double v);
double Norm4(double a, double b, double c, double d);

} // namespace motionfit
