#pragma once
// Motionfit: sensor calibration and orientation. The C interface that outside calibration programs
// load by name. Calibration runs return 0 on success and a small failure code otherwise; apply,
// orientation and read-back calls return 1 when they wrote their outputs and 0 otherwise.
// Quaternion arrays hold (w, x, y, z); model arrays hold (a11, b1, a22, a21, b2, a33, a31, a32, b3).
// Calls are not thread-safe: one caller at a time.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One reading of one three-axis sensor. weight is the variance of the three readings (1.0 when
// unknown); time is in milliseconds.
typedef struct SensorSample {
    double x;
    double y;
    double z;
    double weight;
    int32_t time;
} SensorSample;

#define MOTIONFIT_API __attribute__((visibility("default")))

MOTIONFIT_API void ReleaseWrapper(void);
MOTIONFIT_API int CalibrateAccelNative(const SensorSample* samples, int count);
MOTIONFIT_API int CalibrateMagNative(const SensorSample* samples, int count);
MOTIONFIT_API int CalibrateMagAccelAndAlignNative(const SensorSample* mag, const SensorSample* accel, int count);
MOTIONFIT_API int CalibrateGyroAndAlignNative(void);
MOTIONFIT_API int FactoryCalibrateGyroAndAlignNative(
    const SensorSample* gyroTurn1, int gyroCount1, int staticCount1,
    const SensorSample* gyroTurn2, int gyroCount2, int staticCount2,
    const SensorSample* gyroTurn3, int gyroCount3, int staticCount3,
    const SensorSample* accelTurn1, int accelCount1,
    const SensorSample* accelTurn2, int accelCount2,
    const SensorSample* accelTurn3, int accelCount3);
MOTIONFIT_API int FactoryCalibrateAccToBoardAlignNative(const SensorSample* first, const SensorSample* second,
                                                        const double q[4]);
MOTIONFIT_API int GetOrientationqNative(const SensorSample* mag, const SensorSample* accel, const SensorSample* gyro,
                                        double* w, double* x, double* y, double* z, double* dip);
MOTIONFIT_API int GetOrientationNative(const SensorSample* mag, const SensorSample* accel, const SensorSample* gyro,
                                       double* angle1, double* angle2, double* angle3, double* dip);
MOTIONFIT_API int GetCalibratedAccelNative(const SensorSample* in, SensorSample* out);
MOTIONFIT_API int GetCalibratedAndAlignedMagNative(const SensorSample* in, SensorSample* out);
MOTIONFIT_API int GetCalibratedAndAlignedGyroNative(const SensorSample* in, SensorSample* out);
MOTIONFIT_API int GetCalibrationDataNative(double qMag[4], double qGyro[4], double q1[4], double mag[9],
                                           double accel[9], double gyro[9], double* scalar);
MOTIONFIT_API void SetCalibrationDataNative(const double qMag[4], const double qGyro[4], const double mag[9],
                                            const double accel[9], const double gyro[9], const double* scalar);
MOTIONFIT_API void SetAlignmentQuaternionsNative(const double q1[4], const double q2[4], const double q3[4]);
MOTIONFIT_API int GetCalibrationCovNative(double magAlignVar[4], double reserved[4], double magVar[9],
                                          double accelVar[9], double gyroVar[9], double* scalar);
MOTIONFIT_API int GetLastSensorCalibrationResultNative(void);

#ifdef __cplusplus
}
static_assert(sizeof(SensorSample) == 40, "SensorSample is a 40-byte record");
static_assert(__builtin_offsetof(SensorSample, time) == 32, "time follows the four doubles");
#endif
