// The ECEF-to-geodetic conversion against GeographicLib's CartConvert on random points from the
// surface to 20 km above it, all latitudes and longitudes, and on points a hair from the polar axis.
#include "Host/OLIXSvc/module-protocol/Geodetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

struct Point {
    double x, y, z;
};

// A point at a geodetic position, by the closed forward formula (WGS-84).
Point FromGeodetic(double latitude, double longitude, double height)
{
    constexpr double a = 6378137.0, e2 = 0.006694379990141663;
    const double n = a / std::sqrt(1 - e2 * std::sin(latitude) * std::sin(latitude));
    return {(n + height) * std::cos(latitude) * std::cos(longitude), (n + height) * std::cos(latitude) * std::sin(longitude),
        (n * (1 - e2) + height) * std::sin(latitude)};
}

std::vector<Point> RandomPoints(size_t count)
{
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> latitude(-kPi / 2, kPi / 2), longitude(-kPi, kPi), height(0.0, 20000.0);
    std::vector<Point> points;
    for (size_t i = 0; i < count; ++i) {
        const double lat = latitude(random), lon = longitude(random), h = height(random);
        points.push_back(FromGeodetic(lat, lon, h));
    }
    return points;
}

// CartConvert's inverse conversion of every point: latitude, longitude (degrees) and height, one
// line each; empty when the tool cannot be run.
std::vector<std::string> CartConvertInverse(const std::vector<Point>& points)
{
    const std::filesystem::path input = std::filesystem::temp_directory_path() / ("olix-ecef-" + std::to_string(::getpid()));
    {
        std::ofstream out(input);
        out.precision(17);
        for (const Point& p : points)
            out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    std::vector<std::string> lines;
    const std::string command = "CartConvert -r -p 9 --input-file " + input.string();
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            lines.emplace_back(line);
        ::pclose(pipe);
    }
    std::filesystem::remove(input);
    return lines;
}

TEST(Geodesy, AgreesWithCartConvertOnAThousandRandomPoints)
{
    ASSERT_EQ(std::system("command -v CartConvert >/dev/null 2>&1"), 0)
        << "CartConvert is missing: install the Debian package geographiclib-tools (scripts/deps.sh does)";
    const std::vector<Point> points = RandomPoints(1000);
    const std::vector<std::string> lines = CartConvertInverse(points);
    ASSERT_EQ(lines.size(), points.size()) << "CartConvert -r did not convert every point";

    double worstAngle = 0.0, worstHeight = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        double latDeg = 0, lonDeg = 0, height = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %lf %lf", &latDeg, &lonDeg, &height), 3) << lines[i];
        const GeodeticPosition ours = EcefToGeodetic(points[i].x, points[i].y, points[i].z);
        const double latError = std::fabs(ours.latitude - latDeg * kDegree);
        const double lonError = std::fabs(std::remainder(ours.longitude - lonDeg * kDegree, 2 * kPi));
        EXPECT_LT(latError, 1e-9) << "point " << i << ": " << lines[i];
        EXPECT_LT(lonError, 1e-9) << "point " << i << ": " << lines[i];
        EXPECT_LT(std::fabs(ours.height - height), 1e-3) << "point " << i << ": " << lines[i];
        EXPECT_GE(ours.longitude, 0.0);
        EXPECT_LT(ours.longitude, 2 * kPi);
        worstAngle = std::max({worstAngle, latError, lonError});
        worstHeight = std::max(worstHeight, std::fabs(ours.height - height));
    }
    std::ostringstream worst;
    worst << std::scientific << "worst angle " << worstAngle << " rad, worst height " << worstHeight << " m";
    RecordProperty("worst", worst.str());
}

// Near the poles the height comes from the distance to the equatorial plane: a point a tenth of a
// millimetre from the axis once came out tens of metres off.
TEST(Geodesy, PointsAHairFromThePolarAxisAgreeWithCartConvert)
{
    if (std::system("command -v CartConvert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "CartConvert is missing: install the Debian package geographiclib-tools (scripts/deps.sh does)";
    constexpr double kPolarRadius = 6356752.314245179;
    struct Row {
        double fromAxis;  // m
        double longitude; // rad, the direction of the step off the axis
        double z;         // m
    };
    std::vector<Row> rows;
    for (double fromAxis : {0.0, 1e-5, 1e-4, 1e-3, 1e-2, 1.0})
        for (double z : {kPolarRadius, -kPolarRadius, kPolarRadius + 1234.5, -(kPolarRadius - 300.0), kPolarRadius + 20000.0})
            rows.push_back({fromAxis, fromAxis == 0.0 ? 0.0 : 2.5, z});
    std::vector<Point> points;
    for (const Row& row : rows)
        points.push_back({row.fromAxis * std::cos(row.longitude), row.fromAxis * std::sin(row.longitude), row.z});
    const std::vector<std::string> lines = CartConvertInverse(points);
    ASSERT_EQ(lines.size(), points.size()) << "CartConvert -r did not convert every point";

    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(testing::Message() << rows[i].fromAxis << " m from the axis at Z " << rows[i].z << ": " << lines[i]);
        double latDeg = 0, lonDeg = 0, height = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %lf %lf", &latDeg, &lonDeg, &height), 3);
        const GeodeticPosition ours = EcefToGeodetic(points[i].x, points[i].y, points[i].z);
        EXPECT_NEAR(ours.height, height, 1e-3);
        EXPECT_NEAR(ours.latitude * kPolarRadius, latDeg * kDegree * kPolarRadius, 1e-3); // as arcs, metres
        EXPECT_TRUE(std::isfinite(ours.longitude));
    }
}

} // namespace
