#pragma once
// The calibration of one three-axis sensor: a lower-triangular model calibrated = L·raw + b, an
// alignment quaternion into the reference axes and the 3 × 4 matrix that applies both at once.
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Sensor/Fusion/Matrix.h"
#include "Sensor/Fusion/Motionfit.h"
#include "Sensor/Fusion/Quaternion.h"

namespace motionfit {

// Model parameters in their stored order.
enum ModelIndex { kA11, kB1, kA22, kA21, kB2, kA33, kA31, kA32, kB3, kModelSize };

// One recorded full turn of the gyroscope, of which the first staticCount samples are at rest.
struct GyroTurn {
    const SensorSample* samples;
    int count;
    int staticCount;
};

// The accelerometer's record of the same turn.
struct AccelTurn {
    const SensorSample* samples;
    int count;
};

class CSensorCalibration {
public:
    CSensorCalibration();

    // out = L·in + b with weight and time copied; 0 without writing while no model is valid.
    int Apply(const SensorSample* in, SensorSample* out) const;
    // out = aligned matrix · (in, 1) with weight and time copied; 0 without writing while no model is valid.
    int ApplyAligned(const SensorSample* in, SensorSample* out) const;
    void SetParameters(const double p[kModelSize]);
    void SetAlignment(double w, double x, double y, double z);
    // aligned matrix = R(q)·[L | b] with L and b from p; q is used as stored.
    void BuildAlignedMatrix(const double p[kModelSize], const Quaternion& q);

    // Fits the model to samples of a constant field seen in many orientations (calibrated length 1).
    CalibrationResultCode Fit(const SensorSample* samples, int count);
    // Fits a gyroscope model from three full turns; kGyroScaleFailed when they do not determine a scale.
    CalibrationResultCode FitGyro(const GyroTurn turns[3]);

    bool alignmentSet = false;
    Quaternion alignment;
    Vector model{kModelSize};
    Matrix aligned{3, 4};
    Vector uncertainty{kModelSize};
    bool modelValid = false;
    double residualRms = 0.0;
};

} // namespace motionfit
