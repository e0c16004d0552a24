// What the manager hands on: the perturbed OVARA fix, the output pool when packets are held or
// refused, fixes with numbers that are not finite, and the stop.
#include "FiniteFix.h"
#include "FixManagerFixture.h"

namespace {

using olixtest::AllFinite;
constexpr uint32_t kOvara = 1, kOlix = 2;

double HorizontalFigure(const FixAccuracy& a)
{
    return std::sqrt(a.sigmaEast * a.sigmaEast + a.sigmaNorth * a.sigmaNorth) * 1.04;
}

// An OVARA fix better than 0.1 m leaves as a 0.1 m fix: horizontal figure and vertical sigma.
TEST_F(FixManagerTest, PreciseOvaraFixIsDegradedToTheTargetAccuracy)
{
    SetMode(4);
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    // sigma east = sigma north = 0.02 m, sigma up = 0.03 m
    Put(Invalid(MakeFix(kOlix, kStart, 0.5, 1.0)));
    Put(MakeFix(kOvara, kStart, 0.02 * std::sqrt(2.0) * 1.04, 0.03));
    const PositionFix fix = WaitForPublished(1).fix;
    EXPECT_EQ(fix.source, kOvara);
    EXPECT_NEAR(HorizontalFigure(fix.accuracy), 0.1, 1e-6);
    EXPECT_NEAR(fix.accuracy.sigmaUp, 0.1, 1e-6);
    EXPECT_NE(fix.latitude, 0.0); // moved by the offsets
    EXPECT_NEAR(fix.latitude * kEarthRadius, 0.0, 1.0);
    // The correction flag is clear: the selection saw the fix as it came.
    EXPECT_NEAR(HorizontalFigure(fix.receivedAccuracy), 0.02 * std::sqrt(2.0) * 1.04, 1e-6);
    EXPECT_EQ(fix.fixType, eFixOvaraFloat);
}

TEST_F(FixManagerTest, WithCurrentCorrectionsTheSelectionSeesTheDegradedFixAndAFixedSolutionIsLowered)
{
    SetMode(4, 1);
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    PositionFix fixed = MakeFix(kOvara, kStart, 0.05, 0.03);
    fixed.fixType = eFixOvaraFixed;
    Put(Invalid(MakeFix(kOlix, kStart, 0.5, 1.0)));
    Put(fixed);
    const PositionFix fix = WaitForPublished(1).fix;
    EXPECT_EQ(fix.source, kOvara);
    EXPECT_EQ(fix.fixType, eFixOvaraFloat);
    EXPECT_NEAR(HorizontalFigure(fix.receivedAccuracy), 0.1, 1e-6);
    EXPECT_TRUE(m_log.Contains("OVARA=true(1000.0,0.10,0.10)"));
}

// The module may step its clock back; the wandering offsets must stay finite then.
TEST_F(FixManagerTest, TimeGoingBackKeepsThePerturbedPositionFinite)
{
    SetMode(4);
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    for (double t : {kStart + 100, kStart}) {
        Put(Invalid(MakeFix(kOlix, t, 0.5, 1.0)));
        Put(MakeFix(kOvara, t, 0.03, 0.03));
    }
    const PositionFix fix = WaitForPublished(2).fix;
    EXPECT_EQ(fix.valid, 1u);
    EXPECT_TRUE(AllFinite(fix));
}

TEST_F(FixManagerTest, NonFiniteNumbersNeverReachAPublishedFix)
{
    SetMode(2);
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    PositionFix olix = MakeFix(kOlix, kStart, 0.5, 1.0);
    olix.velocity[0] = NAN;
    olix.clockBias = INFINITY;
    olix.usedCount = 200;
    olix.satelliteValues[3] = NAN;
    PositionFix ovara = MakeFix(kOvara, kStart, 0.1, 0.1);
    ovara.positionCovariance[3] = NAN;
    ovara.latitude = INFINITY;
    Put(olix);
    Put(ovara);
    const PositionFix fix = WaitForPublished(1).fix;
    EXPECT_EQ(fix.source, kOlix); // the OVARA fix lost its position, so it is not valid
    EXPECT_EQ(fix.valid, 1u);
    EXPECT_TRUE(AllFinite(fix));

    PositionFix badTime = MakeFix(kOlix, NAN, 0.5, 1.0);
    EXPECT_FALSE(m_manager->PutFix(badTime));
    badTime.timeOfWeek = 1e12;
    EXPECT_FALSE(m_manager->PutFix(badTime));
    // The first number past the last source (OLIX) and so past the candidate table, and one far past it.
    for (const uint32_t source : {kOlix + 1, 7u}) {
        const PositionFix badSource = MakeFix(source, kStart + 1, 0.5, 1.0);
        EXPECT_FALSE(m_manager->PutFix(badSource)) << source;
        EXPECT_TRUE(m_log.Contains("PosMgrFix PutFix refused a fix of source " + std::to_string(source))) << source;
    }
}

TEST_F(FixManagerTest, HeldPacketsExhaustThePoolAndThatEpochPublishesNothing)
{
    m_consumer.Hold(true);
    for (size_t n = 1; n <= CPositionFixManager::kPacketCount; ++n) {
        Put(MakeFix(kOlix, kStart + n, 0.5, 1.0));
        WaitForPublished(n);
    }
    Put(MakeFix(kOlix, kStart + 11, 0.5, 1.0));
    ASSERT_TRUE(m_log.WaitFor("CPositionFixManager::SelectFix() - Error retrieving free packet!"));
    for (const LogCapture::Line& line : m_log.Lines()) {
        if (line.text.find("Error retrieving free packet") != std::string::npos) {
            EXPECT_EQ(line.level, 4u);
        }
    }

    m_consumer.ReleaseHeld();
    m_consumer.Hold(false);
    Put(MakeFix(kOlix, kStart + 12, 0.5, 1.0));
    EXPECT_EQ(WaitForPublished(11).fix.timeOfWeek, kStart + 12);
}

TEST_F(FixManagerTest, RefusedPacketsGoBackToThePool)
{
    m_consumer.Refuse(true);
    const size_t epochs = CPositionFixManager::kPacketCount + 2;
    for (size_t n = 1; n <= epochs; ++n) {
        Put(MakeFix(kOlix, kStart + n, 0.5, 1.0));
        WaitForPublished(n);
    }
    EXPECT_FALSE(m_log.Contains("Error retrieving free packet"));
}

TEST_F(FixManagerTest, StopWakesTheWaitingThread)
{
    EXPECT_EQ(m_manager->RequestStop(), 1u);
    EXPECT_TRUE(m_manager->Stop(false));
    EXPECT_TRUE(m_log.Contains("Thread \"PositionFixManager\" exit suceeded."));
    EXPECT_EQ(m_manager->RequestStop(), 0u); // no thread any more
}

} // namespace
