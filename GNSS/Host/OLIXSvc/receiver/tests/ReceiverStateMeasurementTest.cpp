// Measurement epochs assembled from the header, block messages and footer, and the time updates
// that full fixes and full measurements bring.
#include "ReceiverStateFixture.h"

#include "Host/OLIXSvc/comms/tests/LogLines.h"
#include "Host/OLIXSvc/core/TimeBase.h"

namespace receivertest {
namespace {

// 345678 ms, which the time base reports as the whole second 345.0.
constexpr uint32_t kEpochMs = 345678;

// Feeds the parts of one epoch with the header, blocks and footer sub-IDs, all at kEpochMs unless
// told otherwise.
class MeasurementEpoch : public ReceiverStateTest {
public:
    void FeedHeader(uint8_t channels, uint8_t messages, uint8_t timeStatus = 3)
    {
        Feed<MeasurementRecord>(4, eMeasurementHeader, [&](MeasurementRecord& r) {
            r.timeOfWeek = kEpochMs;
            r.channelCount = channels;
            r.messageCount = messages;
            r.gpsWeek = 2345;
            r.timeStatus = timeStatus;
        });
    }
    // A block message carrying a block in each of `slots` (satellite number = slot + 1).
    void FeedBlocks(uint8_t number, std::initializer_list<uint8_t> slots, uint32_t timeOfWeek = kEpochMs)
    {
        Feed<MeasurementRecord>(4, eMeasurementBlocks, [&](MeasurementRecord& r) {
            r.timeOfWeek = timeOfWeek;
            r.blockMessageNumber = number;
            // The count of blocks in this message, one per slot.
            r.blockMessageCount = static_cast<uint8_t>(slots.size());
            for (uint8_t slot : slots) {
                r.channels[slot].carried = true;
                r.channels[slot].satelliteNumber = static_cast<uint8_t>(slot + 1);
                // Slot 20 gives an azimuth of 10.0, checked below.
                r.channels[slot].azimuth = 0.5f * slot;
            }
        });
    }
    COLIXPacketBase* FeedFooter(uint32_t timeOfWeek = kEpochMs)
    {
        return Feed<MeasurementRecord>(4, eMeasurementFooter, [&](MeasurementRecord& r) { r.timeOfWeek = timeOfWeek; });
    }
    const MeasurementRecord* StoredEpoch()
    {
        // Null while no full epoch is stored.
        COLIXPacketBase* stored = m_state->Stored(eStoredMeasurement);
        return stored ? RecordOf<MeasurementRecord>(*stored) : nullptr;
    }
};

TEST_F(MeasurementEpoch, HeaderBlocksAndFooterMakeOneFullEpoch)
{
    FeedHeader(3, 2);
    FeedBlocks(0, {4, 9});
    FeedBlocks(1, {20});
    EXPECT_EQ(m_state->Stored(eStoredMeasurement), nullptr); // nothing before the footer
    COLIXPacketBase* footer = FeedFooter();

    // The footer's own pool object becomes the stored epoch, with its sub-ID changed to the full
    // form.
    ASSERT_EQ(m_state->Stored(eStoredMeasurement), footer);
    EXPECT_EQ(footer->GetSubId(), uint32_t{eMeasurementFull});
    const MeasurementRecord& epoch = *StoredEpoch();
    EXPECT_EQ(epoch.timeOfWeek, kEpochMs);
    EXPECT_EQ(epoch.channelCount, 3);
    EXPECT_EQ(epoch.gpsWeek, 2345);
    uint32_t blocks = 0;
    for (uint8_t slot = 0; slot < MeasurementRecord::kChannels; ++slot) {
        const bool expected = slot == 4 || slot == 9 || slot == 20;
        EXPECT_EQ(epoch.channels[slot].satelliteNumber, expected ? slot + 1 : 0) << int(slot);
        blocks += epoch.channels[slot].satelliteNumber != 0;
    }
    EXPECT_EQ(blocks, 3u);
    EXPECT_FLOAT_EQ(epoch.channels[20].azimuth, 10.0f);
    // A full epoch with time status 3 sets the time base to its whole second.
    EXPECT_EQ(CTimeBase::GetInstance()->GetWeek(), 2345u);
    EXPECT_DOUBLE_EQ(CTimeBase::GetInstance()->GetReportedTimeOfWeek(), 345.0);
}

struct BrokenEpochCase {
    const char* name;
    std::function<void(MeasurementEpoch&)> parts; // after a header of 3 channels in 2 messages
};

class BrokenEpoch : public MeasurementEpoch, public testing::WithParamInterface<BrokenEpochCase> {};

TEST_P(BrokenEpoch, StoresNothing)
{
    FeedHeader(3, 2);
    GetParam().parts(*this);
    COLIXPacketBase* footer = FeedFooter();
    EXPECT_EQ(m_state->Stored(eStoredMeasurement), nullptr);
    // A refused footer must be back in the pool, and the assembly must be cleared for the next
    // epoch.
    EXPECT_TRUE(footer->IsFree());
    EXPECT_EQ(m_state->Assembly().Epoch().channels[4].satelliteNumber, 0); // cleared
    // A broken epoch must not set the time, which stays at SetUp's week 0.
    EXPECT_EQ(CTimeBase::GetInstance()->GetWeek(), 0u);
}

// The header announces 3 channels in 2 messages. Each case breaks one of these: a block message at
// another epoch time, only one message, message numbers 0 and 2, a repeated slot, or only two
// blocks in all.
const BrokenEpochCase kBrokenEpochs[] = {
    {"BlockMessageOfAnotherEpoch", [](MeasurementEpoch& t) { t.FeedBlocks(0, {4, 9}, kEpochMs + 1000); t.FeedBlocks(1, {20}); }},
    {"SecondMessageMissing", [](MeasurementEpoch& t) { t.FeedBlocks(0, {4, 9}); }},
    {"MessageNumberBeyondTheCount", [](MeasurementEpoch& t) { t.FeedBlocks(0, {4, 9}); t.FeedBlocks(2, {20}); }},
    // The second message's block lands in a slot already filled: one copy fewer than it carries.
    {"BlockInAFilledSlot", [](MeasurementEpoch& t) { t.FeedBlocks(0, {4, 9}); t.FeedBlocks(1, {9}); }},
    {"OneChannelShort", [](MeasurementEpoch& t) { t.FeedBlocks(0, {4}); t.FeedBlocks(1, {20}); }},
};

INSTANTIATE_TEST_SUITE_P(Parts, BrokenEpoch, testing::ValuesIn(kBrokenEpochs),
    [](const testing::TestParamInfo<BrokenEpochCase>& info) { return std::string(info.param.name); });

TEST_F(MeasurementEpoch, FooterOfAnotherEpochStoresNothing)
{
    FeedHeader(1, 1);
    FeedBlocks(0, {7});
    // The footer is 1000 ms later than the header, so the epoch is refused and the footer is
    // freed.
    EXPECT_TRUE(FeedFooter(kEpochMs + 1000)->IsFree());
    EXPECT_EQ(m_state->Stored(eStoredMeasurement), nullptr);
}

TEST_F(MeasurementEpoch, FullFormIsStoredAndOnlyAGoodTimeStatusSetsTheTime)
{
    // Both statuses are stored, but only status 3 sets the week: 2003, while status 2 leaves 0.
    for (uint8_t timeStatus : {2, 3}) {
        COLIXPacketBase* full = Feed<MeasurementRecord>(4, eMeasurementFull, [&](MeasurementRecord& r) {
            r.timeOfWeek = 1999 + timeStatus * 1000u;
            r.gpsWeek = static_cast<uint16_t>(2000 + timeStatus);
            r.timeStatus = timeStatus;
        });
        EXPECT_EQ(m_state->Stored(eStoredMeasurement), full);
        EXPECT_EQ(CTimeBase::GetInstance()->GetWeek(), timeStatus == 3 ? 2003u : 0u);
    }
    // From the status 3 pass, 1999 + 3000 = 4999 ms, cut to the whole second 4.0.
    EXPECT_DOUBLE_EQ(CTimeBase::GetInstance()->GetReportedTimeOfWeek(), 4.0); // 4999 ms, whole seconds
}

TEST_F(ReceiverStateTest, FullFixSetsTheTimeBaseAndTheGeoidSeparation)
{
    Feed<FixRecord>(3, 1, [](FixRecord& r) {
        r.timeOfWeek = 123456;
        r.gpsWeek = 2222;
        r.ellipsoidHeight = 250.5;
        r.altitude = 200.25;
    }, 17.0);
    EXPECT_EQ(CTimeBase::GetInstance()->GetWeek(), 2222u);
    EXPECT_DOUBLE_EQ(CTimeBase::GetInstance()->GetReportedTimeOfWeek(), 123.456);
    // 250.5 − 200.25.
    EXPECT_DOUBLE_EQ(m_state->GeoidSeparation(), 50.25);
    m_state->ReleaseAll();
    // ReleaseAll also resets the geoid separation.
    EXPECT_DOUBLE_EQ(m_state->GeoidSeparation(), 0.0);
}

}  // namespace
}  // namespace receivertest
