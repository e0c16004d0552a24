#pragma once
// How far reported attitudes stray from a motion's poses: the first attitude checked must give the
// pose's heading and pitch in the east-north-up world, and every later one must stay as far off its
// own pose as the first was (a filter lags a turning board by a steady amount, but must not drift).
#include "PoseTruth.h"

#include <algorithm>
#include <optional>

namespace olixtest {

class AttitudeDrift {
public:
    void Add(const std::array<float, 3>& rotation, const devices::BoardPose& pose)
    {
        const Attitude reported = AttitudeOfRotation(rotation);
        const Attitude truth = AttitudeOf(pose);
        // The world's turn from the truth to the report, as the images of the world's axes.
        Attitude offset;
        for (int axis = 0; axis < 3; ++axis) {
            const devices::Vector3 worldAxis{double(axis == 0), double(axis == 1), double(axis == 2)};
            const devices::Vector3 inBoard = InBoard(truth, worldAxis);
            for (int i = 0; i < 3; ++i)
                offset[axis][i] = reported[0][i] * inBoard[0] + reported[1][i] * inBoard[1] + reported[2][i] * inBoard[2];
        }
        if (!m_first) {
            m_first = offset;
            const devices::BoardPose seen = PoseOf(reported);
            m_firstOffPose = std::max(AngleApart(seen.heading, pose.heading), AngleApart(seen.pitch, pose.pitch));
            return;
        }
        m_worst = std::max(m_worst, TurnBetween(*m_first, offset));
    }
    // The largest angle, in radians, by which a later attitude moved off its pose beyond the first.
    double Worst() const { return m_worst; }
    // The larger of the first attitude's heading and pitch errors, in radians.
    double FirstOffPose() const { return m_firstOffPose; }

private:
    std::optional<Attitude> m_first;
    double m_worst = 0;
    double m_firstOffPose = 0;
};

} // namespace olixtest
