// The C interface of libMotionfit.so: each export runs the state object's method of the same role.
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Sensor/Fusion/Motionfit.h"
#include "Sensor/Fusion/SensorCalibrator.h"

using motionfit::CSensorCalibrator;

namespace {
// Every export goes through the one calibrator returned by GetInstance.
CSensorCalibrator& Calibrator() { return CSensorCalibrator::GetInstance(); }
} // namespace

extern "C" {

void ReleaseWrapper(void) { CSensorCalibrator::Release(); }

// The run's CalibrationRunResult is returned as an int; GetLastSensorCalibrationResultNative gives
// the finer result code.
int CalibrateAccelNative(const SensorSample* samples, int count) { return Calibrator().CalibrateAccel(samples, count); }

int CalibrateMagNative(const SensorSample* samples, int count) { return Calibrator().CalibrateMag(samples, count); }

// Magnetometer and accelerometer samples are paired by index, and both arrays hold count samples.
int CalibrateMagAccelAndAlignNative(const SensorSample* mag, const SensorSample* accel, int count) {
    return Calibrator().CalibrateMagAccelAndAlign(mag, accel, count);
}

// Kept for outside programs that bind it; the gyroscope is calibrated by the factory run.
int CalibrateGyroAndAlignNative(void) { return motionfit::kGyroRunFailed; }

int FactoryCalibrateGyroAndAlignNative(const SensorSample* gyroTurn1, int gyroCount1, int staticCount1,
                                       const SensorSample* gyroTurn2, int gyroCount2, int staticCount2,
                                       const SensorSample* gyroTurn3, int gyroCount3, int staticCount3,
                                       const SensorSample* accelTurn1, int accelCount1,
                                       const SensorSample* accelTurn2, int accelCount2,
                                       const SensorSample* accelTurn3, int accelCount3) {
    // The three turns are packed as given. FactoryCalibrateGyroAndAlign rejects a null array,
    // fewer than three samples, or a static count outside 0..count.
    const motionfit::GyroTurn gyro[3] = {{gyroTurn1, gyroCount1, staticCount1},
                                         {gyroTurn2, gyroCount2, staticCount2},
                                         {gyroTurn3, gyroCount3, staticCount3}};
    const motionfit::AccelTurn accel[3] = {{accelTurn1, accelCount1}, {accelTurn2, accelCount2},
                                           {accelTurn3, accelCount3}};
    return Calibrator().FactoryCalibrateGyroAndAlign(gyro, accel);
}

// q holds four doubles, combined with the measured alignment by the calibrator.
int FactoryCalibrateAccToBoardAlignNative(const SensorSample* first, const SensorSample* second, const double q[4]) {
    return Calibrator().FactoryCalibrateAccToBoardAlign(first, second, q);
}

int GetOrientationqNative(const SensorSample* mag, const SensorSample* accel, const SensorSample* gyro, double* w,
                          double* x, double* y, double* z, double* dip) {
    motionfit::Quaternion q;
    // On failure 0 is returned and w, x, y and z are left as they were; dip is passed straight to
    // the calibrator.
    if (!Calibrator().GetOrientationq(mag, accel, gyro, q, dip)) return 0;
    *w = q.w;
    *x = q.x;
    *y = q.y;
    *z = q.z;
    return 1;
}

int GetOrientationNative(const SensorSample* mag, const SensorSample* accel, const SensorSample* gyro,
                         double* angle1, double* angle2, double* angle3, double* dip) {
    // The calibrator's bool becomes 1 or 0.
    return Calibrator().GetOrientation(mag, accel, gyro, angle1, angle2, angle3, dip) ? 1 : 0;
}

int GetCalibratedAccelNative(const SensorSample* in, SensorSample* out) { return Calibrator().GetCalibratedAccel(in, out); }

int GetCalibratedAndAlignedMagNative(const SensorSample* in, SensorSample* out) {
    return Calibrator().GetCalibratedAndAlignedMag(in, out);
}

int GetCalibratedAndAlignedGyroNative(const SensorSample* in, SensorSample* out) {
    return Calibrator().GetCalibratedAndAlignedGyro(in, out);
}

// Quaternions take four doubles and the model matrices nine each; the call's result is returned as
// an int.
int GetCalibrationDataNative(double qMag[4], double qGyro[4], double q1[4], double mag[9], double accel[9],
                             double gyro[9], double* scalar) {
    return Calibrator().GetCalibrationData(qMag, qGyro, q1, mag, accel, gyro, scalar);
}

// There is no q1 here; the first alignment quaternion is set through
// SetAlignmentQuaternionsNative.
void SetCalibrationDataNative(const double qMag[4], const double qGyro[4], const double mag[9], const double accel[9],
                              const double gyro[9], const double* scalar) {
    Calibrator().SetCalibrationData(qMag, qGyro, mag, accel, gyro, scalar);
}

// q3 is part of the interface but carries nothing.
void SetAlignmentQuaternionsNative(const double q1[4], const double q2[4], const double*) {
    Calibrator().SetAlignmentQuaternions(q1, q2);
}

int GetCalibrationCovNative(double magAlignVar[4], double reserved[4], double magVar[9], double accelVar[9],
                            double gyroVar[9], double* scalar) {
    return Calibrator().GetCalibrationCov(magAlignVar, reserved, magVar, accelVar, gyroVar, scalar);
}

// The result code kept by the last calibration run, as an int.
int GetLastSensorCalibrationResultNative(void) { return Calibrator().GetLastSensorCalibrationResult(); }

} // extern "C"
