#include "Devices/SensorMotionScenario.h"

#include <cmath>

namespace devices {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Right-handed turns by `angle` about the x, y and z axes.
Vector3 TurnX(double angle, const Vector3& v)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
}

Vector3 TurnY(double angle, const Vector3& v)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
}

Vector3 TurnZ(double angle, const Vector3& v)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

// The board's attitude turns its axes into the world by the heading (a turn about the vertical, east
// of north being clockwise), then the pitch about its x axis and the roll about its y axis; a world
// vector comes into the board by the same turns undone in reverse order.
Vector3 IntoBoard(const BoardPose& pose, const Vector3& world)
{
    return TurnY(-pose.roll, TurnX(-pose.pitch, TurnZ(pose.heading, world)));
}

int32_t Count(double value)
{
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

BoardPose SensorMotionScenario::PoseAt(double seconds) const
{
    return {heading + turnRate * seconds, pitch + pitchAmplitude * std::sin(kTwoPi * seconds / pitchPeriod), roll};
}

MotionTruth SensorMotionScenario::TruthAt(double seconds) const
{
    const BoardPose pose = PoseAt(seconds);
    const double pitchRate = pitchAmplitude * kTwoPi / pitchPeriod * std::cos(kTwoPi * seconds / pitchPeriod);
    MotionTruth truth;
    truth.accel = IntoBoard(pose, {0, 0, -1});
    truth.field = IntoBoard(pose, {0, fieldStrength * std::cos(dip), -fieldStrength * std::sin(dip)});
    // The heading's turn about the world's vertical (clockwise: about -z) and the pitch's about the
    // pitched x axis, seen in the board.
    const Vector3 turn = IntoBoard(pose, {0, 0, -turnRate});
    const Vector3 pitching = TurnY(-pose.roll, {pitchRate, 0, 0});
    truth.rate = {turn[0] + pitching[0], turn[1] + pitching[1], turn[2] + pitching[2]};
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

std::array<float, 9> CalibrationModelFor(const SensorErrors& e, double unit)
{
    // Counts per unit of the calibrated value.
    const double m11 = e.scale[0] * unit, m22 = e.scale[1] * unit, m33 = e.scale[2] * unit;
    const double m21 = e.coupling[0] * unit, m31 = e.coupling[1] * unit, m32 = e.coupling[2] * unit;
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
