// The sky's geometry: looks at its satellites against GeographicLib's CartConvert, its orbits against
// the laws they must keep, and its dilutions against a geometry worked out by hand.
#include "Devices/SkyGeometry.h"
#include "Devices/SkyOrbits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

// CartConvert run with `arguments` on the input lines: its output lines.
std::vector<std::string> CartConvert(const std::string& arguments, const std::vector<std::string>& input)
{
    // The process id in the name keeps test processes running at the same time from sharing one
    // input file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("olix-sky-" + std::to_string(::getpid()));
    {
        std::ofstream out(file);
        for (const std::string& line : input)
            out << line << '\n';
    }
    std::vector<std::string> lines;
    // -p 9 raises CartConvert's output precision so the comparisons below can use tolerances of
    // 1e-3 m and 1e-9 rad.
    const std::string command = "CartConvert " + arguments + " -p 9 --input-file " + file.string();
    // If the command cannot be started, no lines come back and the callers' size assertions fail.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) {
            lines.emplace_back(line);
            // Trailing CR and LF are stripped; on a line made only of them find_last_not_of gives
            // npos, and npos + 1 wraps to 0, erasing the whole line.
            lines.back().erase(lines.back().find_last_not_of("\r\n") + 1);
        }
        ::pclose(pipe);
    }
    std::filesystem::remove(file);
    return lines;
}

std::string Line(double a, double b, double c)
{
    std::ostringstream out;
    // 17 significant digits let each double survive the round trip through text.
    out.precision(17);
    out << a << ' ' << b << ' ' << c;
    return out.str();
}

TEST(SkyGeometry, LooksAtEverySatelliteAsCartConvertDoes)
{
    ASSERT_EQ(std::system("command -v CartConvert >/dev/null 2>&1"), 0)
        << "CartConvert is missing: install the Debian package geographiclib-tools (scripts/deps.sh does)";
    // A mid-latitude, a southern, a high-Arctic and a near-equator high-altitude receiver, in
    // radians and metres.
    const devices::Geodetic receivers[] = {{47.4 * kDegree, 8.5 * kDegree, 455.6}, {-33.9 * kDegree, 151.2 * kDegree, 40.0},
        {78.2 * kDegree, 15.6 * kDegree, 10.0}, {0.1 * kDegree, -78.5 * kDegree, 2800.0}};
    const auto almanac = devices::BuiltInAlmanac(devices::kAllConstellations);
    for (const devices::Geodetic& receiver : receivers) {
        SCOPED_TRACE(receiver.latitude / kDegree);
        // Satellite positions to geodetic, then to the receiver's local east-north-up frame.
        std::vector<std::string> ecef;
        std::vector<devices::Look> looks;
        for (size_t i = 0; i < almanac.size(); ++i) {
            // Each satellite is placed at its own time, 977 s apart from 345600 s, so the looks
            // spread across many orbit phases.
            const devices::Ecef at = devices::OrbitPosition(almanac[i].orbit, 345600.0 + 977.0 * static_cast<double>(i));
            ecef.push_back(Line(at[0], at[1], at[2]));
            looks.push_back(devices::LookAt(receiver, at));
        }
        // -r turns geocentric coordinates into geodetic ones, and -l with the receiver as origin
        // turns those into local east, north and up.
        const std::vector<std::string> geodetic = CartConvert("-r", ecef);
        ASSERT_EQ(geodetic.size(), ecef.size());
        const std::vector<std::string> local = CartConvert(
            "-l " + Line(receiver.latitude / kDegree, receiver.longitude / kDegree, receiver.height), geodetic);
        ASSERT_EQ(local.size(), ecef.size());
        for (size_t i = 0; i < local.size(); ++i) {
            double e = 0, n = 0, u = 0;
            ASSERT_EQ(std::sscanf(local[i].c_str(), "%lf %lf %lf", &e, &n, &u), 3) << local[i];
            const double range = std::sqrt(e * e + n * n + u * u);
            // atan2(e, n) measures azimuth clockwise from north; negative results are moved into
            // [0, 2pi) to match.
            double azimuth = std::atan2(e, n);
            if (azimuth < 0)
                azimuth += 2 * kPi;
            EXPECT_NEAR(looks[i].range, range, 1e-3) << "satellite " << i;
            EXPECT_NEAR(looks[i].elevation, std::asin(u / range), 1e-9) << "satellite " << i;
            // Azimuth is undefined straight overhead; nothing here is within a degree of it.
            EXPECT_NEAR(std::remainder(looks[i].azimuth - azimuth, 2 * kPi), 0.0, 1e-9) << "satellite " << i;
        }
    }
}

