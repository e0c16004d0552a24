// Epochs at the module's measurement rate: with only the module's own fix coming although the OVARA
// fix is expected, and with both coming. Each epoch's fix is published before the next epoch begins.
#include "FixManagerFixture.h"
#include "Host/OLIXSvc/core/ConfigManager.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kOvara = 1, kOlix = 2;
constexpr uint32_t kRates[] = {1, 2, 5, 10}; // Hz
constexpr int kEpochs = 8;
constexpr int kStepsPerEpoch = 10;

class FixManagerRateTest : public FixManagerTest {
protected:
    void TearDown() override
    {
        FixManagerTest::TearDown();
        CConfigManager::DeleteInstance();
    }
    // A new manager that reads the rate from the configuration.
    void UseRate(uint32_t hertz)
    {
        const auto folder = m_root.Path() / "Windows" / "OLIXData";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Config.txt") << "OLIX_MEAS_RATE = " << hertz << "\n";
        CConfigManager::DeleteInstance();
        NewManager();
        ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    }
    static double Now() { return CTimeBase::GetInstance()->GetTimeOfWeek(); }

    // Puts the fixes of the epoch that begins now, then moves the clock through the epoch a tenth at
    // a time until one fix is published; returns it with the steps it took, and leaves the clock at
    // the start of the next epoch.
    std::pair<FixConsumer::Published, int> PlayEpoch(const std::vector<PositionFix>& fixes, uint32_t hertz)
    {
        const uint32_t stepMs = 1000 / hertz / kStepsPerEpoch;
        const size_t before = m_consumer.Count();
        for (const PositionFix& fix : fixes)
            Put(fix);
        int steps = 0;
        Settle();
        while (m_consumer.Count() == before && steps < kStepsPerEpoch - 1) {
            m_clock.AdvanceMs(stepMs);
            ++steps;
            Settle();
        }
        m_clock.AdvanceMs((kStepsPerEpoch - steps) * stepMs);
        const auto published = m_consumer.PublishedFixes();
        EXPECT_EQ(published.size(), before + 1) << "one fix for the epoch";
        return {published.size() > before ? published[before] : FixConsumer::Published{}, steps};
    }
};

// The first epochs are selected by the time-out, half an interval after the fix; once the OVARA
// source has sent nothing for kSilentEpochs epochs, each fix is published as it comes.
TEST_F(FixManagerRateTest, WithoutOvaraFixesEachEpochIsPublishedWithinTheEpoch)
{
    for (const uint32_t hertz : kRates) {
        SCOPED_TRACE(testing::Message() << hertz << " Hz");
        UseRate(hertz);
        const double interval = 1.0 / hertz;
        const double first = Now();
        for (int k = 0; k < kEpochs; ++k) {
            SCOPED_TRACE(testing::Message() << "epoch " << k);
            const double epoch = first + k * interval;
            const auto [got, steps] = PlayEpoch({MakeFix(kOlix, epoch, 0.5, 1.0)}, hertz);
            EXPECT_EQ(got.fix.source, kOlix);
            EXPECT_EQ(got.fix.valid, 1u);
            EXPECT_EQ(got.fix.timeOfWeek, epoch);
            EXPECT_LT(got.timeOfWeek, epoch + interval - 1e-9);
            if (k >= static_cast<int>(CPositionFixManager::kSilentEpochs)) {
                EXPECT_EQ(steps, 0) << "not waited for the silent source";
            }
        }
    }
    EXPECT_EQ(m_log.CountContaining("PosFixMgr no OVARA fix for 3 epochs: not waiting for it"), std::size(kRates));
}

// With both fixes of every epoch, each epoch is selected as soon as both are in, by the selection
// mode's rules: a precise OVARA fix wins whatever the errors, an OLIX fix 3.5 m away wins.
TEST_F(FixManagerRateTest, WithBothFixesTheSelectionIsUnchangedAtEveryRate)
{
    for (const uint32_t hertz : kRates) {
        SCOPED_TRACE(testing::Message() << hertz << " Hz");
        UseRate(hertz);
        SetMode(2);
        const double first = Now();
        for (int k = 0; k < kEpochs; ++k) {
            SCOPED_TRACE(testing::Message() << "epoch " << k);
            const double epoch = first + k * (1.0 / hertz);
            const bool precise = k % 2 == 0;
            const PositionFix ovara = precise ? PreciseOvara(epoch, 2.0, 2.0) : MakeFix(kOvara, epoch, 0.10, 0.10, 3.5);
            const auto [got, steps] = PlayEpoch({MakeFix(kOlix, epoch, 0.5, 1.6), ovara}, hertz);
            EXPECT_EQ(steps, 0);
            EXPECT_EQ(got.fix.source, precise ? kOvara : kOlix);
            EXPECT_EQ(got.fix.timeOfWeek, epoch);
        }
    }
    EXPECT_EQ(m_log.CountContaining("PosFixMgr timeout"), 0u);
    EXPECT_EQ(m_log.CountContaining("not waiting for it"), 0u);
}

