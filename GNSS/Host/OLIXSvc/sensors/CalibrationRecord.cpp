/*
 * Converts calibration records to and from their little-endian bytes, checks that the float groups
 * listed in kInterpreted are finite, and builds the identity record. It also edits a record in two
 * ways: interpolating the accelerometer model between two temperatures and turning a board
 * alignment quaternion.
 */
#include "Host/OLIXSvc/sensors/CalibrationRecord.h"

#include "Platform/LittleEndian.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Ones at positions 0, 2 and 5, zeros elsewhere; Identity copies it into all three model groups.
constexpr float kUnitModel[CalibrationRecord::kModelSize] = {1, 0, 1, 0, 0, 1, 0, 0, 0};

// First float and length of each interpreted group.
constexpr std::pair<size_t, size_t> kInterpreted[] = {
    {CalibrationRecord::kAccelModel, CalibrationRecord::kModelSize},
    {CalibrationRecord::kGyroModel, CalibrationRecord::kModelSize},
    {CalibrationRecord::kMagModel, CalibrationRecord::kModelSize},
    {CalibrationRecord::kGyroAlignment, CalibrationRecord::kQuaternionSize},
    {CalibrationRecord::kMagAlignment, CalibrationRecord::kQuaternionSize},
    {CalibrationRecord::kBoardAlignment, CalibrationRecord::kQuaternionSize},
    {CalibrationRecord::kTemperature, 2},
};

} // namespace

// Starts all zero, so only each quaternion's w is set to 1 and the temperature stays 0.
CalibrationRecord CalibrationRecord::Identity()
{
    CalibrationRecord record;
    for (size_t model : {kAccelModel, kGyroModel, kMagModel})
        std::memcpy(&record.f[model], kUnitModel, sizeof kUnitModel);
    for (size_t quaternion : {kGyroAlignment, kMagAlignment, kBoardAlignment})
        record.f[quaternion] = 1;
    return record;
}

bool CalibrationRecord::IsSound() const
{
    // Only floats in kInterpreted are checked, float 80 included through the temperature pair; any
    // other float may be a non-number without failing.
    for (auto [first, count] : kInterpreted)
        for (size_t i = first; i < first + count; ++i)
            if (!std::isfinite(f[i]))
                return false;
    return true;
}

void CalibrationRecord::ToBytes(uint8_t out[kBytes]) const
{
    for (size_t i = 0; i < kFloats; ++i) {
        uint32_t bits;
        // Copying the bits keeps the float exact; StoreLe then writes it little-endian at byte 4 *
        // i.
        std::memcpy(&bits, &f[i], 4);
        plat::StoreLe<uint32_t>(out + 4 * i, bits);
    }
}

bool CalibrationRecord::FromBytes(const uint8_t* bytes, size_t size, CalibrationRecord& out)
{
    // Bytes past the first 324 are ignored.
    if (size < kBytes)
        return false;
    for (size_t i = 0; i < kFloats; ++i) {
        const uint32_t bits = plat::LoadLe<uint32_t>(bytes + 4 * i);
        std::memcpy(&out.f[i], &bits, 4);
    }
    return true;
}

void CalibrationRecord::CopyFrom(const CalibrationRecord& from, size_t first, size_t count)
{
    // Clipped at float 80: first 79 with count 9 copies floats 79 and 80 only.
    for (size_t i = first; i < first + count && i < kFloats; ++i)
        f[i] = from.f[i];
}

void InterpolateAccelModel(const CalibrationRecord& lower, const CalibrationRecord& upper, float t,
                           CalibrationRecord& out)
{
    const float tLower = lower.f[CalibrationRecord::kTemperature];
    const float span = upper.f[CalibrationRecord::kTemperature] - tLower;
    // Two records of one temperature give no line; a division by their zero span would load
    // non-numbers into the sensor engine.
    const float part = span != 0 && std::isfinite(span) ? (t - tLower) / span : 0.0f;
    // Lower at 20, upper at 40, t = 25 gives part 0.25, so each float is 0.25 of upper plus 0.75
    // of lower; a t outside the two gives part below 0 or above 1 and extrapolates.
    for (size_t i = CalibrationRecord::kAccelModel; i < CalibrationRecord::kAccelModel + CalibrationRecord::kModelSize;
         ++i)
        out.f[i] = upper.f[i] * part + lower.f[i] * (1 - part);
}

void CorrectBoardAlignment(CalibrationRecord& record)
{
    float* q = &record.f[CalibrationRecord::kBoardAlignment];
    // A non-number z fails both comparisons, so the record is left as it was.
    if (!(q[3] < -0.4f || q[3] > 0.4f))
        return;
    const double s = 1 / std::sqrt(2.0);
    // The old components are copied first because each new one uses two of them; (0, 0, 0, 1)
    // becomes (-0.7071, 0, 0, 0.7071).
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    q[0] = static_cast<float>((w - z) * s);
    q[1] = static_cast<float>((x + y) * s);
    q[2] = static_cast<float>((y - x) * s);
    q[3] = static_cast<float>((z + w) * s);
}
