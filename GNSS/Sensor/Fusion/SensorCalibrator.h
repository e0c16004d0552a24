#pragma once
// The library's one state object: the three sensor calibrations, the alignments, the orientation
// filter and the outcome of the last calibration run. Created on first use, destroyed by Release.
// Not thread-safe: callers serialise every call.
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Sensor/Fusion/OrientationFilter.h"
#include "Sensor/Fusion/SensorCalibration.h"

#include <cstdint>

namespace motionfit {

class CSensorCalibrator {
public:
    static CSensorCalibrator& GetInstance();
    static void Release();

    CalibrationRunResult CalibrateAccel(const SensorSample* samples, int count);
    CalibrationRunResult CalibrateMag(const SensorSample* samples, int count);
    CalibrationRunResult CalibrateMagAccelAndAlign(const SensorSample* mag, const SensorSample* accel, int count);
    CalibrationRunResult FactoryCalibrateGyroAndAlign(const GyroTurn gyro[3], const AccelTurn accel[3]);
    CalibrationRunResult FactoryCalibrateAccToBoardAlign(const SensorSample* first, const SensorSample* second,
                                                         const double q[4]);

    int GetOrientationq(const SensorSample* mag, const SensorSample* accel, const SensorSample* gyro,
                        Quaternion& q, double* dip);
    int GetOrientation(const SensorSample* mag, const SensorSample* accel, const SensorSample* gyro,
                       double* angle1, double* angle2, double* angle3, double* dip);

    int GetCalibratedAccel(const SensorSample* in, SensorSample* out) const;
    int GetCalibratedAndAlignedMag(const SensorSample* in, SensorSample* out) const;
    int GetCalibratedAndAlignedGyro(const SensorSample* in, SensorSample* out) const;
    // Rotates a calibrated magnetometer vector into the accelerometer's axes; weight and time of out
    // are left alone. 0 without writing while no magnetometer alignment is set.
    int AlignMag(const SensorSample* calibrated, SensorSample* out) const;

    int GetCalibrationData(double qMag[4], double qGyro[4], double q1[4], double mag[9], double accel[9],
                           double gyro[9], double* scalar) const;
    void SetCalibrationData(const double qMag[4], const double qGyro[4], const double mag[9],
                            const double accel[9], const double gyro[9], const double* scalar);
    void SetAlignmentQuaternions(const double q1[4], const double q2[4]);
    int GetCalibrationCov(double magAlignVar[4], double reserved[4], double magVar[9], double accelVar[9],
                          double gyroVar[9], double* scalar) const;
    CalibrationResultCode GetLastSensorCalibrationResult() const { return m_lastResult; }

private:
    CSensorCalibrator() = default;
    CalibrationRunResult RunFit(CSensorCalibration& calibration, const SensorSample* samples, int count,
                                CalibrationRunResult failure);
    CalibrationResultCode FitMagAccelAlignment(const SensorSample* mag, const SensorSample* accel, int count);
    CalibrationResultCode FitGyroAlignment(const GyroTurn gyro[3], const AccelTurn accel[3]);
    // The attitude from the unit directions of gravity and of the aligned field's horizontal part
    // alone. Always returns 1.
    static int ComputeStaticOrientation(const double down[3], const double across[3], Quaternion& q);

    std::int32_t m_lastGyroTime = 0;
    bool m_reinitialise = true;  // the next moving step seeds the filter from the static attitude
    OrientationFilterState m_filter;
    CSensorCalibration m_accel;
    CSensorCalibration m_mag;
    CSensorCalibration m_gyro;
    Vector m_magAlignVariances{4};
    Vector m_reserved{4};  // never written; read back as zeros
    Quaternion m_alignment1;
    Quaternion m_outputAlignment;
    double m_dip = 0.0;  // magnetic dip angle in radians, fitted or loaded
    bool m_valid = false;
    double m_alignmentRms = 0.0;
    CalibrationResultCode m_lastResult = kNoCalibrationRun;
};

} // namespace motionfit