// A source that went silent is waited for again from the epoch after its next fix.
TEST_F(FixManagerRateTest, ASilentSourceIsWaitedForAgainOnceItSends)
{
    UseRate(10);
    SetMode(4);
    const double first = Now();
    for (int k = 0; k < static_cast<int>(CPositionFixManager::kSilentEpochs); ++k)
        (void)PlayEpoch({MakeFix(kOlix, first + k * 0.1, 0.5, 1.0)}, 10);
    const double back = first + 0.3;
    EXPECT_EQ(PlayEpoch({MakeFix(kOlix, back, 0.5, 1.0)}, 10).second, 0);
    Put(MakeFix(kOvara, back, 0.5, 1.0)); // after its epoch was selected

    const size_t before = m_consumer.Count();
    Put(MakeFix(kOlix, back + 0.1, 0.5, 1.0));
    Settle();
    EXPECT_EQ(m_consumer.Count(), before) << "the OVARA fix is waited for again";
    Put(MakeFix(kOvara, back + 0.1, 0.5, 1.0));
    const FixConsumer::Published got = WaitForPublished(before + 1);
    EXPECT_EQ(got.fix.source, kOvara);
    EXPECT_EQ(got.fix.timeOfWeek, back + 0.1);
}

// An epoch the module missed leaves the selection time two intervals behind the next epoch's first
// fix: that epoch, and every later one, still waits for its other fix instead of timing out the
// moment it opens.
TEST_F(FixManagerRateTest, AfterAMissedEpochTheOtherFixIsStillWaitedFor)
{
    UseRate(2);
    SetMode(4);
    const double first = Now();
    EXPECT_EQ(PlayEpoch({MakeFix(kOlix, first, 0.5, 1.0), MakeFix(kOvara, first, 0.5, 1.0)}, 2).first.fix.source, kOvara);
    m_clock.AdvanceMs(500); // the epoch the module missed
    for (int k = 2; k < 5; ++k) {
        SCOPED_TRACE(testing::Message() << "epoch " << k);
        const double epoch = first + 0.5 * k;
        const size_t before = m_consumer.Count();
        Put(MakeFix(kOlix, epoch, 0.5, 1.0));
        Settle();
        EXPECT_EQ(m_consumer.Count(), before) << "selected without the OVARA fix";
        Put(MakeFix(kOvara, epoch, 0.5, 1.0));
        const FixConsumer::Published got = WaitForPublished(before + 1);
        EXPECT_EQ(got.fix.source, kOvara);
        EXPECT_EQ(got.fix.timeOfWeek, epoch);
        m_clock.AdvanceMs(500);
    }
    EXPECT_EQ(m_log.CountContaining("PosFixMgr timeout"), 0u);
}

// While the module sends no fix the empty epochs come a second apart, whatever its rate: the first
// 1.5 s after the last selection, then one each second.
TEST_F(FixManagerRateTest, WithoutFixesEmptyEpochsComeASecondApart)
{
    UseRate(5);
    ASSERT_TRUE(m_manager->IgnoreSource(kOvara));
    Put(MakeFix(kOlix, Now(), 0.5, 1.0));
    const double selected = WaitForPublished(1).timeOfWeek;
    Settle();
    for (int step = 1; step <= 40; ++step) {
        m_clock.AdvanceMs(100);
        Settle();
    }
    const auto published = m_consumer.PublishedFixes();
    ASSERT_EQ(published.size(), 4u);
    for (size_t k = 1; k < published.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "empty epoch " << k);
        EXPECT_EQ(published[k].fix.valid, 0u);
        EXPECT_NEAR(published[k].timeOfWeek, selected + 0.5 + static_cast<double>(k), 1e-6);
    }
}

// When the next epoch's fix comes before the open epoch ends (the clock stands still here), the
// open epoch is selected with what it has instead of losing both fixes.
TEST_F(FixManagerRateTest, TheNextEpochsFixClosesTheOpenEpoch)
{
    UseRate(10);
    const double first = Now();
    Put(MakeFix(kOlix, first, 0.5, 1.0));
    Put(MakeFix(kOlix, first + 0.1, 0.5, 1.0));
    const FixConsumer::Published got = WaitForPublished(1);
    EXPECT_EQ(got.fix.source, kOlix);
    EXPECT_EQ(got.fix.valid, 1u);
    EXPECT_EQ(got.fix.timeOfWeek, first);
    EXPECT_FALSE(m_log.Contains("incorrect epoch"));
}

} // namespace
