/*
 * Implements the fix record's source and type predicates, the derivation of speeds, heading and
 * epoch time, and the scrubbing of non-finite numbers. The ReplaceIfNotFinite overloads handle a
 * scalar, a fixed array and a FixAccuracy; each reports whether it changed anything. This lets
 * ReplaceNonFiniteValues tell position faults, which invalidate the fix, apart from other faults.
 * NormalizeAngle wraps heading angles into the range 0 to 2 pi.
 */
#include "Host/OLIXSvc/receiver/PositionFix.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kHeadingMinimumSpeed = 0.001; // m/s; slower fixes keep heading 0

bool IsOvaraType(uint32_t fixType) { return fixType == eFixOvaraFloat || fixType == eFixOvaraFixed; }

// Puts a non-finite value back to `reset`; true when it did.
template <class T>
bool ReplaceIfNotFinite(T& value, T reset)
{
    if (std::isfinite(value))
        return false;
    value = reset;
    return true;
}

// Every element is visited, because |= does not short-circuit; a replacement in any one element
// makes the result true.
template <class T, size_t N>
bool ReplaceIfNotFinite(T (&values)[N], T reset)
{
    bool replaced = false;
    for (T& value : values)
        replaced |= ReplaceIfNotFinite(value, reset);
    return replaced;
}

bool ReplaceIfNotFinite(FixAccuracy& accuracy)
{
    // The reset values come from a default-constructed FixAccuracy, so they follow that type's
    // member initialisers.
    const FixAccuracy reset;
    bool replaced = ReplaceIfNotFinite(accuracy.residualRss, reset.residualRss);
    replaced |= ReplaceIfNotFinite(accuracy.semiMajor, reset.semiMajor);
    replaced |= ReplaceIfNotFinite(accuracy.semiMinor, reset.semiMinor);
    replaced |= ReplaceIfNotFinite(accuracy.orientation, reset.orientation);
    replaced |= ReplaceIfNotFinite(accuracy.sigmaEast, reset.sigmaEast);
    replaced |= ReplaceIfNotFinite(accuracy.sigmaNorth, reset.sigmaNorth);
    replaced |= ReplaceIfNotFinite(accuracy.sigmaUp, reset.sigmaUp);
    replaced |= ReplaceIfNotFinite(accuracy.eastNorthCovariance, reset.eastNorthCovariance);
    replaced |= ReplaceIfNotFinite(accuracy.varianceFactor, reset.varianceFactor);
    return replaced;
}

} // namespace

void PositionFix::Reset()
{
    // Reassigning from a default PositionFix would zero carriedValueE too, so it is saved and put
    // back.
    const uint32_t keptValueE = carriedValueE;
    *this = PositionFix{};
    carriedValueE = keptValueE;
}

bool PositionFix::IsAutonomousOlixFix() const
{
    return source == eFixSourceOlix && (fixType == eFixOlixAutonomous || fixType == eFixOlixAutonomousT1);
}

bool PositionFix::IsDifferentialOlixFix() const
{
    return source == eFixSourceOlix && (fixType == eFixOlixStation || fixType == eFixOlixSbas ||
                                           fixType == eFixOlixStationT1 || fixType == eFixOlixSbasT1);
}

bool PositionFix::IsUsableOvaraFix() const
{
    return source == eFixSourceOvara && IsOvaraType(fixType) && quality != kNoQuality && quality != kPreciseQuality;
}

bool PositionFix::IsPreciseOvaraFix() const
{
    return source == eFixSourceOvara && IsOvaraType(fixType) && quality == kPreciseQuality && precise != 0;
}

