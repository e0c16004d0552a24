// The orientation step: the attitude from calibrated gravity and field while the gyroscope is still,
// otherwise one step of the MARG filter, seeded from the static attitude.
#include "Sensor/Fusion/SensorCalibrator.h"
#include "Sensor/Fusion/VectorAlignment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace motionfit {
namespace {

constexpr double kMaxStep = 1.0;  // seconds; a longer gap re-seeds the filter
// A horizontal field part below this fraction of the field is rounding noise of a field along gravity.
constexpr double kMinHorizontal = 1e-9;

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The unit direction of v, or false when v has no usable length.
bool Direction(const double v[3], double unit[3]) {
    const double length = std::sqrt(Dot(v, v));
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    for (int k = 0; k < 3; ++k) unit[k] = v[k] / length;
    return true;
}

// Unit gravity and the unit direction of the field's part across it, from gravity a and field m of
// any length. False without gravity, or with the field along it: then there is no heading.
bool StaticDirections(const double a[3], const double m[3], double down[3], double across[3]) {
    if (!Direction(a, down)) return false;
    const double along = Dot(down, m);
    double h[3];
    for (int k = 0; k < 3; ++k) h[k] = m[k] - along * down[k];
    return Dot(h, h) > kMinHorizontal * kMinHorizontal * Dot(m, m) && Direction(h, across);
}

} // namespace

int CSensorCalibrator::ComputeStaticOrientation(const double down[3], const double across[3], Quaternion& q) {
    return SolveVectorAlignment(q, Column(down[0], down[1], down[2]), Column(across[0], across[1], across[2]),
                                Column(0, 0, -1), Column(0, 1, 0));
}

int CSensorCalibrator::GetOrientationq(const SensorSample* mag, const SensorSample* accel, const SensorSample* gyro,
                                       Quaternion& q, double* dip) {
    if (!m_valid) return 0;
    // The valid flag covers all three sensors; without both models and the field alignment there is
    // no calibrated gravity or field to work from.
    SensorSample calibratedAccel, calibratedMag, alignedMag;
    if (!m_accel.Apply(accel, &calibratedAccel) || !m_mag.Apply(mag, &calibratedMag) ||
        !AlignMag(&calibratedMag, &alignedMag)) {
        return 0;
    }
    const double a[3] = {calibratedAccel.x, calibratedAccel.y, calibratedAccel.z};
    const double m[3] = {alignedMag.x, alignedMag.y, alignedMag.z};
    *dip = std::numbers::pi / 2.0 - AngleBetween(a, m);
    double down[3], across[3];
    if (!StaticDirections(a, m, down, across)) return 0;

    if (gyro->x == 0.0 && gyro->y == 0.0 && gyro->z == 0.0) {
        Quaternion still;
        ComputeStaticOrientation(down, across, still);
        Quaternion::Multiply(still, m_outputAlignment, q);
        m_reinitialise = true;
        return 1;
    }
    if (m_reinitialise) {
        Quaternion seed;
        ComputeStaticOrientation(down, across, seed);
        m_filter.filter = SwapFrame(seed);
        m_filter.output = m_filter.filter;
        m_reinitialise = false;
    }
    SensorSample g;
    if (!m_gyro.ApplyAligned(gyro, &g)) return 0;
    const double dt = (static_cast<double>(gyro->time) - static_cast<double>(m_lastGyroTime)) * 0.001;
    if (std::fabs(dt) > kMaxStep) {
        m_lastGyroTime = gyro->time;
        m_reinitialise = true;
        q = SwapFrame(m_filter.filter);
        return 1;
    }
    m_filter.UpdateMarg(g.y, g.x, -g.z, a[1], a[0], -a[2], m[1], m[0], -m[2], dt);
    Quaternion::Multiply(SwapFrame(m_filter.output), m_outputAlignment, q);
    Quaternion::MakeScalarNonNegative(q);
    m_lastGyroTime = gyro->time;
    return 1;
}

int CSensorCalibrator::GetOrientation(const SensorSample* mag, const SensorSample* accel, const SensorSample* gyro,
                                      double* angle1, double* angle2, double* angle3, double* dip) {
    Quaternion q;
    if (!GetOrientationq(mag, accel, gyro, q, dip)) return 0;
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    *angle1 = -std::atan2(2.0 * (w * z - x * y), 1.0 - 2.0 * (x * x + z * z));
    *angle2 = -std::atan2(2.0 * (x * z - w * y), 1.0 - 2.0 * (x * x + y * y));
    // Rounding may push the sine just past ±1.
    *angle3 = std::asin(std::clamp(2.0 * (y * z + w * x), -1.0, 1.0));
    return 1;
}

} // namespace motionfit
