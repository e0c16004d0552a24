// Which fix the manager publishes at the end of an epoch, by selection mode and by the fixes of
// the epoch.
#include "FixManagerFixture.h"

namespace {

// Source codes compared with fix.source. kNone marks a table row that puts no OVARA fix, so the
// manager is then never told to expect one.
constexpr uint32_t kNone = 0, kOvara = 1, kOlix = 2;

// One case of the decision table. The row sets the mode and puts the OLIX fix, then the OVARA fix
// if it has one. It then checks the source and the valid flag of the single fix published for that
// epoch.
struct Row {
    const char* what;
    uint32_t mode;
    PositionFix olix;
    PositionFix ovara; // source 0: no OVARA fix is expected or sent
    uint32_t publishedSource;
    uint32_t publishedValid;
};

// Takes the fix by value, so the shared fixtures of the table stay as they are and each row gets
// its own changed copy.
PositionFix WithType(PositionFix fix, uint32_t type)
{
    fix.fixType = type;
    return fix;
}
// The table uses quality 255 for an OVARA fix that its rows treat as not usable.
PositionFix WithQuality(PositionFix fix, uint32_t quality)
{
    fix.quality = quality;
    return fix;
}

TEST_F(FixManagerTest, DecisionTable)
{
    // Every fix of the table carries this one time. Each row's fixes therefore belong to the same
    // epoch, and the published fix must carry it too.
    const double t = kStart;
    const PositionFix goodOlix = MakeFix(kOlix, t, 0.10, 0.10);
    const PositionFix usableOvara = MakeFix(kOvara, t, 0.10, 0.10);
    const PositionFix preciseOvara = PreciseOvara(t, 0.10, 0.10);
    const PositionFix noOvara;
    // Five rows expect a published fix with valid 0: the mode 0 row with only an OVARA fix, the
    // autonomous OLIX of mode 1, mode 4 and mode 6 without a usable or precise OVARA fix, and mode
    // 8. The final count of "No position" lines checks that number.
    const Row rows[] = {
        {"mode 0, OLIX only", 0, goodOlix, noOvara, kOlix, 1},
        {"mode 0, only an OVARA fix: the empty fix", 0, Invalid(goodOlix), usableOvara, kOlix, 0},
        {"mode 1, autonomous OLIX: nothing", 1, goodOlix, noOvara, kOlix, 0},
        {"mode 1, differential OLIX", 1, WithType(goodOlix, eFixOlixSbas), noOvara, kOlix, 1},
        {"mode 3, differential OLIX of mode byte 1", 3, WithType(goodOlix, eFixOlixStationT1), noOvara, kOlix, 1},
        {"mode 2, usable OVARA alone", 2, Invalid(goodOlix), usableOvara, kOvara, 1},
        {"mode 2, precise OVARA whatever the errors", 2, MakeFix(kOlix, t, 0.01, 0.01), PreciseOvara(t, 2.0, 2.0), kOvara, 1},
        {"mode 2, 3.5 m apart: OLIX whatever the errors", 2, MakeFix(kOlix, t, 0.50, 1.6), MakeFix(kOvara, t, 0.10, 0.10, 3.5), kOlix, 1},
        {"mode 2, OLIX error within 10 %", 2, MakeFix(kOlix, t, 0.105, 2.0), MakeFix(kOvara, t, 0.10, 0.10, 1.0), kOlix, 1},
        {"mode 2, OLIX vertical 1.2 < 1.5 and < 1.1 x 1.2", 2, MakeFix(kOlix, t, 0.50, 1.2), MakeFix(kOvara, t, 0.10, 1.2, 1.0), kOlix, 1},
        {"mode 2, both vertical 1.6, no last choice", 2, MakeFix(kOlix, t, 0.50, 1.6), MakeFix(kOvara, t, 0.10, 1.6, 1.0), kOvara, 1},
        {"mode 2, OVARA without quality: OLIX", 2, goodOlix, WithQuality(usableOvara, 255), kOlix, 1},
        {"mode 4, usable OVARA over a better OLIX", 4, MakeFix(kOlix, t, 0.01, 0.01), usableOvara, kOvara, 1},
        {"mode 4, OVARA not usable: nothing", 4, goodOlix, WithQuality(usableOvara, 255), kOlix, 0},
        {"mode 5, OVARA not usable: OLIX", 5, goodOlix, WithQuality(usableOvara, 255), kOlix, 1},
        {"mode 6, usable but not precise: nothing", 6, goodOlix, usableOvara, kOlix, 0},
        {"mode 6, precise OVARA", 6, goodOlix, preciseOvara, kOvara, 1},
        {"mode 7, usable OVARA: OLIX", 7, goodOlix, usableOvara, kOlix, 1},
        {"mode 7, precise OVARA", 7, goodOlix, preciseOvara, kOvara, 1},
        {"mode 8 selects nothing", 8, goodOlix, usableOvara, kOlix, 0},
    };
    // A running total across all rows, passed to WaitForPublished. Each row therefore waits for
    // exactly one more publication than the row before it.
    size_t published = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new manager for each row, so no candidate fix or expected source carries over from the
        // last row.
        NewManager();
        SetMode(row.mode);
        // Only rows that put an OVARA fix declare OVARA as expected. The other rows end their
        // epoch on the OLIX fix alone.
        const bool withOvara = row.ovara.source != kNone;
        if (withOvara) {
            // Declared before the first fix, so the epoch opened by the OLIX fix waits for OVARA
            // as well.
            ASSERT_TRUE(m_manager->ExpectSource(kOvara));
        }
        Put(row.olix);
        if (withOvara)
            Put(row.ovara);
        // The second fix put, or the only one, is what lets the epoch end and publish.
        const FixConsumer::Published got = WaitForPublished(++published);
        EXPECT_EQ(got.fix.source, row.publishedSource);
        EXPECT_EQ(got.fix.valid, row.publishedValid);
        // The empty fix of an epoch still carries that epoch's time.
        EXPECT_EQ(got.fix.timeOfWeek, t);
        if (row.publishedValid) {
            // The published fix's receivedLatitude must equal the latitude of whichever fix the
            // row expects to win.
            const PositionFix& chosen = row.publishedSource == kOlix ? row.olix : row.ovara;
            EXPECT_EQ(got.fix.receivedLatitude, chosen.latitude);
            EXPECT_EQ(got.fix.accuracy.computed, 1u);
        }
    }
    // One line for each of the five rows that publish valid 0. All of them carry t, which the logs
    // show as 1000.0.
    EXPECT_EQ(m_log.CountContaining("PosMgrFix -> No position  1000.0"), 5u);
}

