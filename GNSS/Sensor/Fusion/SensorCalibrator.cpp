/*
 * The calibrator singleton behind the C interface: it holds the accelerometer, magnetometer and
 * gyroscope calibrations, the alignment quaternions and one valid flag shared by all of them. A
 * calibration run clears the flag before fitting and sets it only on success. A failed fit of any
 * sensor therefore blocks the flag-checked read-backs until a later success or SetCalibrationData.
 */
#include "Sensor/Fusion/SensorCalibrator.h"

#include "Sensor/Fusion/CalibrationResultCode.h"

#include <memory>

namespace motionfit {
namespace {

std::unique_ptr<CSensorCalibrator>& Instance() {
    // A function-local static, null until the first GetInstance.
    static std::unique_ptr<CSensorCalibrator> instance;
    return instance;
}

} // namespace

CSensorCalibrator& CSensorCalibrator::GetInstance() {
    auto& instance = Instance();
    // Created on demand; after Release the next call builds a fresh calibrator with default state.
    if (!instance) instance.reset(new CSensorCalibrator());
    return *instance;
}

// Any reference obtained from an earlier GetInstance must not be used after this.
void CSensorCalibrator::Release() { Instance().reset(); }

CalibrationRunResult CSensorCalibrator::RunFit(CSensorCalibration& calibration, const SensorSample* samples, int count,
                                              CalibrationRunResult failure) {
    // The flag is cleared first so that a failure leaves it false even after an earlier success.
    // m_lastResult keeps the fit's own code, and the caller receives the run-level failure that
    // was passed in.
    m_valid = false;
    m_lastResult = calibration.Fit(samples, count);
    if (m_lastResult != kCalibrationOk) return failure;
    m_valid = true;
    return kRunSucceeded;
}

CalibrationRunResult CSensorCalibrator::CalibrateAccel(const SensorSample* samples, int count) {
    return RunFit(m_accel, samples, count, kAccelFitFailed);
}

CalibrationRunResult CSensorCalibrator::CalibrateMag(const SensorSample* samples, int count) {
    return RunFit(m_mag, samples, count, kMagFitFailed);
}

int CSensorCalibrator::GetCalibratedAccel(const SensorSample* in, SensorSample* out) const {
    return m_valid ? m_accel.Apply(in, out) : 0;
}

int CSensorCalibrator::GetCalibratedAndAlignedMag(const SensorSample* in, SensorSample* out) const {
    SensorSample calibrated;
    // The sample is calibrated first, then rotated by the alignment quaternion; it fails when no
    // alignment is set.
    if (!m_valid || !m_mag.Apply(in, &calibrated)) return 0;
    return AlignMag(&calibrated, out);
}

int CSensorCalibrator::GetCalibratedAndAlignedGyro(const SensorSample* in, SensorSample* out) const {
    // The gyroscope uses the prebuilt aligned matrix, which applies the model and the rotation in
    // one step.
    return m_valid ? m_gyro.ApplyAligned(in, out) : 0;
}

int CSensorCalibrator::AlignMag(const SensorSample* calibrated, SensorSample* out) const {
    if (!m_mag.alignmentSet) return 0;
    const double v[3] = {calibrated->x, calibrated->y, calibrated->z};
    double r[3];
    // The alignment is used as stored, so one of length l scales the field by l².
    Quaternion::Rotate(m_mag.alignment, v, r);
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
    return 1;
}

int CSensorCalibrator::GetCalibrationData(double qMag[4], double qGyro[4], double q1[4], double mag[9],
                                          double accel[9], double gyro[9], double* scalar) const {
    if (!m_valid) return 0;
    // CopyTo skips null arrays, so callers may pass null for any quaternion.
    m_mag.alignment.CopyTo(qMag);
    m_gyro.alignment.CopyTo(qGyro);
    m_alignment1.CopyTo(q1);
    m_mag.model.CopyTo(mag);
    m_accel.model.CopyTo(accel);
    m_gyro.model.CopyTo(gyro);
    *scalar = m_dip;
    return 1;
}

void CSensorCalibrator::SetCalibrationData(const double qMag[4], const double qGyro[4], const double mag[9],
                                           const double accel[9], const double gyro[9], const double* scalar) {
    Quaternion magAlignment, gyroAlignment;
    // A null qMag or qGyro gives the identity alignment.
    magAlignment.Assign(qMag);
    gyroAlignment.Assign(qGyro);
    m_mag.SetAlignment(magAlignment.w, magAlignment.x, magAlignment.y, magAlignment.z);
    m_gyro.SetAlignment(gyroAlignment.w, gyroAlignment.x, gyroAlignment.y, gyroAlignment.z);
    m_mag.SetParameters(mag);
    // The aligned matrix is built only here, from these parameters and this quaternion;
    // SetAlignment alone does not rebuild it.
    m_mag.BuildAlignedMatrix(mag, magAlignment);
    m_accel.SetParameters(accel);
    m_gyro.SetParameters(gyro);
    m_gyro.BuildAlignedMatrix(gyro, gyroAlignment);
    m_dip = *scalar;
    // The three models are marked valid as given, without a fit.
    m_valid = true;
}

void CSensorCalibrator::SetAlignmentQuaternions(const double q1[4], const double q2[4]) {
    m_alignment1.Assign(q1);
    Quaternion second;
    second.Assign(q2);
    // m_outputAlignment = q2 ⊗ q1: rotating by it applies q1 first, then q2.
    Quaternion::Multiply(second, m_alignment1, m_outputAlignment);
}

int CSensorCalibrator::GetCalibrationCov(double magAlignVar[4], double reserved[4], double magVar[9],
                                         double accelVar[9], double gyroVar[9], double* scalar) const {
    // Unlike GetCalibrationData this does not check m_valid, and it returns 1.
    m_magAlignVariances.CopyTo(magAlignVar);
    m_reserved.CopyTo(reserved);
    m_mag.uncertainty.CopyTo(magVar);
    m_accel.uncertainty.CopyTo(accelVar);
    m_gyro.uncertainty.CopyTo(gyroVar);
    *scalar = m_dip;
    return 1;
}

} // namespace motionfit