bool PositionFix::ComputeVelocityAndEllipse()
{
    // An invalid fix keeps its derived values unchanged, and the caller sees false.
    if (valid == 0)
        return false;
    const float east = velocity[0];
    const float north = velocity[1];
    verticalSpeed = std::fabs(velocity[2]);
    // Single precision, as the module's values; a velocity whose square leaves the float range
    // (above 1.8e19 m/s) is taken in double precision instead, so its speeds stay finite.
    const float horizontalSquared = east * east + north * north;
    // For example, east 3 and north 4 give a horizontal speed of 5; squares past the float range
    // take the hypot path.
    horizontalSpeed = std::isfinite(horizontalSquared) ? std::sqrt(static_cast<double>(horizontalSquared))
                                                       : std::hypot(double{east}, double{north});
    speed3d = std::sqrt(verticalSpeed * verticalSpeed + horizontalSpeed * horizontalSpeed);
    // atan2(east, north) measures clockwise from north: due east (1, 0) gives pi/2, and due west
    // gives -pi/2, which normalises to 3pi/2.
    heading = horizontalSpeed > kHeadingMinimumSpeed ? NormalizeAngle(std::atan2(double{east}, double{north})) : 0.0;
    ComputeErrorEllipse(accuracy);
    accuracy.computed = 1;
    // The epoch time records the time of week at which these derived values were computed.
    epochTime = timeOfWeek;
    return true;
}

bool PositionFix::ReplaceNonFiniteValues()
{
    bool position = ReplaceIfNotFinite(latitude, 0.0);
    position |= ReplaceIfNotFinite(longitude, 0.0);
    position |= ReplaceIfNotFinite(ellipsoidHeight, 0.0);
    position |= ReplaceIfNotFinite(seaLevelHeight, 0.0);
    position |= ReplaceIfNotFinite(ecefPosition, 0.0);
    position |= ReplaceIfNotFinite(positionCovariance, 0.0f);
    position |= ReplaceIfNotFinite(timeOfWeek, 0.0);
    position |= ReplaceIfNotFinite(accuracy);
    // Only faults in the position, ECEF position, covariance, time of week or accuracy clear
    // validity; faults in the fields below are replaced but leave valid as it was.
    if (position)
        valid = 0;
    bool other = ReplaceIfNotFinite(receivedLatitude, 0.0);
    other |= ReplaceIfNotFinite(receivedLongitude, 0.0);
    other |= ReplaceIfNotFinite(receivedEllipsoidHeight, 0.0);
    other |= ReplaceIfNotFinite(receivedSeaLevelHeight, 0.0);
    other |= ReplaceIfNotFinite(receivedAccuracy);
    other |= ReplaceIfNotFinite(epochTime, 0.0);
    other |= ReplaceIfNotFinite(heading, 0.0);
    other |= ReplaceIfNotFinite(speed3d, 0.0);
    other |= ReplaceIfNotFinite(horizontalSpeed, 0.0);
    other |= ReplaceIfNotFinite(verticalSpeed, 0.0);
    other |= ReplaceIfNotFinite(velocity, 0.0f);
    other |= ReplaceIfNotFinite(ecefVelocity, 0.0f);
    other |= ReplaceIfNotFinite(clockBias, 0.0);
    other |= ReplaceIfNotFinite(clockDrift, 0.0f);
    // carriedValue resets to 1.0, its default, not 0.
    other |= ReplaceIfNotFinite(carriedValue, 1.0);
    other |= ReplaceIfNotFinite(correctionAge, 0.0f);
    other |= ReplaceIfNotFinite(dilutions, 0.0f);
    other |= ReplaceIfNotFinite(satelliteValues, 0.0);
    return position || other;
}

double NormalizeAngle(double angle)
{
    if (!std::isfinite(angle))
        return 0.0;
    // fmod keeps the sign of its input, so -pi/2 stays -pi/2 until 2 pi is added, giving 3pi/2.
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0)
        angle += kTwoPi;
    // Adding 2 pi to a tiny negative angle can round to exactly 2 pi; this brings that case back
    // to 0.
    if (angle >= kTwoPi)
        angle -= kTwoPi;
    return angle;
}