TEST_F(FixManagerTest, SelectionLogShowsEachSourceAndItsFigures)
{
    // The same fixes as the table row where both vertical errors are 1.6, here checked through the
    // log lines.
    SetMode(2);
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    Put(MakeFix(kOlix, kStart, 0.50, 1.6));
    Put(MakeFix(kOvara, kStart, 0.10, 1.6, 1.0));
    EXPECT_EQ(WaitForPublished(1).fix.source, kOvara);
    // The summary line holds the mode, then each source's valid flag with its time and two errors,
    // then the distance between the fixes.
    EXPECT_TRUE(m_log.Contains("PosMgrFix -> Fixes available Mode=2 OLIX=true(1000.0,0.50,1.60) OVARA=true(1000.0,0.10,1.60). Dist=1.00"));
    EXPECT_TRUE(m_log.Contains("PosMgrFix New OVARA Position: 0.00000898, 0.00000000, 0.0000 (1000.0,0.0) 3 "));
    EXPECT_TRUE(m_log.Contains("PosMgrFix -> Using OVARA Fix 1000.0"));

    // Both fixes of the next epoch are invalid. Their errors and the distance are logged as 0.00,
    // and the epoch publishes the empty fix.
    Put(Invalid(MakeFix(kOlix, kStart + 1, 0.50, 1.6)));
    Put(Invalid(MakeFix(kOvara, kStart + 1, 0.10, 1.6)));
    EXPECT_EQ(WaitForPublished(2).fix.valid, 0u);
    EXPECT_TRUE(m_log.Contains("PosMgrFix -> Fixes available Mode=2 OLIX=false(1001.0,0.00,0.00) OVARA=false(1001.0,0.00,0.00). Dist=0.00"));
    EXPECT_TRUE(m_log.Contains("PosMgrFix -> No position  1001.0"));
}

