// Joint calibration of accelerometer and magnetometer, then the rotation that takes magnetometer
// directions into the accelerometer's axes. In every static pose the field makes the same angle
// with gravity, so after the rotation each pair of directions must have the same dot product d:
// weighted Gauss–Newton on r_i = a_i · (q ⊗ m_i ⊗ q̄) − d, with a last row that holds |q| at 1.
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Sensor/Fusion/SensorCalibrator.h"
#include "Sensor/Fusion/GaussNewtonStep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace motionfit {
namespace {

constexpr int kParameters = 5;  // q0, q1, q2, q3, d
constexpr int kMaxIterations = 30;
constexpr double kStepThreshold = 1e-10;
constexpr double kTinyVariance = 1e-300;
constexpr double kMaxResidualRms = 0.05;
constexpr double kUnitNormVariance = 1e-7;
constexpr double kMinCalibratedLength = 0.001;
// The reading variances take 6n + 1 entries of a 16-bit sized vector.
constexpr int kMaxAlignmentSamples = (32767 - 1) / 6;

// Calibrated direction of a sample; zero when the calibrated vector is too short to have one.
void Direction(const CSensorCalibration& calibration, const SensorSample& sample, Matrix& rows, int i) {
    SensorSample c;
    calibration.Apply(&sample, &c);
    const double length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    const bool usable = length > kMinCalibratedLength;
    rows(i, 0) = usable ? c.x / length : 0.0;
    rows(i, 1) = usable ? c.y / length : 0.0;
    rows(i, 2) = usable ? c.z / length : 0.0;
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

CalibrationRunResult CSensorCalibrator::CalibrateMagAccelAndAlign(const SensorSample* mag, const SensorSample* accel,
                                                                  int count) {
    m_valid = false;
    if (count > kMaxAlignmentSamples) {
        m_lastResult = kTooFewSamples;
        return kAlignmentFitFailed;
    }
    if ((m_lastResult = m_accel.Fit(accel, count)) != kCalibrationOk) return kAccelFitFailed;
    if ((m_lastResult = m_mag.Fit(mag, count)) != kCalibrationOk) return kMagFitFailed;
    if ((m_lastResult = FitMagAccelAlignment(mag, accel, count)) != kCalibrationOk) return kAlignmentFitFailed;
    m_valid = true;
    return kRunSucceeded;
}

CalibrationResultCode CSensorCalibrator::FitMagAccelAlignment(const SensorSample* mag, const SensorSample* accel,
                                                              int count) {
    m_mag.alignmentSet = false;
    const int n = count;
    Vector variance(6 * n + 1);
    Matrix accelDirections(n, 3), magDirections(n, 3);
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            variance[6 * i + c] = accel[i].weight;
            variance[6 * i + 3 + c] = mag[i].weight;
        }
        Direction(m_accel, accel[i], accelDirections, i);
        Direction(m_mag, mag[i], magDirections, i);
    }
    variance[6 * n] = kUnitNormVariance;

    Vector p(kParameters);
    const double start[kParameters] = {1, 0, 0, 0, 0.707};
    p.CopyFrom(start);
    Vector residual(n + 1), rowWeight(n + 1);
    Matrix jacobian(n + 1, kParameters);
    Matrix byReading(n, 6);  // ∂r_i/∂(a_i, m_i): the only cells of the reading Jacobian that a sample row has
    GaussNewtonStep step(kParameters, n + 1);

    double stepSize = 1.0;
    for (int iteration = 0; stepSize > kStepThreshold;) {
        const Quaternion q(p[0], p[1], p[2], p[3]);
        const double v[3] = {q.x, q.y, q.z};
        double r[3][3];
        Quaternion::RotationMatrix(q, r);
        for (int i = 0; i < n; ++i) {
            const double a[3] = {accelDirections(i, 0), accelDirections(i, 1), accelDirections(i, 2)};
            const double m[3] = {magDirections(i, 0), magDirections(i, 1), magDirections(i, 2)};
            double rotated[3];
            Quaternion::Rotate(q, m, rotated);
            residual[i] = Dot(a, rotated) - p[4];
            const double cross[3] = {m[1] * a[2] - m[2] * a[1], m[2] * a[0] - m[0] * a[2], m[0] * a[1] - m[1] * a[0]};
            const double am = Dot(a, m), va = Dot(v, a), vm = Dot(v, m);
            jacobian(i, 0) = 2.0 * (q.w * am + Dot(v, cross));
            for (int k = 0; k < 3; ++k) jacobian(i, 1 + k) = 2.0 * (-am * v[k] + va * m[k] + vm * a[k] + q.w * cross[k]);
            jacobian(i, 4) = -1.0;
            for (int k = 0; k < 3; ++k) {
                byReading(i, k) = r[k][0] * m[0] + r[k][1] * m[1] + r[k][2] * m[2];
                byReading(i, 3 + k) = r[0][k] * a[0] + r[1][k] * a[1] + r[2][k] * a[2];
            }
        }
        residual[n] = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z - 1.0;
        const double normRow[kParameters] = {2 * q.w, 2 * q.x, 2 * q.y, 2 * q.z, 0};
        for (int k = 0; k < kParameters; ++k) jacobian(n, k) = normRow[k];

        for (int i = 0; i < n; ++i) {
            double propagated = 0.0;
            for (int k = 0; k < 6; ++k) propagated += variance[6 * i + k] * byReading(i, k) * byReading(i, k);
            if (propagated < kTinyVariance) return kSingular;
            rowWeight[i] = 1.0 / propagated;
        }
        rowWeight[n] = 1.0 / variance[6 * n];  // the unit-norm row's reading derivative is −1

        if (!step.Apply(jacobian, rowWeight, residual, p)) return kSingular;
        stepSize = step.Size();
        if (++iteration == kMaxIterations) return kNoConvergence;
    }

    double sumSquares = 0.0;
    for (int i = 0; i < n; ++i) sumSquares += residual[i] * residual[i];
    m_alignmentRms = std::sqrt(sumSquares / n);
    m_mag.SetAlignment(p[0], p[1], p[2], p[3]);
    for (int k = 0; k < 4; ++k) m_magAlignVariances[k] = step.Variance(k);
    // Rounding may put the dot product a hair outside [−1, 1].
    m_dip = std::numbers::pi / 2.0 - std::acos(std::clamp(p[4], -1.0, 1.0));
    if (m_alignmentRms > kMaxResidualRms) {
        m_mag.alignmentSet = false;
        return kResidualTooLarge;
    }
    return kCalibrationOk;
}

} // namespace motionfit
