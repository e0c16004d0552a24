#include "Devices/SensorMotionScenario.h"

#include <cmath>

namespace devices {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The transpose: world vectors into the body.
Vector3 RotateBack(double yaw, double pitch, const Vector3& v)
{
    const double cp = std::cos(pitch), sp = std::sin(pitch), cy = std::cos(yaw), sy = std::sin(yaw);
    const Vector3 y{cy * v[0] + sy * v[1], -sy * v[0] + cy * v[1], v[2]};
    return {cp * y[0] - sp * y[2], y[1], sp * y[0] + cp * y[2]};
}

int32_t Count(double value)
{
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

MotionTruth SensorMotionScenario::TruthAt(double seconds) const
{
    const double yaw = yawRate * seconds;
    const double phase = kTwoPi * seconds / pitchPeriod;
    const double pitch = pitchAmplitude * std::sin(phase);
    const double pitchRate = pitchAmplitude * kTwoPi / pitchPeriod * std::cos(phase);
    MotionTruth truth;
    truth.accel = RotateBack(yaw, pitch, {0, 0, 1});
    truth.field = RotateBack(yaw, pitch, {std::cos(dip), 0, -std::sin(dip)});
    // The yaw rate about the world's vertical seen in the body, plus the pitch rate about body y.
    const Vector3 yawInBody = RotateBack(0, pitch, {0, 0, yawRate});
    truth.rate = {yawInBody[0], yawInBody[1] + pitchRate, yawInBody[2]};
    truth.temperature = startTemperature + temperatureRamp * seconds;
    return truth;
}

Vector3 ReadWithErrors(const SensorErrors& e, const Vector3& v, std::mt19937* noise)
{
    std::normal_distribution<double> gauss(0.0, e.noise);
    auto n = [&] { return noise && e.noise > 0 ? gauss(*noise) : 0.0; };
    return {e.scale[0] * v[0] + e.bias[0] + n(),
            e.coupling[0] * v[0] + e.scale[1] * v[1] + e.bias[1] + n(),
            e.coupling[1] * v[0] + e.coupling[2] * v[1] + e.scale[2] * v[2] + e.bias[2] + n()};
}

BoardReading ReadBoard(const SensorMotionScenario& scenario, const MotionTruth& truth, std::mt19937* noise)
{
    const Vector3 a = ReadWithErrors(scenario.accel, truth.accel, noise);
    const Vector3 m = ReadWithErrors(scenario.mag, truth.field, noise);
    const Vector3 g = ReadWithErrors(scenario.gyro, truth.rate, noise);
    BoardReading reading;
    reading.accel = {Count(a[1]), Count(a[0]), Count(-a[2])};
    reading.mag = {Count(-m[1]), Count(m[0]), Count(m[2])};
    reading.gyro = {Count(g[1]), Count(g[0]), Count(-g[2])};
    reading.temperature = Count(truth.temperature * 10);
    return reading;
}

std::array<float, 9> CalibrationModelFor(const SensorErrors& e)
{
    const double m11 = e.scale[0], m22 = e.scale[1], m33 = e.scale[2];
    const double m21 = e.coupling[0], m31 = e.coupling[1], m32 = e.coupling[2];
    const double l11 = 1 / m11, l22 = 1 / m22, l33 = 1 / m33;
    const double l21 = -m21 * l11 / m22;
    const double l32 = -m32 * l22 / m33;
    const double l31 = -(m31 * l11 + m32 * l21) / m33;
    const double b1 = -l11 * e.bias[0];
    const double b2 = -(l21 * e.bias[0] + l22 * e.bias[1]);
    const double b3 = -(l31 * e.bias[0] + l32 * e.bias[1] + l33 * e.bias[2]);
    return {float(l11), float(b1), float(l22), float(l21), float(b2), float(l33), float(l31), float(l32), float(b3)};
}

} // namespace devices