TEST_F(FixManagerTest, LateFixOfThePreviousEpochIsDiscardedAndTheEpochWaitsForItsOwn)
{
    SetMode(2);
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    Put(MakeFix(kOlix, kStart, 0.50, 1.6));
    Put(MakeFix(kOvara, kStart, 0.10, 1.6));
    EXPECT_EQ(WaitForPublished(1).fix.timeOfWeek, kStart);

    Put(MakeFix(kOlix, kStart + 1, 0.50, 1.6));
    // An OVARA fix still stamped kStart reaches the epoch of kStart + 1. It is logged and dropped,
    // and it does not end the epoch.
    Put(MakeFix(kOvara, kStart, 0.10, 1.6)); // late
    EXPECT_TRUE(m_log.WaitFor("PosFixMgr received valid OVARA fix at incorrect epoch (1000.0!=1001.0)"));
    // The epoch is still open and ends only when its own OVARA fix arrives.
    Put(MakeFix(kOvara, kStart + 1, 0.10, 1.6));
    const FixConsumer::Published got = WaitForPublished(2);
    EXPECT_EQ(got.fix.source, kOvara);
    EXPECT_EQ(got.fix.timeOfWeek, kStart + 1);
    // Exactly two publications: the late fix produced none of its own.
    EXPECT_EQ(m_consumer.Count(), 2u);
}

// The module's own fix states its time in milliseconds (1000300 x 0.001 = 1000.3000000000001),
// the RTK solution in seconds (1000.3): the same epoch.
TEST_F(FixManagerTest, BothSourcesOfOneEpochMeetDespiteRounding)
{
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    SetMode(4);
    Put(MakeFix(kOlix, 1000300 * 0.001, 0.5, 1.0));
    Put(MakeFix(kOvara, 1000.3, 0.5, 1.0));
    EXPECT_EQ(WaitForPublished(1).fix.source, kOvara);
    // No "incorrect epoch" line shows that the two times were matched as one epoch, rather than
    // one fix being dropped. Mode 4 with a usable OVARA fix then publishes OVARA.
    EXPECT_FALSE(m_log.Contains("incorrect epoch"));
}

TEST_F(FixManagerTest, AnEarlierSecondFixKeepsTheCandidateAndALaterOrEqualOneReplacesIt)
{
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    // The last MakeFix argument gives each fix its own latitude, so the published latitude tells
    // which OLIX fix was kept.
    const PositionFix first = MakeFix(kOlix, kStart, 0.5, 1.0, 10.0);
    Put(first);
    // Older than the candidate of kStart: it is logged as a second fix of its epoch (999.0) and
    // the candidate stays.
    Put(MakeFix(kOlix, kStart - 1, 0.5, 1.0, 20.0));
    Put(MakeFix(kOvara, kStart, 0.5, 1.0));
    EXPECT_EQ(WaitForPublished(1).fix.latitude, first.latitude);
    EXPECT_TRUE(m_log.Contains("PosMgrFix received multiple OLIX  fixes for epoch 999.0"));

    const PositionFix again = MakeFix(kOlix, kStart + 1, 0.5, 1.0, 30.0);
    // Two OLIX fixes of the same time: the one put last replaces the first, so equal times
    // replace.
    Put(MakeFix(kOlix, kStart + 1, 0.5, 1.0, 10.0));
    Put(again);
    Put(MakeFix(kOvara, kStart + 1, 0.5, 1.0));
    EXPECT_EQ(WaitForPublished(2).fix.latitude, again.latitude);
}

// With an expected source that never delivers, each epoch ends by time-out: the first 1.5 s after
// the selection time set by the first fix (its time less one interval), then one interval apart.
TEST_F(FixManagerTest, MissingSourceEndsEachEpochByTimeOut)
{
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    // Only OLIX arrives while OVARA is expected, so every epoch has to end by time-out.
    Put(MakeFix(kOlix, kStart, 0.5, 1.0));
    Settle();
    // 13 steps of 200 ms cover 2.6 s. The deadlines at kStart + 0.5, 1.5 and 2.5 are each first
    // seen at the next step: 0.6, 1.6 and 2.6.
    for (int step = 1; step <= 13; ++step) {
        m_clock.AdvanceMs(200);
        Settle();
    }
    const auto published = m_consumer.PublishedFixes();
    ASSERT_EQ(published.size(), 3u);
    EXPECT_NEAR(published[0].timeOfWeek, kStart + 0.6, 1e-6);
    EXPECT_NEAR(published[1].timeOfWeek, kStart + 1.6, 1e-6);
    EXPECT_NEAR(published[2].timeOfWeek, kStart + 2.6, 1e-6);
    EXPECT_EQ(published[0].fix.source, kOlix);
    EXPECT_EQ(published[0].fix.valid, 1u);
    EXPECT_EQ(published[1].fix.valid, 0u); // no fix came: the empty fix of the last epoch's time
    EXPECT_EQ(published[1].fix.timeOfWeek, kStart);
    // Three time-outs, one per publication. This includes the first, which held a valid OLIX fix
    // but was still waiting for OVARA.
    EXPECT_EQ(m_log.CountContaining("PosFixMgr timeout waiting for fix!"), 3u);
}

