#pragma once
// Rotations from matched directions: the closed-form vector-pair solve and the conversion of a
// rotation matrix into a quaternion. Directions and matrices are 64-bit float cv::Mat objects.
#include "Sensor/Fusion/Quaternion.h"

#include <opencv2/core.hpp>

namespace motionfit {

// q such that Quaternion::Rotate(q, b_k) ≈ r_k for the unit directions b1, b2 and r1, r2 (3 × 1).
// Exact when the angle between b1 and b2 equals that between r1 and r2. Always returns 1.
int SolveVectorAlignment(Quaternion& q, cv::Mat b1, cv::Mat b2, cv::Mat r1, cv::Mat r2);

// The unit q whose rotation matrix is R (3 × 3). Returns 0 when R holds a non-number.
int QuaternionFromRotationMatrix(cv::Mat r, Quaternion& q);

cv::Mat Column(double x, double y, double z);

} // namespace motionfit
