#pragma once
// Floating-point to integer conversion for record fields: truncates toward zero, clamps to the
// integer's range and gives 0 for NaN and the infinities, where a plain cast would be undefined.
#include <cmath>
#include <limits>

template <class Int>
Int SaturatingCast(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (value >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

inline constexpr double kDegreesPerRadian = 57.29577951308232;

// Radians as whole degrees, rounded half up.
template <class Int>
Int WholeDegrees(double radians)
{
    return SaturatingCast<Int>(radians * kDegreesPerRadian + 0.5);
}
