#pragma once
// The motion the virtual sensor board goes through, and the board's own sensor errors, so that what
// the service makes of its readings can be compared with the truth.
//
// Truth is expressed in the calibration library's axes; the board's axes map onto them as the service
// expects (accelerometer x=a1 y=a0 z=-a2; magnetometer x=m1 y=-m0 z=m2; gyroscope x=g1 y=g0 z=-g2).
// The attitude turns about the vertical at a steady rate while it pitches back and forth; the
// accelerometer reads the specific force (1 along the world's up when at rest), the magnetometer a
// unit field pointing north and down at the dip angle, the gyroscope the body's rotation rate. A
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

struct MotionTruth {
    Vector3 accel;  // specific force, g
    Vector3 field;  // unit magnetic field
    Vector3 rate;   // rad/s
    double temperature; // degrees Celsius
};

struct SensorMotionScenario {
    double yawRate = 0.2;        // rad/s about the vertical
    double pitchAmplitude = 0.3; // rad
    double pitchPeriod = 20.0;   // s
    double dip = 1.0;            // rad, the field's angle below the horizontal
    double startTemperature = 21.0;
    double temperatureRamp = 0.0; // degrees per second
    SensorErrors accel{{1000, 1010, 990}, {8, -5, 6}, {40, -25, 30}, 1.0};
    SensorErrors mag{{900, 950, 1020}, {10, 7, -9}, {-60, 45, 20}, 1.0};
    SensorErrors gyro{{2000, 2050, 1980}, {12, -8, 5}, {15, -10, 8}, 1.0};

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

// The nine-parameter calibration model (a11, b1, a22, a21, b2, a33, a31, a32, b3) that undoes `errors`.
std::array<float, 9> CalibrationModelFor(const SensorErrors& errors);

} // namespace devices
