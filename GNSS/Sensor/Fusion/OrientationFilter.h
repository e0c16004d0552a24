#pragma once
// The gradient-descent MARG filter (magnetic, angular rate and gravity sensors) with magnetic
// distortion and gyroscope bias drift compensation, in double precision. It works in its own frame:
// a library vector (x, y, z) enters as (y, x, −z).
#include "Sensor/Fusion/Quaternion.h"

namespace motionfit {

struct OrientationFilterState {
    double smoothing = 0.1;                        // weight of the new filter quaternion in the output
    double gain = static_cast<double>(0.08f);      // beta: step of the gradient correction
    double biasGain = static_cast<double>(0.001f); // zeta: rate at which the gyroscope bias is tracked
    Quaternion filter;                             // attitude
    Quaternion output;                             // smoothed attitude; seeded before first use
    double bias[3] = {0.0, 0.0, 0.0};              // tracked gyroscope bias
    double bx = 1.0;                               // horizontal component of the reference field
    double bz = 0.0;                               // vertical component of the reference field

    void Init() { *this = OrientationFilterState(); }
    // One step with gyroscope rates g, accelerometer a and magnetometer m (filter frame), dt in
    // seconds, then SmoothOutput.
    void UpdateMarg(double gx, double gy, double gz, double ax, double ay, double az, double mx, double my,
                    double mz, double dt);
    // output = smoothing·filter + (1 − smoothing)·output, normalised.
    void SmoothOutput();
};

// A quaternion from the library frame into the filter frame or back: the change is its own inverse.
inline Quaternion SwapFrame(const Quaternion& q) { return {q.w, q.y, q.x, -q.z}; }

} // namespace motionfit
