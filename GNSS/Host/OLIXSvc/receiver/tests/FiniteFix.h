/*
 * Checks each fix record with one array template: the accuracy record's and the fix's single
 * doubles are gathered into local arrays, and the fix's own array members go straight to the same
 * template, so a record passes only when every listed value does.
 */
#pragma once
// Whether every floating-point field of a fix record is finite.
#include "Host/OLIXSvc/receiver/PositionFix.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace olixtest {

// N is taken from the array's declared type, so only true arrays bind here, never pointers.
template <class T, size_t N>
bool AllFinite(const T (&values)[N])
{
    // all_of stops at the first NaN or infinite value.
    return std::all_of(std::begin(values), std::end(values), [](T v) { return std::isfinite(v); });
}

inline bool AllFinite(const FixAccuracy& a)
{
    const double values[] = {a.residualRss, a.semiMajor, a.semiMinor, a.orientation, a.sigmaEast, a.sigmaNorth,
        a.sigmaUp, a.eastNorthCovariance, a.varianceFactor};
    return AllFinite(values);
}

inline bool AllFinite(const PositionFix& f)
{
    const double values[] = {f.latitude, f.longitude, f.ellipsoidHeight, f.seaLevelHeight, f.receivedLatitude,
        f.receivedLongitude, f.receivedEllipsoidHeight, f.receivedSeaLevelHeight, f.epochTime, f.heading, f.speed3d,
        f.horizontalSpeed, f.verticalSpeed, f.timeOfWeek, f.clockBias, f.carriedValue, f.clockDrift, f.correctionAge};
    // Each array member is checked with its own element type, and both accuracy records use the
    // FixAccuracy overload above.
    return AllFinite(values) && AllFinite(f.ecefPosition) && AllFinite(f.velocity) && AllFinite(f.ecefVelocity) &&
           AllFinite(f.positionCovariance) && AllFinite(f.dilutions) && AllFinite(f.satelliteValues) &&
           AllFinite(f.accuracy) && AllFinite(f.receivedAccuracy);
}

} // namespace olixtest
