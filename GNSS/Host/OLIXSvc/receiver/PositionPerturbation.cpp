/*
 * Each accepted fix moves the east, north and up offsets by one Gauss-Markov step sized by the
 * time since the previous accepted fix. The fix is then shifted by those offsets, and its sigmas
 * and error ellipse are rescaled so the variances reach the target. The constructor's starting
 * offsets and every later step draw from one linear congruential sequence.
 */
#include "Host/OLIXSvc/receiver/PositionPerturbation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kEarthRadius = 6378137.0;
constexpr double kInverseEarthRadius = 1.567855942887398e-7;
constexpr double kLatitudeLimit = 1.569; // rad; closer to a pole the longitude step uses this
constexpr double kMinimumVariance = 1e-6;
constexpr double kHorizontalFigure = 1.04; // horizontal error figure per root-sum of the sigmas
constexpr double kSecondsPerWeek = 604800.0;

// A stored single-precision value, within the range of a float.
double Narrow(double value)
{
    constexpr double limit = std::numeric_limits<float>::max();
    // Clamping first keeps the conversion to float finite; the result is the float value widened
    // back to double.
    return static_cast<float>(std::clamp(value, -limit, limit));
}

} // namespace

CPositionPerturbation::CPositionPerturbation(uint32_t seed)
    : m_random(seed)
    , m_eastOffset(0.5 * m_horizontalSigma * GaussianDraw())
    , m_northOffset(0.5 * m_horizontalSigma * GaussianDraw())
    , m_upOffset(m_verticalSigma * GaussianDraw())
{
}

uint32_t CPositionPerturbation::NextRandom()
{
    // The unsigned state wraps modulo 2^32; only bits 16 to 30 of the new state are returned.
    m_random = m_random * 214013u + 2531011u;
    return (m_random >> 16) & 0x7FFF;
}

double CPositionPerturbation::GaussianDraw()
{
    double sum = 0.0;
    for (int i = 0; i < 12; ++i)
        sum += NextRandom() * 3.051850947599719e-5;
    return sum - 6.0;
}

bool CPositionPerturbation::Apply(PositionFix& fix)
{
    FixAccuracy& accuracy = fix.accuracy;
    // A rejected fix leaves m_lastTime alone, so the next dt spans it.
    if (!m_enabled || fix.valid != 1 || accuracy.computed == 0)
        return false;
    // The floor keeps the divisions by the variances finite when a sigma is zero.
    const double vE = std::max(accuracy.sigmaEast * accuracy.sigmaEast, kMinimumVariance);
    const double vN = std::max(accuracy.sigmaNorth * accuracy.sigmaNorth, kMinimumVariance);
    const double vU = std::max(accuracy.sigmaUp * accuracy.sigmaUp, kMinimumVariance);

    // A step back in time (the module corrected its clock) counts as no time passed.
    const double t = fix.gpsWeek * kSecondsPerWeek + fix.timeOfWeek;
    // The first accepted fix, with m_lastTime still -1, gets dt 0: rho is 1, q is 0 and the
    // starting offsets pass unchanged.
    const double dt = m_lastTime > 0.0 ? std::max(t - m_lastTime, 0.0) : 0.0;
    m_lastTime = t;

    bool changed = false;
    double scaleH = 1.0;
    if (m_horizontalSigma > 0.0) {
        // Example: dt 1 s with a 600 s time gives rho about 0.99834 and q about 0.0577, so fresh
        // noise and the decayed offset keep its variance steady.
        const double rho = std::exp(-dt / m_horizontalTime);
        const double q = std::sqrt(1.0 - rho * rho);
        const double target = m_horizontalSigma * m_horizontalSigma;
        if (target > vE + vN) {
            // Example: east and north sigmas of 0.02 m sum to variance 0.0008, so scaleH is 12.5
            // and the two variances are raised to total 0.01.
            scaleH = target / (vE + vN);
            const double k = std::sqrt(target - (vE + vN)) * 1.41421;
            m_eastOffset = vE / (vE + vN) * GaussianDraw() * k * q + m_eastOffset * rho;
            m_northOffset = vN / (vE + vN) * GaussianDraw() * k * q + m_northOffset * rho;
            changed = true;
        } else {
            // A fix already at or worse than the target zeroes the offsets, so a later step starts
            // from zero.
            m_eastOffset = 0.0;
            m_northOffset = 0.0;
        }
    }
    double scaleV = 1.0;
    if (m_verticalSigma > 0.0) {
        const double rho = std::exp(-dt / m_verticalTime);
        const double q = std::sqrt(1.0 - rho * rho);
        const double target = m_verticalSigma * m_verticalSigma;
        if (target > vU) {
            scaleV = target / vU;
            m_upOffset = GaussianDraw() * std::sqrt(target - vU) * q + m_upOffset * rho;
            changed = true;
        } else {
            m_upOffset = 0.0;
        }
    }
    if (!changed)
        return false;

    fix.latitude += m_northOffset * kInverseEarthRadius;
    fix.ellipsoidHeight += m_upOffset;
    fix.seaLevelHeight += m_upOffset;
    // cos(1.569) is about 0.0018, which keeps the longitude step finite near a pole.
    const double latitude = std::fabs(fix.latitude) > kLatitudeLimit ? kLatitudeLimit : fix.latitude;
    fix.longitude += m_eastOffset / (kEarthRadius * std::cos(latitude));

    const double vE2 = vE * scaleH, vN2 = vN * scaleH;
    const double c = Narrow(scaleH * accuracy.eastNorthCovariance);
    accuracy.sigmaEast = Narrow(std::sqrt(vE2) / kHorizontalFigure);
    accuracy.sigmaNorth = Narrow(std::sqrt(vN2) / kHorizontalFigure);
    accuracy.sigmaUp = Narrow(std::sqrt(vU * scaleV));
    accuracy.eastNorthCovariance = c;
    const double d = vE2 - vN2;
    const double mean = (vE2 + vN2) / 2;
    const double r = 0.5 * std::sqrt(4 * c * c + d * d);
    // The semi-axes are the square roots of the covariance eigenvalues, mean plus or minus r; the
    // max below absorbs a slightly negative rounding result.
    accuracy.semiMajor = Narrow(std::sqrt(r + mean));
    accuracy.semiMinor = Narrow(std::sqrt(std::max(mean - r, 0.0)));
    const double theta = std::fabs(d) > 1e-10 ? 0.5 * std::atan2(2 * c, d) : 0.0;
    // Maps the angle into 0 to 2 pi with the sense reversed: -0.3 becomes 0.3, and 0.3 becomes
    // about 5.98.
    accuracy.orientation = Narrow(theta <= 0.0 ? -theta : 2 * std::numbers::pi - theta);
    return true;
}
