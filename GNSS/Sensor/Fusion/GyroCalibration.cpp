// Factory calibration of the gyroscope from three recorded full turns, and its alignment to the
// accelerometer. Each turn integrates to one revolution about its axis; the three integrated rotation
// vectors give the scale matrix through a Cholesky factorisation. Each turn's axis is found twice —
// as the direction in which the calibrated rates spread, and as the normal of the plane that gravity
// sweeps — and the rotation between the two sets of axes is the alignment.
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Sensor/Fusion/SensorCalibrator.h"
#include "Sensor/Fusion/VectorAlignment.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace motionfit {
namespace {

// The statistics need at least three samples per turn, for the third singular direction.
constexpr int kMinTurnSamples = 3;

bool UsableTurns(const GyroTurn gyro[3], const AccelTurn accel[3]) {
    for (int k = 0; k < 3; ++k) {
        if (!gyro[k].samples || gyro[k].count < kMinTurnSamples || gyro[k].staticCount < 0 ||
            gyro[k].staticCount > gyro[k].count || !accel[k].samples || accel[k].count < kMinTurnSamples) {
            return false;
        }
    }
    return true;
}

// Seconds from one sample time to the next. The 32-bit millisecond clock wraps, so the difference is
// taken modulo 2³², as the clock counts.
double Seconds(std::int32_t from, std::int32_t to) {
    const auto elapsed = static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from);
    return static_cast<double>(static_cast<std::int32_t>(elapsed)) * 0.001;
}

void IntegrateTrapezoid(const SensorSample* samples, int count, double out[3]) {
    out[0] = out[1] = out[2] = 0.0;
    for (int i = 0; i + 1 < count; ++i) {
        const double half = Seconds(samples[i].time, samples[i + 1].time) * 0.5;
        out[0] += (samples[i].x + samples[i + 1].x) * half;
        out[1] += (samples[i].y + samples[i + 1].y) * half;
        out[2] += (samples[i].z + samples[i + 1].z) * half;
    }
}

// a = C·Cᵀ for the first n rows and columns: the strict lower part of C into a, its diagonal into p.
// Returns 0 when a pivot is not positive (or not a number).
int CholeskyDecompose(double a[3][3], int n, double p[3]) {
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            double s = a[i][j];
            for (int k = 0; k < i; ++k) s -= a[i][k] * a[j][k];
            if (i == j) {
                if (!(s > 0.0)) return 0;
                p[i] = std::sqrt(s);
            } else {
                a[j][i] = s / p[i];
            }
        }
    }
    return 1;
}

// The right singular vectors (rows, largest spread first) of the calibrated, centred samples.
void ComputeSampleStatistics(const SensorSample* samples, int count, cv::Mat& out, const CSensorCalibration& model) {
    cv::Mat d(count, 3, CV_64F);
    double mean[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i) {
        SensorSample c;
        model.Apply(&samples[i], &c);
        d.at<double>(i, 0) = c.x;
        d.at<double>(i, 1) = c.y;
        d.at<double>(i, 2) = c.z;
        mean[0] += c.x;
        mean[1] += c.y;
        mean[2] += c.z;
    }
    const double scale = 1.0 / std::sqrt(count - 1.0);
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) d.at<double>(i, k) = (d.at<double>(i, k) - mean[k] / count) * scale;
    cv::SVD svd(d);
    out = svd.vt.clone();
}

// The rotation R that best carries each gyroscope axis onto the matching accelerometer axis (Kabsch).
cv::Mat SolveGyroMisalignment(const cv::Mat& gyroAxes, const cv::Mat& accelAxes) {
    cv::Mat h;
    cv::gemm(gyroAxes, accelAxes, 1.0, cv::noArray(), 0.0, h, cv::GEMM_2_T);
    cv::SVD svd(h, cv::SVD::FULL_UV);
    const cv::Mat v = svd.vt.t(), ut = svd.u.t();
    cv::Mat d = cv::Mat::eye(3, 3, CV_64F);
    d.at<double>(2, 2) = cv::determinant(v * ut);
    return v * d * ut;
}

} // namespace

