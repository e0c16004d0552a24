// Almanacs and ephemerides per satellite, satellite masks per system: every satellite of a
// system's range has its slot, and a number or system outside the tables is logged and dropped
// without touching any slot.
#include "ReceiverStateFixture.h"

#include "Host/OLIXSvc/comms/tests/LogLines.h"

namespace receivertest {
namespace {

// One system under test: the sub-ID its packets carry, the system index written into each record,
// and the inclusive range of satellite numbers that must each get a slot.
struct SystemCase {
    const char* name;
    uint32_t subId; // module system code
    // This value differs from subId for GLONASS (2 against 1) and SBAS (1 against 2), so the test
    // checks that lookup by sub-ID and lookup by naming system agree.
    uint8_t namingSystem;
    uint8_t first;
    uint8_t last;
};

const SystemCase kSystems[] = {
    {"GPS", 0, 0, 1, 32},
    {"GLONASS", 1, 2, 1, 24},
    {"SBAS", 2, 1, 120, 158},
    {"Galileo", 3, 3, 1, 36},
    {"QZSS", 4, 4, 193, 197},
    {"BeiDou", 5, 5, 1, 30},
};

class SatelliteSlots : public ReceiverStateTest, public testing::WithParamInterface<SystemCase> {
protected:
    // Feeds an id-5 packet with the case's sub-ID, filling in its satellite and system index
    // before it is stored. It returns the packet so the test can compare it to what the store
    // holds.
    COLIXPacketBase* FeedAlmanac(uint8_t satellite)
    {
        const SystemCase& c = GetParam();
        return Feed<AlmanacRecord>(5, c.subId, [&](AlmanacRecord& r) {
            r.satelliteNumber = satellite;
            r.systemIndex = c.namingSystem;
        });
    }
    COLIXPacketBase* FeedEphemeris(uint8_t satellite)
    {
        const SystemCase& c = GetParam();
        return Feed<NavRecord>(6, c.subId, [&](NavRecord& r) {
            r.satelliteNumber = satellite;
            r.systemIndex = c.namingSystem;
        });
    }
    // The log line the store writes when a packet has no slot, ending in the payload length; a GPS
    // almanac gives "...PacketID: 5/0 " followed by that length.
    std::string NoSlotLine(uint32_t id, const COLIXPacketBase& packet)
    {
        return "NULL StoredPacket Found! PacketID: " + std::to_string(id) + "/" + std::to_string(GetParam().subId)
             + " " + std::to_string(packet.GetPayloadLength());
    }
};

TEST_P(SatelliteSlots, EveryNumberOfTheRangeHasItsSlotAndNoOther)
{
    const SystemCase& c = GetParam();
    // Counting in uint32_t keeps n <= last from wrapping, even for a range that would end at 255.
    for (uint32_t n = c.first; n <= c.last; ++n) {
        COLIXPacketBase* almanac = FeedAlmanac(static_cast<uint8_t>(n));
        COLIXPacketBase* ephemeris = FeedEphemeris(static_cast<uint8_t>(n));
        ASSERT_EQ(m_state->Almanacs().Get(c.subId, n), almanac) << n;
        ASSERT_EQ(m_state->Ephemerides().Get(c.subId, n), ephemeris) << n;
        EXPECT_EQ(m_state->Almanacs().GetByNamingSystem(c.namingSystem, n), almanac) << n;
    }
    // Two packets per number: GPS holds 2*32 = 64, SBAS holds 2*(158-120+1) = 78.
    EXPECT_EQ(HeldPackets(), 2u * (c.last - c.first + 1u));
    EXPECT_EQ(m_state->Almanacs().LastSatellite(), c.last);

    // One number below the range, one above, and 255; for SBAS these are 119, 159 and 255.
    for (uint8_t outside : {static_cast<uint8_t>(c.first - 1), static_cast<uint8_t>(c.last + 1), uint8_t{255}}) {
        // Taken before feeding, so a rejected packet must not raise the held count.
        const uint32_t held = HeldPackets();
        COLIXPacketBase* almanac = FeedAlmanac(outside);
        COLIXPacketBase* ephemeris = FeedEphemeris(outside);
        // No slot took a reference, so after feeding each packet is back in its pool.
        EXPECT_TRUE(almanac->IsFree());
        EXPECT_TRUE(ephemeris->IsFree());
        EXPECT_EQ(HeldPackets(), held);
        EXPECT_TRUE(olixtest::Logged(m_log, NoSlotLine(5, *almanac))) << olixtest::LogText(m_log);
        EXPECT_TRUE(olixtest::Logged(m_log, NoSlotLine(6, *ephemeris)));
        // The number offered is remembered even when it has no slot.
        EXPECT_EQ(m_state->Almanacs().LastSatellite(), outside);
        EXPECT_EQ(m_state->Ephemerides().LastSatellite(), outside);
    }
}

TEST_P(SatelliteSlots, ASecondPacketForTheSatelliteReplacesTheFirst)
{
    const SystemCase& c = GetParam();
    // Using the top number of the range exercises the last slot of each table.
    COLIXPacketBase* first = FeedAlmanac(c.last);
    COLIXPacketBase* second = FeedAlmanac(c.last);
    EXPECT_EQ(m_state->Almanacs().Get(c.subId, c.last), second);
    EXPECT_TRUE(first->IsFree());
    EXPECT_EQ(HeldPackets(), 1u);
}

// Names each instance after its system, for example .../GPS.
INSTANTIATE_TEST_SUITE_P(Systems, SatelliteSlots, testing::ValuesIn(kSystems),
    [](const testing::TestParamInfo<SystemCase>& info) { return std::string(info.param.name); });

// Packets that no decoder would pass, stored directly: an unknown system code, a satellite-mask
// system beyond the slots.
TEST_F(ReceiverStateTest, UnknownSystemsSelectNoSlot)
{
    for (uint32_t id : {5u, 6u}) {
        // Codes just past the six systems (0 to 5), plus the largest byte and 32-bit values.
        for (uint32_t subId : {6u, 7u, 255u, 0xFFFFFFFFu}) {
            COLIXPacketBase* packet = m_pool->GetFreePacket(id, subId);
            ASSERT_NE(packet, nullptr);
            // Each assignment runs only when RecordOf yields a record of that type.
            if (auto* almanac = RecordOf<AlmanacRecord>(*packet))
                almanac->satelliteNumber = 1;
            if (auto* ephemeris = RecordOf<NavRecord>(*packet))
                ephemeris->satelliteNumber = 1;
            m_state->StorePacket(*packet);
            packet->Release();
            EXPECT_TRUE(packet->IsFree()) << id << "/" << subId;
        }
    }
    EXPECT_EQ(m_state->Almanacs().Get(6, 1), nullptr);
    EXPECT_EQ(m_state->Almanacs().GetByNamingSystem(6, 1), nullptr);
    // Two ids times four sub-IDs gives eight log lines.
    EXPECT_EQ(m_log.CountContaining("NULL StoredPacket Found! PacketID: "), 8u);
}

TEST_F(ReceiverStateTest, SatelliteMasksHaveOneSlotPerSystemValue)
{
    COLIXPacketBase* masks[CReceiverState::kSvMaskSystems] = {};
    for (uint8_t system = 0; system < CReceiverState::kSvMaskSystems; ++system) {
        COLIXPacketBase* packet = m_pool->GetFreePacket(26, 0);
        ASSERT_NE(packet, nullptr);
        RecordOf<SVMaskRecord>(*packet)->system = system;
        m_state->StorePacket(*packet);
        packet->Release();
        // Kept after the release, since the store's reference should still hold the packet.
        masks[system] = packet;
    }
    for (uint8_t system = 0; system < CReceiverState::kSvMaskSystems; ++system)
        EXPECT_EQ(m_state->StoredSvMask(system), masks[system]);

    // System value 7 selects no mask slot, so the packet is logged under 26/0 and freed.
    COLIXPacketBase* outside = m_pool->GetFreePacket(26, 0);
    RecordOf<SVMaskRecord>(*outside)->system = 7;
    m_state->StorePacket(*outside);
    outside->Release();
    EXPECT_TRUE(outside->IsFree());
    EXPECT_EQ(m_state->StoredSvMask(7), nullptr);
    EXPECT_EQ(m_log.CountContaining("NULL StoredPacket Found! PacketID: 26/0"), 1u);
}

TEST_F(ReceiverStateTest, KindsWithoutSlotsAreNeitherKeptNorLogged)
{
    // These ids are dropped without a log line, unlike ids whose sub-ID or satellite misses a
    // slot.
    for (uint32_t id : {17u, 25u, 27u, 28u, 29u, 34u}) {
        COLIXPacketBase* packet = m_pool->GetFreePacket(id, id == 34 ? 1 : 0);
        ASSERT_NE(packet, nullptr) << id;
        m_state->StorePacket(*packet);
        packet->Release();
        EXPECT_TRUE(packet->IsFree()) << id;
    }
    EXPECT_EQ(m_log.CountContaining("NULL StoredPacket"), 0u);
}

TEST_F(ReceiverStateTest, SubIdsWithoutSlotsAreLogged)
{
    struct Case {
        uint32_t id;
        uint32_t subId;
    };
    // Sub-IDs with no slot, for ids that do have slots under other sub-IDs.
    for (Case c : {Case{10, 1}, Case{10, 5}, Case{19, 3}, Case{4, 2}, Case{4, 6}}) {
        COLIXPacketBase* packet = m_pool->GetFreePacket(c.id, c.subId);
        ASSERT_NE(packet, nullptr);
        m_state->StorePacket(*packet);
        packet->Release();
        EXPECT_TRUE(packet->IsFree());
        // The trailing space stops "10/1" from also matching a longer sub-ID such as "10/10". Each
        // case's line must appear exactly once.
        EXPECT_EQ(m_log.CountContaining("NULL StoredPacket Found! PacketID: " + std::to_string(c.id) + "/"
                      + std::to_string(c.subId) + " "),
            1u);
    }
}

}  // namespace
}  // namespace receivertest
