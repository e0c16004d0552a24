// Runs whose algorithms are not built yet report the failure code of a missing fit.
#include "Sensor/Fusion/SensorCalibrator.h"

namespace motionfit {

int CSensorCalibrator::CalibrateMagAccelAndAlign(const SensorSample*, const SensorSample*, int) { return 6; }

int CSensorCalibrator::FactoryCalibrateGyroAndAlign(const GyroTurn[3], const AccelTurn[3]) { return 3; }

int CSensorCalibrator::FactoryCalibrateAccToBoardAlign(const SensorSample*, const SensorSample*, const double[4]) {
    return 5;
}

int CSensorCalibrator::GetOrientationq(const SensorSample*, const SensorSample*, const SensorSample*, Quaternion&,
                                       double*) {
    return 0;
}

int CSensorCalibrator::GetOrientation(const SensorSample*, const SensorSample*, const SensorSample*, double*,
                                      double*, double*, double*) {
    return 0;
}

} // namespace motionfit
