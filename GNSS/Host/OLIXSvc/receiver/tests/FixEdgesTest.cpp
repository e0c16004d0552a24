// Fixes with numbers at the edges of their types, or not numbers at all, through the manager: what
// it publishes holds only finite numbers, and a fix whose position or accuracy was lost is not valid.
#include "FiniteFix.h"
#include "FixManagerFixture.h"

#include <cfloat>
#include <algorithm>
#include <functional>

namespace {

constexpr uint32_t kOlix = 2;

struct Edge {
    const char* what;
    std::function<void(PositionFix&)> change;
    uint32_t valid; // of the published fix
};

void SetVelocity(PositionFix& fix, float value)
{
    fix.velocity[0] = fix.velocity[1] = fix.velocity[2] = value;
}

TEST_F(FixManagerTest, PublishedFixesHoldOnlyFiniteNumbers)
{
    const Edge edges[] = {
        {"a large finite velocity", [](PositionFix& f) { SetVelocity(f, 3e38f); }, 1},
        {"the largest float velocity", [](PositionFix& f) { SetVelocity(f, FLT_MAX); }, 1},
        {"a velocity that is not a number", [](PositionFix& f) { SetVelocity(f, NAN); }, 1},
        {"an infinite velocity", [](PositionFix& f) { SetVelocity(f, -INFINITY); }, 1},
        {"the largest float covariance", [](PositionFix& f) { std::fill_n(f.positionCovariance, 6, FLT_MAX); }, 1},
        {"a covariance that is not a number", [](PositionFix& f) { f.positionCovariance[3] = NAN; }, 0},
        {"residuals whose squares overflow",
            [](PositionFix& f) {
                f.usedCount = 6;
                std::fill_n(f.satelliteValues, 6, 1e200);
            },
            0},
        {"an infinite latitude", [](PositionFix& f) { f.latitude = INFINITY; }, 0},
        {"the largest double height", [](PositionFix& f) { f.ellipsoidHeight = f.seaLevelHeight = DBL_MAX; }, 1},
        {"clock and dilutions not finite",
            [](PositionFix& f) {
                f.clockBias = -INFINITY;
                f.clockDrift = NAN;
                f.dilutions[1] = INFINITY;
            },
            1},
    };
    size_t published = 0;
    for (const Edge& edge : edges) {
        SCOPED_TRACE(edge.what);
        PositionFix fix = MakeFix(kOlix, kStart, 0.5, 1.0);
        edge.change(fix);
        Put(fix);
        const PositionFix got = WaitForPublished(++published).fix;
        EXPECT_TRUE(olixtest::AllFinite(got));
        EXPECT_EQ(got.valid, edge.valid);
        EXPECT_EQ(got.timeOfWeek, kStart);
    }
}

// Speeds of a velocity whose squares leave the float range are worked out in double precision.
TEST(PositionFix, SpeedsOfALargeFiniteVelocityAreFinite)
{
    PositionFix fix;
    fix.valid = 1;
    fix.velocity[0] = 3e38f;
    fix.velocity[1] = -2e38f;
    fix.velocity[2] = FLT_MAX;
    ASSERT_TRUE(fix.ComputeVelocityAndEllipse());
    EXPECT_DOUBLE_EQ(fix.horizontalSpeed, std::hypot(double{fix.velocity[0]}, double{fix.velocity[1]}));
    EXPECT_DOUBLE_EQ(fix.verticalSpeed, double{FLT_MAX});
    EXPECT_DOUBLE_EQ(fix.speed3d, std::hypot(fix.horizontalSpeed, fix.verticalSpeed));
    EXPECT_TRUE(std::isfinite(fix.heading));
}

} // namespace
