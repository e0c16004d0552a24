// The barometric altimeter against an independent reading of its filters (baro_reference.py, numpy)
// over a synthetic run with a slow swell, drift, rejected fixes and a fast climb that loses the
// calibration; and the edge cases of the pressure height and the fix-quality gate.
#include "Host/OLIXSvc/receiver/BaroAltimeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives the pressure in pascals at a height in metres by the standard-atmosphere formula, 101325
// Pa at 0 m. The synthetic run uses it to turn its heights into pressures.
double HeightPressure(double height) { return 101325.0 * std::pow(1.0 - height / 44330.76923076923, 1.0 / 0.1902632365084836); }

std::vector<std::vector<double>> ReferenceRun()
{
    std::vector<std::vector<double>> rows;
    // OLIX_BARO_REFERENCE names the reference script, and each output line becomes the row of
    // numbers for one time step. If the pipe cannot open, the result is empty and the size check
    // below fails the test.
    FILE* pipe = popen("/usr/bin/python3 " OLIX_BARO_REFERENCE, "r");
    if (!pipe)
        return rows;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::vector<double> row;
        for (double value; in >> value;)
            row.push_back(value);
        rows.push_back(row);
    }
    // A nonzero exit status from the script fails the test even when it printed rows.
    EXPECT_EQ(pclose(pipe), 0);
    return rows;
}

TEST(BaroAltimeterTest, FollowsTheReferenceOverASyntheticRun)
{
    const auto reference = ReferenceRun();
    ASSERT_EQ(reference.size(), 300u) << "the reference did not run";
    CBaroAltimeter altimeter;
    for (int t = 0; t < 300; ++t) {
        SCOPED_TRACE(t);
        // A 4 m swell around 120 m, plus a ramp of 1 m per step from t = 200 that stops at +20 m
        // at t = 220.
        const double trueHeight = 120.0 + 4.0 * std::sin(t / 40.0) + std::min(std::max(t - 200, 0), 20) * 1.0;
        // The ramp's 1 m per step during the climb, otherwise the swell's derivative.
        const double climb = t >= 200 && t < 220 ? 1.0 : 4.0 / 40.0 * std::cos(t / 40.0);
        // The barometer sees the true height plus a drift of 0.01 m per step and up to 0.3 m of
        // deterministic noise.
        altimeter.AddPressure(HeightPressure(trueHeight + 0.01 * t + 0.3 * std::sin(t * 12.9898)));
        // Every seventh step has PDOP 5, above the limit of 4, and skips the GNSS height
        // altogether. Every eleventh step reports weak signal on four satellites, so its height is
        // offered but the gate refuses it.
        const float pdop = t % 7 == 0 ? 5.0f : 1.8f;
        altimeter.SetFixQuality(t % 11 ? 45.0f : 0.0f, pdop, t % 11 ? 6 : 4);
        if (pdop < 4.0f)
            altimeter.AddGnssHeight(trueHeight + 0.5 * std::sin(t * 78.233), climb);

        const auto& x = altimeter.Calibration().State();
        // Six values per step: the three calibration states, the calibration's first variance, the
        // pressure filter's height and the calibrated flag as 0 or 1.
        const double actual[] = {x[0], x[1], x[2], altimeter.Calibration().Covariance()[0][0],
            altimeter.Pressure().State()[0], altimeter.IsCalibrated() ? 1.0 : 0.0};
        ASSERT_EQ(reference[t].size(), std::size(actual));
        for (size_t i = 0; i < std::size(actual); ++i)
            ASSERT_NEAR(actual[i], reference[t][i], 1e-9 * std::max(1.0, std::fabs(reference[t][i]))) << "value " << i;
    }
}

TEST(BaroAltimeterTest, PressureHeightOfTheStandardAtmosphere)
{
    EXPECT_NEAR(CBaroAltimeter::PressureHeight(101325.0), 0.0, 1e-9);
    EXPECT_NEAR(CBaroAltimeter::PressureHeight(89874.6), 999.997, 0.001);
}

TEST(BaroAltimeterTest, TheFirstPressureOnlyMarksTheStart)
{
    CBaroAltimeter altimeter;
    // A single reading leaves the filter uninitialized; the second starts it at that pressure's
    // height.
    altimeter.AddPressure(95000.0);
    EXPECT_FALSE(altimeter.Pressure().IsInitialized());
    altimeter.AddPressure(95000.0);
    EXPECT_TRUE(altimeter.Pressure().IsInitialized());
    EXPECT_NEAR(altimeter.Pressure().State()[0], CBaroAltimeter::PressureHeight(95000.0), 1e-9);
}

TEST(BaroAltimeterTest, OnlyGoodFixesCalibrate)
{
    struct Case {
        const char* what;
        float snr, pdop;
        uint32_t satellites;
        bool calibrates;
    };
    // PDOP 4.0 calibrates and 4.01 does not, so the limit is inclusive. Four satellites, or an
    // average SNR of 39.9, are each refused on their own.
    const Case cases[] = {
        {"six strong satellites, good geometry", 45.0f, 1.8f, 6, true},
        {"PDOP at the limit", 45.0f, 4.0f, 6, true},
        {"PDOP above the limit", 45.0f, 4.01f, 6, false},
        {"four strong satellites", 45.0f, 1.8f, 4, false},
        {"weak average signal", 39.9f, 1.8f, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBaroAltimeter altimeter;
        for (int fix = 0; fix < 5; ++fix) {
            // After four accepted fixes the altimeter is still uncalibrated; the fifth calibrates
            // it.
            EXPECT_FALSE(altimeter.IsCalibrated());
            altimeter.SetFixQuality(c.snr, c.pdop, c.satellites);
            altimeter.AddGnssHeight(250.0, 0.0);
        }
        EXPECT_EQ(altimeter.IsCalibrated(), c.calibrates);
        // Refused fixes are not counted.
        EXPECT_EQ(altimeter.AcceptedUpdates(), c.calibrates ? 5u : 0u);
        if (!c.calibrates)
            continue;
        double height, speed;
        float variance;
        altimeter.GetCalibratedAltitude(height, speed, variance);
        EXPECT_NEAR(height, 250.0, 1e-9);
        EXPECT_FLOAT_EQ(variance, static_cast<float>(altimeter.Calibration().Covariance()[0][0]));
    }
}

} // namespace
