/*
 * Builds simulated sensor data for the tests, starting with small helpers for 3-vectors and 3×3
 * matrices. It spreads directions and attitudes evenly over the sphere. A reading flows from a
 * true field through DeviceModel::Raw, then Noise::Add, then Sample, and Readings gathers these.
 * Noise keeps its seeded generator between calls, so successive readings draw successive values of
 * one repeatable sequence. SimulateTurns instead builds noise-free gyro and accelerometer records
 * for turn-based calibration.
 */
#include "Simulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace motionfit::sim {

Vec3 Rotate(const Quaternion& q, const Vec3& v) {
    Vec3 out;
    Quaternion::Rotate(q, v.data(), out.data());
    return out;
}

Mat3 Multiply(const Mat3& a, const Mat3& b) {
    // The matrix is zero-initialised because the inner loop accumulates into c.
    Mat3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

Vec3 Multiply(const Mat3& a, const Vec3& v) { return {Dot(a[0], v), Dot(a[1], v), Dot(a[2], v)}; }

Mat3 Transpose(const Mat3& a) {
    Mat3 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
    return t;
}

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

// Dividing by the axis length normalises it, so any nonzero axis works. For example, axis (0, 0,
// 2) and angle π give s = 1/2 and the result (cos π/2, 0, 0, 1).
Quaternion AxisAngle(const Vec3& axis, double angle) {
    const double s = std::sin(angle / 2) / Length(axis);
    return {std::cos(angle / 2), axis[0] * s, axis[1] * s, axis[2] * s};
}

std::vector<Vec3> SphereDirections(int n) {
    std::vector<Vec3> directions;
    // This is the golden angle, about 2.4 rad. Each successive point turns by it about z.
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        // z runs through band midpoints from 1 − 1/n to −1 + 1/n, and equal z steps cover equal
        // areas of the sphere. For n = 2, z is 0.5 and −0.5.
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        // r is the radius of the circle at height z, which keeps each point at unit length.
        const double r = std::sqrt(1.0 - z * z);
        directions.push_back({r * std::cos(golden * i), r * std::sin(golden * i), z});
    }
    return directions;
}

std::vector<Quaternion> SphereAttitudes(int n) {
    std::vector<Quaternion> attitudes;
    const auto directions = SphereDirections(n);
    for (int i = 0; i < n; ++i) {
        // Tilt the vertical onto the lattice direction, then turn about it by a heading that varies.
        const Vec3 up{0, 0, 1};
        const Vec3& d = directions[i];
        // The axis is up × d, perpendicular to both, so turning by the angle between them carries
        // up onto d.
        const Vec3 axis{up[1] * d[2] - up[2] * d[1], up[2] * d[0] - up[0] * d[2], up[0] * d[1] - up[1] * d[0]};
        // The clamp keeps acos defined when rounding pushes the dot product slightly past ±1.
        const double tilt = std::acos(std::clamp(Dot(up, d), -1.0, 1.0));
        // When d is nearly vertical the cross product vanishes, and the identity tilt is used
        // instead.
        const Quaternion tiltQ = Length(axis) > 1e-12 ? AxisAngle(axis, tilt) : Quaternion();
        Quaternion q;
        // The heading about the vertical grows by 0.9 rad per index, so neighbouring attitudes
        // differ in heading as well as in direction.
        Quaternion::Multiply(tiltQ, AxisAngle(up, 0.9 * i), q);
        attitudes.push_back(q);
    }
    return attitudes;
}

Vec3 DeviceModel::Raw(const Vec3& field) const {
    const Vec3 g = Multiply(gain, field);
    return {g[0] + offset[0], g[1] + offset[1], g[2] + offset[2]};
}

std::array<double, 9> DeviceModel::CalibrationModel() const {
    // gain·gainᵀ is symmetric, and the loops below factor it as c·cᵀ with c lower-triangular
    // (Cholesky).
    const Mat3 a = Multiply(gain, Transpose(gain));
    Mat3 c{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = a[i][j];
            for (int k = 0; k < j; ++k) s -= c[i][k] * c[j][k];
            c[i][j] = i == j ? std::sqrt(s) : s / c[j][j];
        }
    }
    Mat3 l{};  // the inverse of the lower-triangular c, by forward substitution
    for (int col = 0; col < 3; ++col) {
        for (int i = col; i < 3; ++i) {
            // The right-hand side is column col of the identity. Entries above the diagonal stay
            // zero because l is lower-triangular.
            double s = i == col ? 1.0 : 0.0;
            for (int k = col; k < i; ++k) s -= c[i][k] * l[k][col];
            l[i][col] = s / c[i][i];
        }
    }
    const Vec3 b = Multiply(l, offset);
    return {l[0][0], -b[0], l[1][1], l[1][0], -b[1], l[2][2], l[2][0], l[2][1], -b[2]};
}

// Braced initialisers are evaluated left to right, so x, y and z take successive draws in that
// order.
Vec3 Noise::Add(const Vec3& v) { return {v[0] + m_normal(m_rng), v[1] + m_normal(m_rng), v[2] + m_normal(m_rng)}; }

SensorSample Sample(const Vec3& v, double weight, int time) { return SensorSample{v[0], v[1], v[2], weight, time}; }

std::vector<SensorSample> Readings(const DeviceModel& device, const std::vector<Vec3>& fields, Noise& noise,
                                   double weight) {
    std::vector<SensorSample> samples;
    // Noise is added to the raw reading, after the gain and offset, not to the true field.
    for (const Vec3& field : fields) samples.push_back(Sample(noise.Add(device.Raw(field)), weight));
    return samples;
}

Turns SimulateTurns(const DeviceModel& gyro, double accelDirection, int moving) {
    Turns turns;
    for (int k = 0; k < 3; ++k) {
        Vec3 axis{0, 0, 0}, across{0, 0, 0};
        axis[k] = 1;
        // across is the next axis in cyclic order, perpendicular to the turn axis, so gravity
        // sweeps the plane normal to it.
        across[(k + 1) % 3] = 1;
        std::vector<double> rate(turns.still + moving, 0.0);
        double sum = 0.0;
        // The rate is zero through the still period, then a sin² bump that is zero at both ends of
        // the moving span.
        for (int j = 0; j < moving; ++j) rate[turns.still + j] = std::pow(std::sin(std::numbers::pi * (j + 1) / (moving + 1)), 2);
        // 0.005 is half the 10 ms step: sum is the trapezoid integral of the unscaled rate.
        for (std::size_t i = 0; i + 1 < rate.size(); ++i) sum += (rate[i] + rate[i + 1]) * 0.005;
        double angle = 0.0;
        for (std::size_t i = 0; i < rate.size(); ++i) {
            const double w = rate[i] * 2 * std::numbers::pi / sum;
            // The angle uses the same trapezoid as sum, so it reaches exactly 2π at the last
            // sample.
            if (i > 0) angle += (rate[i - 1] + rate[i]) * 0.005 * 2 * std::numbers::pi / sum;
            const int time = 1000 + 10 * static_cast<int>(i);
            // The gyro passes through the device model without noise. The accelerometer record
            // below is ideal.
            turns.gyro[k].push_back(Sample(gyro.Raw({axis[0] * w, axis[1] * w, axis[2] * w}), 1, time));
            // Gravity turns opposite to the sensor, by −accelDirection times the angle turned so
            // far.
            const Vec3 g = Rotate(AxisAngle(axis, -accelDirection * angle), across);
            turns.accel[k].push_back(Sample(g, 1, time));
        }
    }
    return turns;
}

} // namespace motionfit::sim
