// The sphere fit of an accelerometer or magnetometer model: weighted Gauss–Newton on
// r = |L·s + b|² − 1 over the samples, with each row weighted by the inverse of the variance that
// the sample's reading noise propagates into its residual.
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Sensor/Fusion/SensorCalibration.h"
#include "Sensor/Fusion/GaussNewtonStep.h"

#include <algorithm>
#include <cmath>

namespace motionfit {
namespace {

constexpr int kMaxSamples = 500;
constexpr int kMaxIterations = 30;
constexpr double kStepThreshold = 1e-10;
constexpr double kTinyVariance = 1e-300;
constexpr double kMaxResidualRms = 0.1;

// Start values that map the samples' bounding box onto [−1, 1] around their mean, without cross
// terms. Returns false when they are not finite: an axis that never changes, or a reading that is
// not a number, leaves the model undetermined.
bool StartValues(const SensorSample* samples, int n, Vector& p) {
    double low[3] = {samples[0].x, samples[0].y, samples[0].z};
    double high[3] = {low[0], low[1], low[2]};
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i) {
        const double v[3] = {samples[i].x, samples[i].y, samples[i].z};
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], v[a]);
            high[a] = std::max(high[a], v[a]);
            sum[a] += v[a];
        }
    }
    const int scale[3] = {kA11, kA22, kA33};
    const int offset[3] = {kB1, kB2, kB3};
    p.Zero();
    for (int a = 0; a < 3; ++a) {
        const double half = (high[a] - low[a]) * 0.5;
        const double mean = sum[a] * (1.0 / n);
        p[scale[a]] = 1.0 / half;
        p[offset[a]] = -mean / half;
        if (!std::isfinite(p[scale[a]]) || !std::isfinite(p[offset[a]])) return false;
    }
    return true;
}

} // namespace

CalibrationResultCode CSensorCalibration::Fit(const SensorSample* samples, int count) {
    modelValid = false;
    if (count < 9) return kTooFewSamples;
    const int n = std::min(count, kMaxSamples);

    Vector p(kModelSize);
    if (!StartValues(samples, n, p)) return kSingular;
    Matrix jacobian(n, kModelSize);
    Matrix byReading(n, 3);  // ∂r_i/∂(x, y, z) of sample i: the only non-zero cells of the reading Jacobian
    Vector variance(3 * n);
    Vector residual(n);
    Vector rowWeight(n);
    GaussNewtonStep step(kModelSize, n);
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) variance[3 * i + c] = samples[i].weight;
    }

    double stepSize = 1.0;
    for (int iteration = 0; stepSize > kStepThreshold;) {
        for (int i = 0; i < n; ++i) {
            const double x = samples[i].x, y = samples[i].y, z = samples[i].z;
            const double u = p[kA11] * x + p[kB1];
            const double v = p[kA21] * x + p[kA22] * y + p[kB2];
            const double w = p[kA31] * x + p[kA32] * y + p[kA33] * z + p[kB3];
            residual[i] = w * w + v * v + u * u - 1.0;
            const double row[kModelSize] = {2 * x * u, 2 * u, 2 * y * v, 2 * x * v, 2 * v,
                                            2 * z * w, 2 * x * w, 2 * y * w, 2 * w};
            for (int k = 0; k < kModelSize; ++k) jacobian(i, k) = row[k];
            byReading(i, 0) = 2 * (u * p[kA11] + v * p[kA21] + w * p[kA31]);
            byReading(i, 1) = 2 * (v * p[kA22] + w * p[kA32]);
            byReading(i, 2) = 2 * w * p[kA33];
        }
        for (int i = 0; i < n; ++i) {
            double propagated = 0.0;
            for (int c = 0; c < 3; ++c) propagated += variance[3 * i + c] * byReading(i, c) * byReading(i, c);
            if (propagated < kTinyVariance) return kSingular;
            rowWeight[i] = 1.0 / propagated;
        }
        if (!step.Apply(jacobian, rowWeight, residual, p)) return kSingular;
        stepSize = step.Size();
        if (++iteration == kMaxIterations) return kNoConvergence;
    }

    double sumSquares = 0.0;
    for (int i = 0; i < n; ++i) sumSquares += residual[i] * residual[i];
    residualRms = std::sqrt(sumSquares * (1.0 / n));
    model = p;
    if (residualRms > kMaxResidualRms) return kResidualTooLarge;

    BuildAlignedMatrix(p.Data(), Quaternion());
    for (int k = 0; k < kModelSize; ++k) uncertainty[k] = step.Variance(k);
    modelValid = true;
    return kCalibrationOk;
}

} // namespace motionfit
