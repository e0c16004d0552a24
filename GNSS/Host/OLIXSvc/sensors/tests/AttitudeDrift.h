#pragma once
// How far reported attitudes stray from a motion's truth: a rotation vector (x, y, z of a unit
// quaternion whose w is the non-negative rest) turns the true body-frame accelerometer reading and
// field of its instant into the world. The first attitude checked must put the reading on the world's
// -z, where Motionfit's world has a still accelerometer's gravity reading, and the field's horizontal
// part on its +y; every later one must leave both where the first put them.
#include "Devices/SensorMotionScenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace olixtest {

class AttitudeDrift {
public:
    void Add(const std::array<float, 3>& rotation, const devices::MotionTruth& truth)
    {
        const devices::Vector3 reading = IntoWorld(rotation, truth.accel);
        const devices::Vector3 north = IntoWorld(rotation, truth.field);
        if (!m_first) {
            m_first = {reading, north};
            m_firstOffWorld = std::max(Angle(reading, {0, 0, -1}), Angle({north[0], north[1], 0}, {0, 1, 0}));
            return;
        }
        m_worst = std::max({m_worst, Angle(m_first->first, reading), Angle(m_first->second, north)});
    }
    // The largest angle, in radians, by which gravity or the field moved in the world.
    double Worst() const { return m_worst; }
    // The angle, in radians, by which the first attitude checked put the accelerometer reading or the
    // field's horizontal part off its world axis.
    double FirstOffWorld() const { return m_firstOffWorld; }

private:
    static devices::Vector3 IntoWorld(const std::array<float, 3>& r, const devices::Vector3& v)
    {
        const double x = r[0], y = r[1], z = r[2];
        const double w = std::sqrt(std::max(0.0, 1.0 - x * x - y * y - z * z));
        // v + w t + u × t with t = 2 u × v, u = (x, y, z)
        const devices::Vector3 t{2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0])};
        return {v[0] + w * t[0] + y * t[2] - z * t[1], v[1] + w * t[1] + z * t[0] - x * t[2],
                v[2] + w * t[2] + x * t[1] - y * t[0]};
    }
    static double Angle(const devices::Vector3& a, const devices::Vector3& b)
    {
        const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double lengths = std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) * (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
        return std::acos(std::clamp(dot / lengths, -1.0, 1.0));
    }

    std::optional<std::pair<devices::Vector3, devices::Vector3>> m_first;
    double m_worst = 0;
    double m_firstOffWorld = 0;
};

} // namespace olixtest
