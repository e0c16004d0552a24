#pragma once
// Conversions of module values into report fields. A value that does not fit its field (or is not
// a number) is clamped to the field's range, never converted with undefined behaviour.
#include "Host/OLIXSvc/wire/ByteWriter.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace zempfield {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kMsPerMetre = 3.3356409519815205e-6; // 1000 / speed of light
constexpr double kPerL1Wavelength = 5.2550354685707275;

// Truncates toward zero into the range of T; NaN gives 0.
template <class T>
T Clamped(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// Azimuth in whole degrees, -180 to 179: values of 180 or more are taken 360 down, then rounded.
inline int16_t AzimuthDegrees(float radians)
{
    double degrees = radians * kDegreesPerRadian;
    if (degrees >= 180.0)
        degrees -= 360.0;
    return Clamped<int16_t>(std::floor(degrees + 0.5));
}

// Eight bytes the module stored least significant first, sent as one value most significant first.
inline void PutStored64(CByteWriter& w, const uint8_t (&bytes)[8])
{
    for (int i = 7; i >= 0; --i)
        w.PutU8(bytes[i]);
}

// The UTC parameters in the order both UTC reports send them, from the 64-bit value on.
template <class Utc>
void PutUtcParameters(CByteWriter& w, const Utc& utc, uint32_t referenceTimeBits)
{
    PutStored64(w, utc.bytes0);
    w.PutU32(utc.value8);
    w.PutValue16(utc.leapSeconds);
    w.PutU32(referenceTimeBits);
    w.PutValue16(utc.referenceWeek);
    w.PutValue16(utc.leapChangeWeek);
    w.PutValue16(utc.leapChangeDay);
    w.PutValue16(utc.leapSecondsAfterChange);
}

} // namespace zempfield
