#pragma once
// The 324-byte sensor calibration record: 81 little-endian single-precision floats. One layout serves
// the factory record, the calibration files and the composed record the sensor engine loads.
#include <array>
#include <cstddef>
#include <cstdint>

struct CalibrationRecord {
    static constexpr size_t kFloats = 81;
    static constexpr size_t kBytes = kFloats * 4;

    // First float of each group.
    static constexpr size_t kAccelModel = 1;       // nine model parameters
    static constexpr size_t kGyroModel = 19;       // nine model parameters
    static constexpr size_t kMagModel = 37;        // nine model parameters
    static constexpr size_t kGyroAlignment = 55;   // quaternion w, x, y, z
    static constexpr size_t kMagAlignment = 63;    // quaternion w, x, y, z
    static constexpr size_t kBoardAlignment = 71;  // quaternion w, x, y, z
    static constexpr size_t kReferenceDip = 71;    // radians, in the temperature calibration files
    static constexpr size_t kTemperature = 79;     // degrees Celsius the record was made at
    static constexpr size_t kAccelSource = 80;     // composed: 1 interpolated, 2 taken from one record
    static constexpr size_t kModelSize = 9;
    static constexpr size_t kQuaternionSize = 4;

    std::array<float, kFloats> f{};

    // All zero but unit models and identity quaternions: what stands in for a missing factory record.
    static CalibrationRecord Identity();

    // Whether every float the system interprets is a finite number.
    bool IsSound() const;

    void ToBytes(uint8_t out[kBytes]) const;
    // The record in the first kBytes of `bytes`; false (out untouched) when there are fewer.
    static bool FromBytes(const uint8_t* bytes, size_t size, CalibrationRecord& out);

    // Copies `count` floats from `first` of `from`.
    void CopyFrom(const CalibrationRecord& from, size_t first, size_t count);
};
static_assert(sizeof(CalibrationRecord) == CalibrationRecord::kBytes);

// The accelerometer model (floats 1-9) at temperature `t` on the straight line through `lower` and
// `upper` (by their float 79); the lower record's model when both were made at the same temperature.
void InterpolateAccelModel(const CalibrationRecord& lower, const CalibrationRecord& upper, float t,
                           CalibrationRecord& out);

// A board alignment quaternion whose z is beyond +-0.4 is turned by +90 degrees about z (multiplied on
// the right), so that the boards mounted the other way round share one frame.
void CorrectBoardAlignment(CalibrationRecord& record);
