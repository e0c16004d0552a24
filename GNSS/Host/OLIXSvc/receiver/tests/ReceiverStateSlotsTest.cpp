// The store's slots: each kind keeps its newest packet and gives the older one back to its pool;
// packets whose sub-ID, satellite or system selects no slot are logged and never kept.
#include "ReceiverStateFixture.h"

#include "Host/OLIXSvc/comms/tests/LogLines.h"

namespace receivertest {
namespace {

// One single-slot kind: its id and sub-ID, and how to give its record a valid content.
struct SingleSlotCase {
    const char* name;
    uint32_t id;
    uint32_t subId;
    StoredKind kind;
};

const SingleSlotCase kSingleSlots[] = {
    {"NoFix", 2, 0, eStoredNoFix},
    {"FullFix", 3, 1, eStoredFullFix},
    {"RTKNoFix", 36, 0, eStoredRtkNoFix},
    {"RTKFix", 37, 0, eStoredRtkFix},
    {"UTC", 7, 0, eStoredUtc},
    {"Iono", 8, 0, eStoredIono},
    {"GPSMsg", 9, 0, eStoredGpsMessage},
    {"GpsAlmanacHealth", 10, 0, eStoredGpsAlmanacHealth},
    {"QzssAlmanacHealth", 10, 4, eStoredQzssAlmanacHealth},
    {"RawNav", 11, 0, eStoredRawNav},
    {"WAASMsg", 12, 0, eStoredWaasMessage},
    {"WAASIon", 13, 0, eStoredWaasIono},
    {"SVSel", 14, 0, eStoredSvSelection},
    {"Health", 15, 0, eStoredHealth},
    {"TrackStat", 16, 0, eStoredTrackStatus},
    {"Platform", 18, 0, eStoredPlatform},
    {"Cfg", 19, 1, eStoredConfig},
    {"LastCorr", 20, 0, eStoredLastCorrection},
    {"ExtCorr", 21, 0, eStoredExtCorrection},
    {"DGPSCfg", 22, 0, eStoredDgpsConfig},
    {"FeatureCfg", 23, 0, eStoredFeatureConfig},
    {"Barometer", 24, 0, eStoredBarometer},
    {"GalSysData", 30, 3, eStoredGalSysData},
    {"AntCfg", 38, 0, eStoredAntennaConfig},
};

class SingleSlot : public ReceiverStateTest, public testing::WithParamInterface<SingleSlotCase> {};

TEST_P(SingleSlot, HoldsTheNewestPacketAndGivesTheOlderBack)
{
    const SingleSlotCase& c = GetParam();
    COLIXPacketBase* first = Receive(PlainFrame(c.id, c.subId));
    ASSERT_NE(first, nullptr);
    m_state->StorePacket(*first);
    EXPECT_EQ(m_state->Stored(c.kind), first);
    EXPECT_EQ(first->References().Count(), 2); // the receiver's and the store's
    first->Release();

    COLIXPacketBase* second = Receive(PlainFrame(c.id, c.subId));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    m_state->StorePacket(*second);
    second->Release();
    EXPECT_EQ(m_state->Stored(c.kind), second);
    EXPECT_TRUE(first->IsFree());
    EXPECT_EQ(second->References().Count(), 1);

    // Storing the held packet again keeps it.
    m_state->StorePacket(*second);
    EXPECT_EQ(m_state->Stored(c.kind), second);
    EXPECT_EQ(second->References().Count(), 1);

    m_state->ReleaseAll();
    EXPECT_EQ(m_state->Stored(c.kind), nullptr);
    EXPECT_EQ(HeldPackets(), 0u);
}

// Emptying the store gives back the store's references only: a packet another holder still reads
// is not handed out again by its pool.
TEST_F(ReceiverStateTest, ReleaseAllLeavesOtherHoldersTheirReferences)
{
    COLIXPacketBase* packet = Receive(PlainFrame(15, 0));
    ASSERT_NE(packet, nullptr);
    m_state->StorePacket(*packet);
    m_state->ReleaseAll();
    EXPECT_EQ(m_state->Stored(eStoredHealth), nullptr);
    EXPECT_EQ(packet->References().Count(), 1);
    packet->Release();
}

TEST_F(ReceiverStateTest, CurrentFixIsHeldByOneReference)
{
    auto first = std::make_unique<CPositionFixPacket>();
    auto second = std::make_unique<CPositionFixPacket>();
    ASSERT_TRUE(first->TryTake());
    ASSERT_TRUE(second->TryTake());
    m_state->SetCurrentFix(*first);
    first->Release(); // the fix manager's reference
    EXPECT_EQ(m_state->CurrentFix(), first.get());
    EXPECT_FALSE(first->IsFree());
    m_state->SetCurrentFix(*second);
    second->Release();
    EXPECT_TRUE(first->IsFree());
    m_state->ReleaseAll();
    EXPECT_EQ(m_state->CurrentFix(), nullptr);
    EXPECT_TRUE(second->IsFree());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SingleSlot, testing::ValuesIn(kSingleSlots),
    [](const testing::TestParamInfo<SingleSlotCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace receivertest
