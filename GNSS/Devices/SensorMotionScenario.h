#pragma once
// The motion the virtual sensor board goes through, and the board's own sensor errors, so that what
// the service makes of its readings can be compared with the truth.
//
// The board's pose is given in the east-north-up world: its heading (from north towards east), the
// pitch of its forward axis above the horizontal and its roll (right side down). Truth is expressed in
// the calibration library's axes of the board: x to its right, y forward, z out of its top; the board's
// own axes map onto them as the service expects (accelerometer x=a1 y=a0 z=-a2; magnetometer x=m1
// y=-m0 z=m2; gyroscope x=g1 y=g0 z=-g2). The heading turns at a steady rate while the board pitches
// back and forth about a middle pitch. The accelerometer reads the direction of gravity (length 1,
// pointing down, as the orientation and the acceleration event take it), the magnetometer the field in
// microtesla (pointing north and down at the dip angle), the gyroscope the body's rotation rate. A
// sensor with errors reads counts = scale·(M·truth) + bias + noise, M lower triangular with the scale
// on its diagonal and the cross-coupling below it; misalignment is carried by the cross-coupling.
#include <array>
#include <cstdint>
#include <random>

namespace devices {

using Vector3 = std::array<double, 3>;

struct SensorErrors {
    Vector3 scale{1, 1, 1};    // counts per unit of the true value
    Vector3 coupling{0, 0, 0}; // m21, m31, m32 (in counts per unit)
    Vector3 bias{0, 0, 0};     // counts
    double noise = 0;          // standard deviation, counts
};

// Radians, in the east-north-up world.
struct BoardPose {
    double heading; // of the forward axis, from north towards east
    double pitch;   // of the forward axis above the horizontal
    double roll;    // about the forward axis, right side down
};

struct MotionTruth {
    Vector3 accel;  // direction of gravity, length 1
    Vector3 field;  // magnetic field, microtesla
    Vector3 rate;   // rad/s
    double temperature; // degrees Celsius
};

struct SensorMotionScenario {
    double heading = 0.0;        // rad, at the start
    double turnRate = 0.2;       // rad/s of heading
    double pitch = 0.0;          // rad, the middle of the pitching
    double pitchAmplitude = 0.3; // rad
    double pitchPeriod = 20.0;   // s
    double roll = 0.0;           // rad
    double dip = 1.0;            // rad, the field's angle below the horizontal
    double fieldStrength = 48.0; // microtesla
    double startTemperature = 21.0;
    double temperatureRamp = 0.0; // degrees per second
    SensorErrors accel{{1000, 1010, 990}, {8, -5, 6}, {40, -25, 30}, 1.0};
    // About 8.2 counts per microtesla: the host takes 0.122 µT a count.
    SensorErrors mag{{8.0, 8.2, 8.45}, {0.09, 0.06, -0.08}, {-12, 9, 4}, 1.0};
    SensorErrors gyro{{2000, 2050, 1980}, {12, -8, 5}, {15, -10, 8}, 1.0};

    // Where the board is at `seconds` after the start of the motion.
    BoardPose PoseAt(double seconds) const;
    // What the board senses at `seconds` after the start of the motion.
    MotionTruth TruthAt(double seconds) const;
};

// The counts of one sample in the board's axes: accelerometer, magnetometer, gyroscope, temperature.
struct BoardReading {
    std::array<int32_t, 3> accel;
    std::array<int32_t, 3> mag;
    std::array<int32_t, 3> gyro;
    int32_t temperature; // tenths of a degree
};

// The reading of the truth by sensors with errors (library axes), before the board's axes.
Vector3 ReadWithErrors(const SensorErrors& errors, const Vector3& truth, std::mt19937* noise);
// The board's counts for `truth`; `noise` may be null for a reading without noise.
BoardReading ReadBoard(const SensorMotionScenario& scenario, const MotionTruth& truth, std::mt19937* noise);

// The nine-parameter calibration model (a11, b1, a22, a21, b2, a33, a31, a32, b3) that undoes `errors`
// and reads a true value of length `unit` as length 1.
std::array<float, 9> CalibrationModelFor(const SensorErrors& errors, double unit = 1.0);

} // namespace devices