// The orbits keep the energy of a Kepler orbit (vis-viva, in the inertial frame), stay within their
// inclination, and the geostationary ones stand still over the earth.
TEST(SkyOrbits, KeepTheLawsOfAKeplerOrbit)
{
    for (const devices::OrbitingSatellite& sat : devices::BuiltInAlmanac(devices::kAllConstellations)) {
        SCOPED_TRACE(testing::Message() << "system " << int(sat.system) << " satellite " << int(sat.number));
        // The semi-major axis is sqrtA squared.
        const double a = sat.orbit.sqrtA * sat.orbit.sqrtA;
        for (double t : {0.0, 5000.0, 43200.0, 90000.0}) {
            const double seconds = sat.orbit.referenceTime + t;
            const devices::Ecef r = devices::OrbitPosition(sat.orbit, seconds);
            const devices::Ecef before = devices::OrbitPosition(sat.orbit, seconds - 0.01);
            // Velocity comes from a central difference over 0.02 s around each time.
            const devices::Ecef after = devices::OrbitPosition(sat.orbit, seconds + 0.01);
            // Into the frame that turns with the orbit's plane, where the orbit is a fixed ellipse.
            const double w = devices::wgs84::kEarthRotation - sat.orbit.ascensionRate;
            const double v[3] = {(after[0] - before[0]) / 0.02 - w * r[1], (after[1] - before[1]) / 0.02 + w * r[0],
                (after[2] - before[2]) / 0.02};
            const double radius = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            const double speed2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            // Vis-viva: v^2 = mu (2/r - 1/a), to within a relative 1e-5.
            EXPECT_NEAR(speed2, devices::wgs84::kGravitation * (2.0 / radius - 1.0 / a), 1e-5 * speed2);
            // The radius must stay between perigee a(1 - e) and apogee a(1 + e), with 1 m of
            // slack.
            EXPECT_GE(radius, a * (1 - sat.orbit.eccentricity) - 1.0);
            EXPECT_LE(radius, a * (1 + sat.orbit.eccentricity) + 1.0);
            // |z| / r is the sine of the satellite's latitude, which cannot exceed the sine of the
            // inclination.
            EXPECT_LE(std::fabs(r[2]) / radius, std::sin(sat.orbit.inclination) + 1e-9);
        }
        if (sat.system == devices::kSbas) {
            const devices::Ecef now = devices::OrbitPosition(sat.orbit, sat.orbit.referenceTime);
            const devices::Ecef later = devices::OrbitPosition(sat.orbit, sat.orbit.referenceTime + 30000.0);
            // An SBAS satellite moves less than 100 m over 30000 s.
            EXPECT_NEAR(std::hypot(now[0] - later[0], now[1] - later[1], now[2] - later[2]), 0.0, 100.0);
        }
    }
}

TEST(SkyOrbits, TheAlmanacHoldsTheSystemsOfTheConstellationWord)
{
    const struct {
        uint32_t word;
        size_t gps, sbas, glonass, galileo, qzss, beidou;
    } cases[] = {
        {0x01, 24, 0, 0, 0, 0, 0},
        {0x02 | 0x20, 0, 5, 24, 0, 0, 0},
        {0x3F, 24, 5, 24, 24, 3, 24},
    };
    for (const auto& c : cases) {
        // Indexed by system number, which therefore must stay below kSystemCount.
        size_t count[devices::kSystemCount] = {};
        for (const auto& sat : devices::BuiltInAlmanac(c.word))
            ++count[sat.system];
        EXPECT_EQ(count[devices::kGps], c.gps) << c.word;
        EXPECT_EQ(count[devices::kSbas], c.sbas) << c.word;
        EXPECT_EQ(count[devices::kGlonass], c.glonass) << c.word;
        EXPECT_EQ(count[devices::kGalileo], c.galileo) << c.word;
        EXPECT_EQ(count[devices::kQzss], c.qzss) << c.word;
        EXPECT_EQ(count[devices::kBeidou], c.beidou) << c.word;
    }
}

// One satellite overhead and three on the horizon 120 degrees apart: HDOP and VDOP are both
// sqrt(4/3), TDOP sqrt(1/3), PDOP sqrt(8/3) (the normal matrix inverted by hand).
TEST(SkyGeometry, DilutionsOfAGeometryWorkedOutByHand)
{
    const devices::Geodetic receiver{0.6, 0.2, 300.0};
    const devices::LocalFrame frame(receiver);
    std::vector<devices::Look> looks;
    const auto lookAlong = [&](double east, double north, double up) {
        devices::Look look;
        for (int i = 0; i < 3; ++i)
            look.lineOfSight[i] = frame.east[i] * east + frame.north[i] * north + frame.up[i] * up;
        return look;
    };
    looks.push_back(lookAlong(0, 0, 1));
    for (double azimuth : {0.0, 120.0, 240.0})
        looks.push_back(lookAlong(std::sin(azimuth * kDegree), std::cos(azimuth * kDegree), 0));
    // Rows (e, n, u, 1) give a normal matrix with E and N diagonals 1.5 and a u, clock block [[1,
    // 1], [1, 4]]; inverted, E and N give 2/3 each, u gives 4/3 and clock 1/3, hence HDOP
    // sqrt(4/3) and PDOP sqrt(8/3).
    const auto d = devices::DilutionsOf(frame, looks);
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->horizontal, std::sqrt(4.0 / 3.0), 1e-9);
    EXPECT_NEAR(d->vertical, std::sqrt(4.0 / 3.0), 1e-9);
    EXPECT_NEAR(d->time, std::sqrt(1.0 / 3.0), 1e-9);
    EXPECT_NEAR(d->position, std::sqrt(8.0 / 3.0), 1e-9);

    // Three satellites for four unknowns make the normal matrix singular.
    looks.pop_back();
    EXPECT_FALSE(devices::DilutionsOf(frame, looks)) << "three satellites fix no position and clock";
    // Four rows again, but the repeated row keeps the rank at three.
    looks.push_back(looks.back());
    EXPECT_FALSE(devices::DilutionsOf(frame, looks)) << "a satellite counted twice adds no geometry";
}

} // namespace
