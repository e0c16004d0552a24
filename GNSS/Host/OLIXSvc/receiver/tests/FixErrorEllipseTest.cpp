// The local sigmas, the error ellipse and the residual statistics, against values worked out by
// hand. At latitude 0, longitude 0 the local axes are east = Y, north = Z, up = X, so the local
// covariance is read straight from the ECEF terms.
#include "Host/OLIXSvc/receiver/PositionFix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

namespace {

constexpr double kPi = std::numbers::pi;

// A valid fix with an ECEF covariance xx, xy, xz, yy, yz, zz.
PositionFix FixWithCovariance(double latitude, double longitude, std::initializer_list<float> terms)
{
    PositionFix fix;
    fix.valid = 1;
    fix.latitude = latitude;
    fix.longitude = longitude;
    std::copy(terms.begin(), terms.end(), fix.positionCovariance);
    return fix;
}

TEST(FixErrorEllipse, SigmasAndEllipseWorkedOutByHand)
{
    struct Row {
        const char* what;
        double latitude;
        std::initializer_list<float> covariance; // xx, xy, xz, yy, yz, zz
        double sigmaEast, sigmaNorth, sigmaUp, covEn, semiMajor, semiMinor, orientation;
    };
    const Row rows[] = {
        {"east wider: theta 0 gives a full turn", 0, {9, 0, 0, 4, 0, 1}, 2, 1, 3, 0, 2, 1, 2 * kPi},
        {"north wider: theta pi/2", 0, {9, 0, 0, 1, 0, 4}, 1, 2, 3, 0, 2, 1, 3 * kPi / 2},
        {"circle with correlation", 0, {1, 0, 0, 3, 1, 3}, std::sqrt(3.0), std::sqrt(3.0), 1, 1, 2, std::sqrt(2.0), 2 * kPi},
        // d = 3, 2 L_en = 4: r = 2.5, mean = 3.5, theta = atan2(4, 3) / 2
        {"tilted", 0, {1, 0, 0, 5, 2, 2}, std::sqrt(5.0), std::sqrt(2.0), 1, 2, std::sqrt(6.0), 1, 2 * kPi - std::atan2(4.0, 3.0) / 2},
        // at the north pole north is -X and up is Z
        {"north pole", kPi / 2, {4, 0, 0, 1, 0, 9}, 1, 2, 3, 0, 2, 1, 3 * kPi / 2},
        // not positive semi-definite: the minor axis and up sigma come out 0, never NaN
        {"rounded below zero", 0, {-1, 0, 0, 1, 1.0000001f, 1}, 1, 1, 0, 1.0000001, std::sqrt(2.0000001), 0, 2 * kPi},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PositionFix fix = FixWithCovariance(row.latitude, 0.0, row.covariance);
        ASSERT_TRUE(fix.ComputeVelocityAndEllipse());
        const FixAccuracy& a = fix.accuracy;
        EXPECT_NEAR(a.sigmaEast, row.sigmaEast, 1e-6);
        EXPECT_NEAR(a.sigmaNorth, row.sigmaNorth, 1e-6);
        EXPECT_NEAR(a.sigmaUp, row.sigmaUp, 1e-6);
        EXPECT_NEAR(a.eastNorthCovariance, row.covEn, 1e-6);
        EXPECT_NEAR(a.semiMajor, row.semiMajor, 1e-6);
        EXPECT_NEAR(a.semiMinor, row.semiMinor, 2e-4);
        EXPECT_NEAR(a.orientation, row.orientation, 1e-9);
    }
}

TEST(FixErrorEllipse, DegreesOfFreedomAndVarianceFactor)
{
    struct Row {
        uint32_t source, solutionFlag;
        uint8_t used;
        int16_t dof;
        double rss, varianceFactor;
    };
    const float share6of10 = 6.0f / 10.0f, share7of10 = 7.0f / 10.0f;
    const Row rows[] = {
        {2, 1, 10, 6, std::sqrt(10.0), 10.0 / share6of10},
        {2, 0, 10, 7, std::sqrt(10.0), 10.0 / share7of10},
        {2, 1, 4, 0, 2.0, -1.0},     // no more satellites than unknowns
        {2, 1, 3, 0, std::sqrt(3.0), -1.0},
        {2, 1, 200, 40, std::sqrt(44.0), 44.0 / (40.0f / 44.0f)}, // a count past the lists reads 44
        {1, 1, 10, 6, 0.5, 0.25 / share6of10},                    // OVARA keeps its own residual figure
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "source " << row.source << " flag " << row.solutionFlag << " used " << int(row.used));
        PositionFix fix = FixWithCovariance(0, 0, {1, 0, 0, 1, 0, 1});
        fix.source = row.source;
        fix.solutionFlag = row.solutionFlag;
        fix.usedCount = row.used;
        fix.accuracy.residualRss = 0.5;
        for (double& value : fix.satelliteValues)
            value = 1.0;
        ASSERT_TRUE(fix.ComputeVelocityAndEllipse());
        EXPECT_EQ(fix.accuracy.degreesOfFreedom, row.dof);
        EXPECT_NEAR(fix.accuracy.residualRss, row.rss, 1e-12);
        EXPECT_NEAR(fix.accuracy.varianceFactor, row.varianceFactor, 1e-9);
    }
}

// The rotation to local axes is kept per thread and made again only when the fix moves more than
// 0.00015 rad; a fresh thread shows what a newly made rotation gives.
TEST(FixErrorEllipse, RotationIsReusedForNearbyFixesAndRemadeForFartherOnes)
{
    const std::initializer_list<float> covariance = {4, 1, 2, 9, 3, 16};
    auto sigmaNorth = [&](double latitude) {
        PositionFix fix = FixWithCovariance(latitude, 0.3, covariance);
        fix.ComputeVelocityAndEllipse();
        return fix.accuracy.sigmaNorth;
    };
    auto freshSigmaNorth = [&](double latitude) {
        double result = 0;
        std::thread([&] { result = sigmaNorth(latitude); }).join();
        return result;
    };
    const double base = sigmaNorth(0.5);
    EXPECT_EQ(sigmaNorth(0.5001), base);
    EXPECT_NE(freshSigmaNorth(0.5001), base);
    EXPECT_EQ(sigmaNorth(0.5002), freshSigmaNorth(0.5002));
    EXPECT_NE(sigmaNorth(0.5002), base);
}

} // namespace
