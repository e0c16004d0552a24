/*
 * Implements the WGS-84 conversion, the local east-north-up frame, the look from a receiver to a
 * satellite and the dilutions of precision. LookAt builds on ToEcef and LocalFrame. DilutionsOf
 * projects the lines of sight that LookAt produced into a local frame, forms the normal matrix and
 * inverts it with the private Gauss-Jordan helper.
 */
#include "Devices/SkyGeometry.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace devices {

namespace {
double Dot(const Ecef& a, const Ecef& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The inverse of a symmetric positive 4 x 4 matrix by Gauss-Jordan elimination with pivoting;
// nothing when it is singular.
std::optional<std::array<std::array<double, 4>, 4>> Invert(std::array<std::array<double, 4>, 4> m)
{
    // The inverse starts as the identity, and every row step taken on m is repeated on it, so when
    // m becomes the identity it holds the inverse.
    std::array<std::array<double, 4>, 4> inverse{};
    for (int i = 0; i < 4; ++i)
        inverse[i][i] = 1.0;
    for (int column = 0; column < 4; ++column) {
        // Choosing the row with the largest magnitude keeps the division stable; a best pivot
        // below 1e-12 counts as singular.
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(m[row][column]) > std::fabs(m[pivot][column]))
                pivot = row;
        if (std::fabs(m[pivot][column]) < 1e-12)
            return std::nullopt;
        std::swap(m[pivot], m[column]);
        std::swap(inverse[pivot], inverse[column]);
        const double scale = 1.0 / m[column][column];
        for (int k = 0; k < 4; ++k)
            m[column][k] *= scale, inverse[column][k] *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            const double factor = m[row][column];
            for (int k = 0; k < 4; ++k)
                m[row][k] -= factor * m[column][k], inverse[row][k] -= factor * inverse[column][k];
        }
    }
    return inverse;
}
} // namespace

Ecef ToEcef(const Geodetic& place)
{
    const double sinLat = std::sin(place.latitude);
    const double cosLat = std::cos(place.latitude);
    // The prime vertical radius: at the equator sinLat is 0, so n equals the semi-major axis and
    // longitude 0 gives (a + h, 0, 0).
    const double n = wgs84::kSemiMajorAxis / std::sqrt(1.0 - wgs84::kEccentricitySquared * sinLat * sinLat);
    return {(n + place.height) * cosLat * std::cos(place.longitude), (n + place.height) * cosLat * std::sin(place.longitude),
        (n * (1.0 - wgs84::kEccentricitySquared) + place.height) * sinLat};
}

LocalFrame::LocalFrame(const Geodetic& place)
{
    const double sinLat = std::sin(place.latitude), cosLat = std::cos(place.latitude);
    const double sinLon = std::sin(place.longitude), cosLon = std::cos(place.longitude);
    east = {-sinLon, cosLon, 0.0};
    north = {-sinLat * cosLon, -sinLat * sinLon, cosLat};
    up = {cosLat * cosLon, cosLat * sinLon, sinLat};
}

Look LookAt(const Geodetic& receiver, const Ecef& satellite)
{
    const Ecef at = ToEcef(receiver);
    const Ecef d{satellite[0] - at[0], satellite[1] - at[1], satellite[2] - at[2]};
    Look look;
    look.range = std::sqrt(Dot(d, d));
    look.lineOfSight = {d[0] / look.range, d[1] / look.range, d[2] / look.range};
    const LocalFrame frame(receiver);
    const double e = Dot(look.lineOfSight, frame.east);
    const double n = Dot(look.lineOfSight, frame.north);
    const double u = Dot(look.lineOfSight, frame.up);
    look.elevation = std::asin(u);
    look.azimuth = std::atan2(e, n);
    // atan2 returns -pi to pi, so a satellite due west at -pi/2 becomes 3pi/2.
    if (look.azimuth < 0)
        look.azimuth += 2.0 * std::numbers::pi;
    return look;
}

std::optional<Dilutions> DilutionsOf(const LocalFrame& frame, std::span<const Look> looks)
{
    // Three position axes and the clock make four unknowns, so at least four looks are needed.
    if (looks.size() < 4)
        return std::nullopt;
    // Normal matrix of the rows {-e, -n, -u, 1} in the local frame.
    std::array<std::array<double, 4>, 4> normal{};
    for (const Look& look : looks) {
        const double row[4] = {-Dot(look.lineOfSight, frame.east), -Dot(look.lineOfSight, frame.north),
            -Dot(look.lineOfSight, frame.up), 1.0};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                normal[i][j] += row[i] * row[j];
    }
    const auto q = Invert(normal);
    if (!q)
        return std::nullopt;
    const auto& c = *q;
    // The position dilution uses the east, north and up terms, the horizontal east and north, the
    // vertical up, and the time the clock term.
    return Dilutions{std::sqrt(c[0][0] + c[1][1] + c[2][2]), std::sqrt(c[0][0] + c[1][1]), std::sqrt(c[2][2]),
        std::sqrt(c[3][3])};
}

} // namespace devices
