/*
 * One step of a gradient-descent attitude filter. UpdateMarg compares the gravity and field that
 * the attitude in filter predicts with the measured ones, steps the quaternion by the
 * bias-corrected gyroscope rate minus a gradient correction, re-estimates the reference field from
 * the new attitude, and blends the result into output. filter, bias, bx and bz carry over between
 * calls, so each step builds on the previous ones.
 */
#include "Sensor/Fusion/OrientationFilter.h"

#include <cmath>

namespace motionfit {
namespace {

// Divides the four values by their length; a zero vector stays zero (a gradient is exactly zero
// when the measurements agree perfectly with the attitude, and 0/0 would poison the state).
void Normalise(double& a, double& b, double& c, double& d) {
    const double n = Norm4(a, b, c, d);
    if (n == 0.0) return;
    a /= n;
    b /= n;
    c /= n;
    d /= n;
}

void Normalise3(double& x, double& y, double& z) {
    // The fourth slot is 0, so Norm4 yields the length of the three values.
    double unused = 0.0;
    Normalise(x, y, z, unused);
}

} // namespace

void OrientationFilterState::UpdateMarg(double gx, double gy, double gz, double ax, double ay, double az, double mx,
                                        double my, double mz, double dt) {
    double q1 = filter.w, q2 = filter.x, q3 = filter.y, q4 = filter.z;
    const double halfQ1 = 0.5 * q1, halfQ2 = 0.5 * q2, halfQ3 = 0.5 * q3, halfQ4 = 0.5 * q4;
    const double twoQ1 = 2.0 * q1, twoQ2 = 2.0 * q2, twoQ3 = 2.0 * q3, twoQ4 = 2.0 * q4;
    // bx and bz come from the previous call (1 and 0 on a fresh state), so the field residual uses
    // the field estimated last step.
    const double twoBx = 2.0 * bx, twoBz = 2.0 * bz;
    const double twoBxQ1 = twoBx * q1, twoBxQ2 = twoBx * q2, twoBxQ3 = twoBx * q3, twoBxQ4 = twoBx * q4;
    const double twoBzQ1 = twoBz * q1, twoBzQ2 = twoBz * q2, twoBzQ3 = twoBz * q3, twoBzQ4 = twoBz * q4;
    const double q1q3 = q1 * q3, q2q4 = q2 * q4;
    // The field estimate below takes the magnetometer before normalisation, so bx and bz carry its magnitude.
    const double twoMx = 2.0 * mx, twoMy = 2.0 * my, twoMz = 2.0 * mz;

    Normalise3(ax, ay, az);
    Normalise3(mx, my, mz);

    // f1 to f3 are predicted unit gravity minus measured; for the identity attitude the prediction
    // is (0, 0, 1), so f = (−ax, −ay, 1 − az).
    const double f1 = twoQ2 * q4 - twoQ1 * q3 - ax;
    const double f2 = twoQ1 * q2 + twoQ3 * q4 - ay;
    const double f3 = 1.0 - twoQ2 * q2 - twoQ3 * q3 - az;
    // For the identity attitude the predicted field is (bx, 0, bz), so f4 = bx − mx, f5 = −my, f6
    // = bz − mz.
    const double f4 = twoBx * (0.5 - q3 * q3 - q4 * q4) + twoBz * (q2q4 - q1q3) - mx;
    const double f5 = twoBx * (q2 * q3 - q1 * q4) + twoBz * (q1 * q2 + q3 * q4) - my;
    const double f6 = twoBx * (q1q3 + q2q4) + twoBz * (0.5 - q2 * q2 - q3 * q3) - mz;

    // g is the gradient of the squared residual; normalising it makes gain alone set the
    // correction step, whatever the size of the error.
    double g1 = twoQ2 * f2 - twoQ3 * f1 - twoBzQ3 * f4 + (-twoBxQ4 + twoBzQ2) * f5 + twoBxQ3 * f6;
    double g2 = twoQ4 * f1 + twoQ1 * f2 - 2.0 * twoQ2 * f3 + twoBzQ4 * f4 + (twoBxQ3 + twoBzQ1) * f5 +
                (twoBxQ4 - 2.0 * twoBzQ2) * f6;
    double g3 = twoQ4 * f2 - 2.0 * twoQ3 * f3 - twoQ1 * f1 + (-2.0 * twoBxQ3 - twoBzQ1) * f4 +
                (twoBxQ2 + twoBzQ4) * f5 + (twoBxQ1 - 2.0 * twoBzQ3) * f6;
    double g4 = twoQ2 * f1 + twoQ3 * f2 + (-2.0 * twoBxQ4 + twoBzQ2) * f4 + (-twoBxQ1 + twoBzQ3) * f5 + twoBxQ2 * f6;
    Normalise(g1, g2, g3, g4);

    // Gyroscope error from the correction direction, integrated into the bias estimate.
    const double ex = twoQ1 * g2 - twoQ2 * g1 - twoQ3 * g4 + twoQ4 * g3;
    const double ey = twoQ1 * g3 + twoQ2 * g4 - twoQ3 * g1 - twoQ4 * g2;
    const double ez = twoQ1 * g4 - twoQ2 * g3 + twoQ3 * g2 - twoQ4 * g1;
    // With ex = 1 and dt = 0.01, bias[0] grows by 0.001 · 0.01 = 1e-5 per step.
    bias[0] += ex * biasGain * dt;
    bias[1] += ey * biasGain * dt;
    bias[2] += ez * biasGain * dt;
    const double wx = gx - bias[0], wy = gy - bias[1], wz = gz - bias[2];

    // s = ½ q ⊗ (0, w), the quaternion rate for body rates w.
    const double s1 = -halfQ2 * wx - halfQ3 * wy - halfQ4 * wz;
    const double s2 = halfQ1 * wx + halfQ3 * wz - halfQ4 * wy;
    const double s3 = halfQ1 * wy - halfQ2 * wz + halfQ4 * wx;
    const double s4 = halfQ1 * wz + halfQ2 * wy - halfQ3 * wx;
    // Euler step: with a unit gradient and gain 0.08 the correction moves each component by at
    // most 0.08·dt.
    q1 += (s1 - gain * g1) * dt;
    q2 += (s2 - gain * g2) * dt;
    q3 += (s3 - gain * g3) * dt;
    q4 += (s4 - gain * g4) * dt;
    // The Euler step does not keep unit length, so the attitude is renormalised before it is
    // stored.
    Normalise(q1, q2, q3, q4);
    filter.Set(q1, q2, q3, q4);

    // The earth's field as seen through the new attitude: its horizontal and vertical parts.
    const double hx = twoMx * (0.5 - q3 * q3 - q4 * q4) + twoMy * (q2 * q3 - q1 * q4) + twoMz * (q2 * q4 + q1 * q3);
    const double hy = twoMx * (q2 * q3 + q1 * q4) + twoMy * (0.5 - q2 * q2 - q4 * q4) + twoMz * (q3 * q4 - q1 * q2);
    const double hz = twoMx * (q2 * q4 - q1 * q3) + twoMy * (q3 * q4 + q1 * q2) + twoMz * (0.5 - q2 * q2 - q3 * q3);
    // The reference field is rebuilt with no y part: bx is the horizontal length and bz the
    // vertical part, both used by the next call.
    bx = std::sqrt(hx * hx + hy * hy);
    bz = hz;
    SmoothOutput();
}

void OrientationFilterState::SmoothOutput() {
    // With the default 0.1, output moves a tenth of the way toward filter on each call.
    const double w = smoothing;
    output.Set(w * filter.w + (1.0 - w) * output.w, w * filter.x + (1.0 - w) * output.x,
               w * filter.y + (1.0 - w) * output.y, w * filter.z + (1.0 - w) * output.z);
    // A blend of two unit quaternions is shorter than 1, so output is rescaled.
    const double n = Norm4(output.w, output.x, output.y, output.z);
    output.Set(output.w / n, output.x / n, output.y / n, output.z / n);
}

} // namespace motionfit
