#pragma once
// Simulated sensor readings from known device models, for the tests and the benchmarks.
#include "Sensor/Fusion/Motionfit.h"
#include "Sensor/Fusion/Quaternion.h"

#include <array>
#include <random>
#include <vector>

namespace motionfit::sim {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 Rotate(const Quaternion& q, const Vec3& v);
Mat3 Multiply(const Mat3& a, const Mat3& b);
Vec3 Multiply(const Mat3& a, const Vec3& v);
Mat3 Transpose(const Mat3& a);
double Dot(const Vec3& a, const Vec3& b);
double Length(const Vec3& v);
Quaternion AxisAngle(const Vec3& axis, double angle);

// n unit vectors spread evenly over the sphere (a Fibonacci lattice).
std::vector<Vec3> SphereDirections(int n);
// n attitudes spread over the rotation group: each takes one lattice direction and a heading.
std::vector<Quaternion> SphereAttitudes(int n);

// A three-axis sensor: raw = gain·field + offset, gain holding scale, cross-coupling and
// misalignment. Noise is Gaussian per reading with the given standard deviation.
struct DeviceModel {
    Mat3 gain;
    Vec3 offset;

    Vec3 Raw(const Vec3& field) const;
    // The calibration model in stored order (a11, b1, a22, a21, b2, a33, a31, a32, b3) that maps raw
    // readings back onto the unit sphere: L = C⁻¹ with C·Cᵀ = gain·gainᵀ (Cholesky), b = −L·offset.
    std::array<double, 9> CalibrationModel() const;
};

class Noise {
public:
    Noise(double sigma, unsigned seed) : m_rng(seed), m_normal(0.0, sigma) {}
    Vec3 Add(const Vec3& v);

private:
    std::mt19937 m_rng;
    std::normal_distribution<double> m_normal;
};

SensorSample Sample(const Vec3& v, double weight = 1.0, int time = 0);
// Readings of the device for each field vector, with noise; weight = the reading variance.
std::vector<SensorSample> Readings(const DeviceModel& device, const std::vector<Vec3>& fields, Noise& noise,
                                   double weight);

// Three recorded full turns about the sensor's x, y and z axes, 10 ms apart: a still period, then
// one revolution with a smooth rate profile. Gravity lies across each turn's axis, so it sweeps the
// plane normal to it. The rates are scaled so that the trapezoid sum of the true rate is exactly
// 2π, the revolution the calibration assumes.
struct Turns {
    std::vector<SensorSample> gyro[3];
    std::vector<SensorSample> accel[3];
    int still = 50;
};

// accelDirection −1 turns the other way round in the accelerometer's record.
Turns SimulateTurns(const DeviceModel& gyro, double accelDirection = 1.0, int moving = 400);

} // namespace motionfit::sim