// A stall or a step of the clock leaves the selection time seconds behind: it catches up rather
// than timing out on every pass, so the second after a 10 s step has at most two empty epochs, not
// one for each second that was missed.
TEST_F(FixManagerTest, AClockStepPublishesNoBurstOfEmptyEpochs)
{
    // No source is expected here, so this OLIX fix alone publishes at once.
    Put(MakeFix(kOlix, kStart, 0.5, 1.0));
    ASSERT_EQ(WaitForPublished(1).fix.valid, 1u);
    Settle();
    // A 10 s jump, then ten 100 ms steps: one more second of passes, after which at most two empty
    // epochs may appear.
    m_clock.AdvanceMs(10000);
    Settle();
    for (int step = 1; step <= 10; ++step) {
        m_clock.AdvanceMs(100);
        Settle();
    }
    const auto published = m_consumer.PublishedFixes();
    // Everything after the first, valid, publication must be an empty fix.
    const size_t empty = published.size() - 1;
    EXPECT_GE(empty, 1u);
    EXPECT_LE(empty, 2u);
    for (size_t k = 1; k < published.size(); ++k)
        EXPECT_EQ(published[k].fix.valid, 0u);
}

TEST_F(FixManagerTest, IgnoredSourceIsNotWaitedFor)
{
    ASSERT_TRUE(m_manager->ExpectSource(kOvara));
    // Ignoring a source overrides expecting it, so the OLIX fix alone ends the epoch without a
    // time-out.
    ASSERT_TRUE(m_manager->IgnoreSource(kOvara));
    Put(MakeFix(kOlix, kStart, 0.5, 1.0));
    EXPECT_EQ(WaitForPublished(1).fix.source, kOlix);
    EXPECT_EQ(m_log.CountContaining("PosFixMgr timeout"), 0u);
}

TEST_F(FixManagerTest, SettingsCallsAcceptOnlyTheirSourcesAndMaskBits)
{
    // Only the two source codes are accepted. 0, and 3 beyond the last code, are refused by both
    // calls.
    EXPECT_FALSE(m_manager->ExpectSource(0));
    EXPECT_FALSE(m_manager->ExpectSource(3));
    EXPECT_FALSE(m_manager->IgnoreSource(0));
    EXPECT_FALSE(m_manager->IgnoreSource(3));

    // The last member is the mask, and 0 selects no field. The call fails and leaves the starting
    // values in place: mode 0, wordB all ones and flag 0.
    CorrectionInfo info{5, 0x1234, 1, 0};
    EXPECT_FALSE(m_manager->SetCorrectionInfo(info));
    CorrectionInfo got = m_manager->GetCorrectionInfo();
    EXPECT_EQ(got.mode, 0u);
    EXPECT_EQ(got.wordB, 0xFFFFFFFFu);
    EXPECT_EQ(got.correctionFlag, 0u);
    // Each call with a single mask bit is accepted and sets its one field. After the three calls
    // all three fields hold the values of info.
    for (uint8_t bit : {CorrectionInfo::kMode, CorrectionInfo::kWordB, CorrectionInfo::kCorrectionFlag}) {
        info.mask = bit;
        EXPECT_TRUE(m_manager->SetCorrectionInfo(info));
    }
    got = m_manager->GetCorrectionInfo();
    EXPECT_EQ(got.mode, 5u);
    EXPECT_EQ(got.wordB, 0x1234u);
    EXPECT_EQ(got.correctionFlag, 1u);
}

} // namespace