CalibrationResultCode CSensorCalibration::FitGyro(const GyroTurn turns[3]) {
    double bias[3][3] = {};
    cv::Mat theta(3, 3, CV_64F);
    for (int k = 0; k < 3; ++k) {
        const GyroTurn& turn = turns[k];
        for (int i = 0; i < turn.staticCount; ++i) {
            bias[k][0] += turn.samples[i].x / turn.staticCount;
            bias[k][1] += turn.samples[i].y / turn.staticCount;
            bias[k][2] += turn.samples[i].z / turn.staticCount;
        }
        double integrated[3];
        IntegrateTrapezoid(turn.samples, turn.count, integrated);
        const double duration = Seconds(turn.samples[0].time, turn.samples[turn.count - 1].time);
        for (int axis = 0; axis < 3; ++axis) theta.at<double>(axis, k) = integrated[axis] - bias[k][axis] * duration;
    }
    // Each turn is one revolution: P = Θ/2π, and Q = P·Pᵀ = C·Cᵀ gives the scale through C⁻¹.
    const cv::Mat p = theta * (1.0 / (2.0 * std::numbers::pi));
    cv::Mat q;
    cv::gemm(p, p, 1.0, cv::noArray(), 0.0, q, cv::GEMM_2_T);
    double a[3][3], diagonal[3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = q.at<double>(i, j);
    if (!CholeskyDecompose(a, 3, diagonal)) return kGyroScaleFailed;
    cv::Mat c = cv::Mat::zeros(3, 3, CV_64F);
    for (int i = 0; i < 3; ++i) {
        c.at<double>(i, i) = diagonal[i];
        for (int j = 0; j < i; ++j) c.at<double>(i, j) = a[i][j];
    }
    cv::Mat g;
    cv::solve(c, cv::Mat::eye(3, 3, CV_64F), g, cv::DECOMP_LU);
    const cv::Mat b = -g * cv::Mat(3, 1, CV_64F, bias[0]);
    const double parameters[kModelSize] = {g.at<double>(0, 0), b.at<double>(0), g.at<double>(1, 1),
                                           g.at<double>(1, 0), b.at<double>(1), g.at<double>(2, 2),
                                           g.at<double>(2, 0), g.at<double>(2, 1), b.at<double>(2)};
    SetParameters(parameters);
    return kCalibrationOk;
}

CalibrationRunResult CSensorCalibrator::FactoryCalibrateGyroAndAlign(const GyroTurn gyro[3], const AccelTurn accel[3]) {
    m_valid = false;
    if (!UsableTurns(gyro, accel)) {
        m_lastResult = kTooFewSamples;
        return kGyroRunFailed;
    }
    const CalibrationResultCode code = m_gyro.FitGyro(gyro);
    if (code != kCalibrationOk) {
        m_lastResult = code;
        return kGyroRunFailed;
    }
    if (!m_accel.modelValid) return kGyroRunFailed;
    const CalibrationResultCode alignment = FitGyroAlignment(gyro, accel);
    if (alignment != kCalibrationOk) {
        m_lastResult = alignment;
        return kGyroRunFailed;
    }
    m_gyro.BuildAlignedMatrix(m_gyro.model.Data(), m_gyro.alignment);
    m_valid = true;
    m_lastResult = kCalibrationOk;
    return kRunSucceeded;
}

CalibrationResultCode CSensorCalibrator::FitGyroAlignment(const GyroTurn gyro[3], const AccelTurn accel[3]) {
    cv::Mat gyroAxes(3, 3, CV_64F), accelAxes(3, 3, CV_64F);
    for (int k = 0; k < 3; ++k) {
        cv::Mat directions;
        ComputeSampleStatistics(gyro[k].samples, gyro[k].count, directions, m_gyro);
        cv::Mat(directions.row(0).t()).copyTo(gyroAxes.col(k));
        ComputeSampleStatistics(accel[k].samples, accel[k].count, directions, m_accel);
        cv::Mat(directions.row(2).t()).copyTo(accelAxes.col(k));
    }
    // The decomposition picks either sign for an axis; turn k's axis has a non-negative k-th component.
    for (int k = 0; k < 3; ++k) {
        if (gyroAxes.at<double>(k, k) < 0.0) gyroAxes.col(k) *= -1.0;
        if (accelAxes.at<double>(k, k) < 0.0) accelAxes.col(k) *= -1.0;
    }
    Quaternion q;
    if (!QuaternionFromRotationMatrix(SolveGyroMisalignment(gyroAxes, accelAxes), q)) return kSingular;
    m_gyro.SetAlignment(q.w, q.x, q.y, q.z);
    return kCalibrationOk;
}

} // namespace motionfit
