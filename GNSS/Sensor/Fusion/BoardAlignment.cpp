// Alignment of the accelerometer to the board from two static samples in prescribed orientations.
#include "Sensor/Fusion/CalibrationResultCode.h"
#include "Sensor/Fusion/SensorCalibrator.h"
#include "Sensor/Fusion/VectorAlignment.h"

#include <cmath>

namespace motionfit {
namespace {

// The calibrated direction of a sample, or false when it has no usable length.
bool CalibratedDirection(const CSensorCalibration& calibration, const SensorSample* sample, cv::Mat& direction) {
    SensorSample c;
    calibration.Apply(sample, &c);
    const double length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    direction = Column(c.x / length, c.y / length, c.z / length);
    return true;
}

} // namespace

CalibrationRunResult CSensorCalibrator::FactoryCalibrateAccToBoardAlign(const SensorSample* first,
                                                                        const SensorSample* second, const double q[4]) {
    if (!m_accel.modelValid) return kNoAccelModel;
    cv::Mat a1, a2;
    if (!CalibratedDirection(m_accel, first, a1) || !CalibratedDirection(m_accel, second, a2)) return kNoAccelModel;
    Quaternion measured;
    SolveVectorAlignment(measured, Column(0, 0, -1), Column(-1, 0, 0), a1, a2);
    Quaternion extra;
    extra.Assign(q);
    Quaternion::Multiply(extra, measured, m_alignment1);
    return kRunSucceeded;
}

} // namespace motionfit
