// Any bytes as a calibration file: a record is read only from a whole 324 bytes, and records accepted
// as sound go through the interpolation and the board alignment and back to bytes unchanged.
#include "Host/OLIXSvc/sensors/CalibrationRecord.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CalibrationRecord first;
    if (!CalibrationRecord::FromBytes(data, size, first)) {
        if (size >= CalibrationRecord::kBytes)
            __builtin_trap();
        return 0;
    }
    // A second record from what follows, as the other neighbour of an interpolation.
    CalibrationRecord second = first;
    CalibrationRecord::FromBytes(data + CalibrationRecord::kBytes, size - CalibrationRecord::kBytes, second);
    if (!first.IsSound() || !second.IsSound())
        return 0;

    CalibrationRecord composed = first;
    const float t = std::isfinite(first.f[0]) ? first.f[0] : 0.0f;
    InterpolateAccelModel(first, second, t, composed);
    CorrectBoardAlignment(composed);
    uint8_t bytes[CalibrationRecord::kBytes];
    composed.ToBytes(bytes);
    CalibrationRecord back;
    if (!CalibrationRecord::FromBytes(bytes, sizeof bytes, back))
        __builtin_trap();
    for (size_t i = 0; i < CalibrationRecord::kFloats; ++i)
        if (!std::isnan(composed.f[i]) && back.f[i] != composed.f[i])
            __builtin_trap();
    return 0;
}
