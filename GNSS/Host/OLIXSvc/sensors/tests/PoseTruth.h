#pragma once
// What a board in a known pose must report, worked out from the pose alone (heading, pitch and roll in
// the east-north-up world) rather than from the virtual board's own sensor truth. The board's axes
// are x to its right, y forward and z out of its top; an attitude is the rotation that takes them into
// the world.
#include "Devices/SensorMotionScenario.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace olixtest {

// Columns: the board's right, forward and up axes in east, north, up.
using Attitude = std::array<devices::Vector3, 3>;

inline Attitude AttitudeOf(const devices::BoardPose& p)
{
    const double ch = std::cos(p.heading), sh = std::sin(p.heading);
    const double cp = std::cos(p.pitch), sp = std::sin(p.pitch);
    const double cr = std::cos(p.roll), sr = std::sin(p.roll);
    return {{{ch * cr + sh * sp * sr, -sh * cr + ch * sp * sr, -cp * sr},
             {sh * cp, ch * cp, sp},
             {ch * sr - sh * sp * cr, -sh * sr - ch * sp * cr, cp * cr}}};
}

// The attitude of a rotation vector: x, y, z of a unit quaternion whose w is the non-negative rest.
inline Attitude AttitudeOfRotation(const std::array<float, 3>& r)
{
    const double x = r[0], y = r[1], z = r[2];
    const double w = std::sqrt(std::max(0.0, 1.0 - x * x - y * y - z * z));
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
             {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
             {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}}};
}

inline double Dot(const devices::Vector3& a, const devices::Vector3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A world vector in the board's axes.
inline devices::Vector3 InBoard(const Attitude& a, const devices::Vector3& world)
{
    return {Dot(a[0], world), Dot(a[1], world), Dot(a[2], world)};
}

inline devices::BoardPose PoseOf(const Attitude& a)
{
    return {std::atan2(a[1][0], a[1][1]), std::asin(std::clamp(a[1][2], -1.0, 1.0)), std::atan2(-a[0][2], a[2][2])};
}

// The difference of two angles, in (-pi, pi].
inline double AngleApart(double a, double b)
{
    return std::abs(std::remainder(a - b, 2 * 3.141592653589793));
}

// The angle of the turn from one attitude to the other.
inline double TurnBetween(const Attitude& a, const Attitude& b)
{
    const double trace = Dot(a[0], b[0]) + Dot(a[1], b[1]) + Dot(a[2], b[2]);
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0));
}

// The board's rotation rate (rad/s, its axes) at `seconds`, from the change of its attitude.
template <typename PoseAt>
devices::Vector3 RateOf(const PoseAt& poseAt, double seconds)
{
    constexpr double kStep = 1e-4;
    const Attitude now = AttitudeOf(poseAt(seconds));
    const Attitude before = AttitudeOf(poseAt(seconds - kStep)), after = AttitudeOf(poseAt(seconds + kStep));
    // The change of each board axis, seen in the board: ω × axis.
    const auto change = [&](int axis, int along) {
        devices::Vector3 d;
        for (int i = 0; i < 3; ++i)
            d[i] = (after[axis][i] - before[axis][i]) / (2 * kStep);
        return Dot(now[along], d);
    };
    return {change(1, 2), change(2, 0), change(0, 1)};
}

} // namespace olixtest
