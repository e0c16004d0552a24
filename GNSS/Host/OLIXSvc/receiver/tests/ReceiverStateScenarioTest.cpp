// The state store fed what the virtual module sends: the tracking scenario's epochs, with RTK no
// fixes and RTK fixes written by the module's own payload writers after its full fixes. Every
// frame goes through the service's frame reader and module-packet pool, is stored and given back
// by the receiver, as the receiver state manager does.
#include "ReceiverStateFixture.h"

#include "Devices/ModuleFixPayloads.h"
#include "Devices/VirtualModule.h"

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace receivertest {
namespace {

// What the tracking scenario puts in, as its module would report it.
constexpr uint32_t kEpochs = 8;
constexpr uint32_t kStartMs = 345600000;
constexpr uint16_t kWeek = 2400;
constexpr uint8_t kSatellites[] = {3, 6, 9, 12, 17, 19, 22, 25};
constexpr uint8_t kL1ca = 3;
constexpr uint8_t kL2c = 7;
constexpr double kLatitude = 0.8272;
constexpr double kLongitude = 0.1490;
constexpr double kGeoidSeparation = 455.6 - 408.0;
// The fix epochs whose RTK engine has no solution yet; the later ones carry an RTK fix.
constexpr uint32_t kRtkNoFixEpochs = 2;

uint32_t EpochMs(uint32_t epoch)
{
    return kStartMs + 1000 * epoch;
}

// The RTK solution's position, set from geodetic coordinates by the closed-form WGS-84 formula.
struct RtkPosition {
    double latitude = kLatitude + 2e-7;
    double longitude = kLongitude - 3e-7;
    double height = 457.25;

    void Ecef(double (&ecef)[3]) const
    {
        constexpr double a = 6378137.0;
        constexpr double f = 1.0 / 298.257223563;
        constexpr double e2 = f * (2.0 - f);
        const double n = a / std::sqrt(1.0 - e2 * std::sin(latitude) * std::sin(latitude));
        ecef[0] = (n + height) * std::cos(latitude) * std::cos(longitude);
        ecef[1] = (n + height) * std::cos(latitude) * std::sin(longitude);
        ecef[2] = (n * (1.0 - e2) + height) * std::sin(latitude);
    }
};

// RTK fix of the scenario's epoch: six of its satellites, all GPS (system 0 in this packet).
devices::RtkFixPayload RtkFix(uint32_t epoch)
{
    devices::RtkFixPayload f;
    f.timeOfWeek = EpochMs(epoch);
    f.timeOfWeekSeconds = EpochMs(epoch) * 0.001;
    f.week = kWeek;
    f.solutionType = 9;
    f.quality = 4;
    RtkPosition().Ecef(f.ecef);
    // Row by row; the store keeps the upper triangle.
    const double covariance[9] = {0.04, 0.01, 0.02, 0.01, 0.09, 0.03, 0.02, 0.03, 0.16};
    std::copy(std::begin(covariance), std::end(covariance), f.covariance);
    f.dilutions[0] = 1.9f, f.dilutions[1] = 1.1f, f.dilutions[2] = 1.6f, f.dilutions[3] = 1.0f;
    f.residual = 0.125;
    f.carried = 2.5;
    for (uint8_t i = 2; i < std::size(kSatellites); ++i)
        f.satellites.push_back({kSatellites[i], 0, static_cast<uint8_t>(0xA0 + i)});
    f.correctionAge = 1.5;
    f.bytes[4] = 1; // precise
    f.stationId = 321;
    return f;
}

// The scenario's frames epoch by epoch, each fix epoch followed by an RTK no fix or an RTK fix.
std::vector<Bytes> ScenarioFrames()
{
    const devices::ModuleScenario scenario = devices::ModuleScenario::Tracking(kEpochs);
    std::vector<Bytes> frames;
    for (uint32_t e = 0; e < scenario.epochs.size(); ++e) {
        frames.insert(frames.end(), scenario.epochs[e].begin(), scenario.epochs[e].end());
        if (e < devices::ModuleScenario::kTrackingNoFixEpochs)
            continue;
        if (e < devices::ModuleScenario::kTrackingNoFixEpochs + kRtkNoFixEpochs)
            frames.push_back(devices::EncodeModulePacket(devices::RtkNoFixPayload{}));
        else
            frames.push_back(devices::EncodeModulePacket(RtkFix(e)));
    }
    return frames;
}

// Which slot a packet belongs in: its id and sub-ID, and for almanacs and ephemerides the
// satellite, for satellite masks the system.
using SlotKey = std::tuple<uint32_t, uint32_t, uint32_t>;

// The single-slot kinds of the scenario's ids; almanacs (5), ephemerides (6) and masks (26) have
// tables of their own, and debug lines (34) are not kept.
const std::map<uint32_t, StoredKind> kKindOfId{{2, eStoredNoFix}, {3, eStoredFullFix}, {4, eStoredMeasurement},
    {7, eStoredUtc}, {8, eStoredIono}, {10, eStoredGpsAlmanacHealth}, {11, eStoredRawNav}, {14, eStoredSvSelection},
    {15, eStoredHealth}, {16, eStoredTrackStatus}, {18, eStoredPlatform}, {19, eStoredConfig},
    {22, eStoredDgpsConfig}, {23, eStoredFeatureConfig}, {36, eStoredRtkNoFix}, {37, eStoredRtkFix},
    {38, eStoredAntennaConfig}};

class ScenarioStore : public ReceiverStateTest {
protected:
    SlotKey KeyOf(COLIXPacketBase& packet)
    {
        uint32_t which = 0;
        if (const auto* almanac = RecordOf<AlmanacRecord>(packet))
            which = almanac->satelliteNumber;
        else if (const auto* ephemeris = RecordOf<NavRecord>(packet))
            which = ephemeris->satelliteNumber;
        else if (const auto* mask = RecordOf<SVMaskRecord>(packet))
            which = mask->system;
        return {packet.GetId(), packet.GetSubId(), which};
    }

    // The packet the store holds in the slot of `key`; null when it holds none there.
    COLIXPacketBase* Holder(const SlotKey& key)
    {
        const auto [id, subId, which] = key;
        switch (id) {
        case 5:
            return m_state->Almanacs().Get(subId, which);
        case 6:
            return m_state->Ephemerides().Get(subId, which);
        case 26:
            return m_state->StoredSvMask(which);
        default: {
            const auto kind = kKindOfId.find(id);
            return kind == kKindOfId.end() ? nullptr : m_state->Stored(kind->second);
        }
        }
    }

    // Feeds every frame; after each, the frame's packet is in its slot and the pool holds exactly
    // one object per filled slot, so each replaced packet went back. Returns the newest per slot.
    std::map<SlotKey, COLIXPacketBase*> FeedScenario()
    {
        std::map<SlotKey, COLIXPacketBase*> newest;
        const std::vector<Bytes> frames = ScenarioFrames();
        for (size_t n = 0; n < frames.size(); ++n) {
            COLIXPacketBase* packet = Receive(frames[n], 0.001 * n);
            if (!packet) {
                ADD_FAILURE() << "frame " << n << " was not received";
                continue;
            }
            const SlotKey key = KeyOf(*packet);
            m_state->StorePacket(*packet);
            packet->Release();
            if (std::get<0>(key) == 34)
                EXPECT_TRUE(packet->IsFree()) << "a debug line was kept";
            else
                newest[key] = packet;
            EXPECT_EQ(Holder(key), std::get<0>(key) == 34 ? nullptr : packet) << "frame " << n << " id " << std::get<0>(key);
            EXPECT_EQ(HeldPackets(), newest.size()) << "after frame " << n << " id " << std::get<0>(key);
        }
        return newest;
    }
};

TEST_F(ScenarioStore, EverySlotHoldsTheNewestPacketAndThePoolIsFullAgainAfterwards)
{
    const std::map<SlotKey, COLIXPacketBase*> newest = FeedScenario();

    // Every id the scenario sends is kept, the GPS almanacs and ephemerides of both navigation
    // epochs (satellites 3 and 6) side by side, and the GPS satellite mask.
    for (const auto& [id, kind] : kKindOfId)
        EXPECT_NE(m_state->Stored(kind), nullptr) << "id " << id;
    for (uint8_t satellite : {kSatellites[0], kSatellites[1]}) {
        EXPECT_NE(m_state->Almanacs().Get(eModuleGps, satellite), nullptr) << int(satellite);
        EXPECT_NE(m_state->Ephemerides().Get(eModuleGps, satellite), nullptr) << int(satellite);
    }
    EXPECT_NE(m_state->StoredSvMask(0), nullptr);
    EXPECT_EQ(newest.size(), kKindOfId.size() + 5);
    for (const auto& [key, packet] : newest)
        EXPECT_EQ(Holder(key), packet) << "id " << std::get<0>(key);

    const auto* fix = RecordOf<FixRecord>(*m_state->Stored(eStoredFullFix));
    EXPECT_EQ(fix->timeOfWeek, EpochMs(kEpochs - 1));
    const auto* rtk = RecordOf<RTKFixRecord>(*m_state->Stored(eStoredRtkFix));
    EXPECT_EQ(rtk->timeOfWeek, EpochMs(kEpochs - 1));

    m_state->ReleaseAll();
    EXPECT_EQ(HeldPackets(), 0u);
}

TEST_F(ScenarioStore, TheMeasurementEpochIsTheScenarios)
{
    (void)FeedScenario();
    const COLIXPacketBase* stored = m_state->Stored(eStoredMeasurement);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetSubId(), uint32_t{eMeasurementFull});
    const MeasurementRecord& m = *RecordOf<MeasurementRecord>(*stored);
    const uint32_t epoch = kEpochs - 1;
    EXPECT_EQ(m.timeOfWeek, EpochMs(epoch));
    EXPECT_EQ(m.measurementTime, EpochMs(epoch));
    EXPECT_EQ(m.gpsWeek, kWeek);
    EXPECT_EQ(m.timeStatus, 5);
    EXPECT_DOUBLE_EQ(m.clockOffset, 12.5 + epoch);
    EXPECT_EQ(m.channelCount, std::size(kSatellites));
    EXPECT_EQ(m.clockEntryCount, 1);
    EXPECT_DOUBLE_EQ(m.clockEntries[0].term, 12.5);
    EXPECT_EQ(m.clockEntries[0].state, 2);

    for (uint8_t slot = 0; slot < MeasurementRecord::kChannels; ++slot) {
        SCOPED_TRACE(int(slot));
        const ChannelBlock& b = m.channels[slot];
        if (slot >= std::size(kSatellites)) {
            EXPECT_EQ(b.satelliteNumber, 0);
            continue;
        }
        const double range = 2.1e7 + 1e5 * slot + 0.7 * epoch;
        const auto level = static_cast<uint16_t>(380 + 10 * slot);
        EXPECT_EQ(b.satelliteNumber, kSatellites[slot]);
        EXPECT_EQ(b.system, 0);
        EXPECT_EQ(b.slotCount, 2);
        EXPECT_EQ(b.signalRecordCount, 2);
        EXPECT_EQ(b.signalMap[kL1ca], 0);
        EXPECT_EQ(b.signalMap[kL2c], 1);
        EXPECT_EQ(b.signalMap[kL1ca + 1], -1);
        EXPECT_DOUBLE_EQ(b.baseValue1, range);
        EXPECT_DOUBLE_EQ(b.baseValue2, range);
        EXPECT_DOUBLE_EQ(b.signals[0].signalValue, range / 0.1903);
        EXPECT_DOUBLE_EQ(b.signals[1].signalValue, range / 0.2442);
        EXPECT_EQ(b.signals[0].signalLevel, level);
        EXPECT_EQ(b.signals[1].signalLevel, level - 60);
        EXPECT_FLOAT_EQ(b.signals[1].offset2, 1.5f);
        EXPECT_FLOAT_EQ(b.rateValue, -450.0f + 100.0f * slot);
        EXPECT_FLOAT_EQ(b.azimuth, 0.7f * slot);
        EXPECT_FLOAT_EQ(b.elevation, 0.2f + 0.1f * slot);
        EXPECT_EQ(b.pageSends, 1);
    }
}

TEST_F(ScenarioStore, TheModulesFixBecomesTheOlixFix)
{
    (void)FeedScenario();
    const PositionFix& fix = m_state->OlixFix().Fix();
    const uint32_t epoch = kEpochs - 1;
    EXPECT_EQ(fix.source, uint32_t{eFixSourceOlix});
    EXPECT_EQ(fix.valid, 1u);
    EXPECT_EQ(fix.fixType, uint32_t{eFixOlixAutonomousT1}); // mode byte T2 set, no corrections
    EXPECT_EQ(fix.solutionFlag, 1u);
    EXPECT_DOUBLE_EQ(fix.timeOfWeek, EpochMs(epoch) * 0.001);
    EXPECT_EQ(fix.gpsWeek, kWeek);
    EXPECT_DOUBLE_EQ(fix.latitude, kLatitude + 1e-8 * epoch);
    EXPECT_DOUBLE_EQ(fix.longitude, kLongitude);
    EXPECT_DOUBLE_EQ(fix.seaLevelHeight, 408.0);
    EXPECT_DOUBLE_EQ(fix.ellipsoidHeight, 455.6);
    EXPECT_DOUBLE_EQ(fix.ecefPosition[0], 4273000.0);
    EXPECT_DOUBLE_EQ(fix.ecefPosition[1], 642000.0);
    EXPECT_DOUBLE_EQ(fix.ecefPosition[2], 4672000.0);
    EXPECT_DOUBLE_EQ(fix.clockBias, 12.5 + epoch);
    EXPECT_FLOAT_EQ(fix.clockDrift, 0.02f);
    EXPECT_FLOAT_EQ(fix.positionCovariance[0], 4.0f);
    EXPECT_FLOAT_EQ(fix.positionCovariance[3], 4.0f);
    EXPECT_FLOAT_EQ(fix.positionCovariance[5], 9.0f);
    EXPECT_FLOAT_EQ(fix.dilutions[0], 1.8f);
    EXPECT_FLOAT_EQ(fix.dilutions[3], 0.9f);
    ASSERT_EQ(fix.usedCount, std::size(kSatellites));
    for (uint8_t i = 0; i < fix.usedCount; ++i) {
        EXPECT_EQ(fix.usedNumbers[i], kSatellites[i]);
        EXPECT_EQ(fix.usedChannels[i], i);
        EXPECT_DOUBLE_EQ(fix.satelliteValues[i], 0.5 * (i % 3));
    }
    EXPECT_EQ(fix.constellationMask, eConstellationGps);
    EXPECT_DOUBLE_EQ(m_state->GeoidSeparation(), kGeoidSeparation);
}

TEST_F(ScenarioStore, TheRtkFixBecomesTheOvaraFix)
{
    (void)FeedScenario();
    const PositionFix& fix = m_state->OvaraFix().Fix();
    const PositionFix& olix = m_state->OlixFix().Fix();
    const RtkPosition position;
    EXPECT_EQ(fix.source, uint32_t{eFixSourceOvara});
    EXPECT_EQ(fix.valid, 1u); // corrections 1.5 s old, within the configuration's 60 s
    EXPECT_EQ(fix.fixType, uint32_t{eFixOvaraFixed});
    EXPECT_EQ(fix.quality, 4u);
    EXPECT_EQ(fix.precise, 1);
    EXPECT_EQ(fix.solutionFlag, 1u);
    EXPECT_DOUBLE_EQ(fix.timeOfWeek, EpochMs(kEpochs - 1) * 0.001);
    EXPECT_EQ(fix.gpsWeek, kWeek);
    EXPECT_NEAR(fix.latitude, position.latitude, 1e-9);
    EXPECT_NEAR(fix.longitude, position.longitude, 1e-9);
    EXPECT_NEAR(fix.ellipsoidHeight, position.height, 1e-3);
    EXPECT_NEAR(fix.seaLevelHeight, position.height - kGeoidSeparation, 1e-3);
    // Of the same epoch as the module's fix: its clock and velocity are taken over.
    EXPECT_DOUBLE_EQ(fix.clockBias, olix.clockBias);
    EXPECT_FLOAT_EQ(fix.clockDrift, olix.clockDrift);
    const float upperTriangle[6] = {0.04f, 0.01f, 0.02f, 0.09f, 0.03f, 0.16f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(fix.positionCovariance[i], upperTriangle[i]) << i;
    EXPECT_FLOAT_EQ(fix.correctionAge, 1.5f);
    EXPECT_EQ(fix.correctionsCurrent, 1u);
    EXPECT_EQ(fix.correctionStation, 321);
    EXPECT_FLOAT_EQ(fix.dilutions[1], 1.1f);
    EXPECT_DOUBLE_EQ(fix.carriedValue, 2.5);
    // Each satellite names the channel block that tracks it in the stored measurement epoch.
    ASSERT_EQ(fix.usedCount, std::size(kSatellites) - 2);
    for (uint8_t i = 0; i < fix.usedCount; ++i) {
        EXPECT_EQ(fix.usedNumbers[i], kSatellites[i + 2]);
        EXPECT_EQ(fix.usedSystems[i], 0);
        EXPECT_EQ(fix.usedChannels[i], i + 2);
        EXPECT_EQ(fix.satelliteBytes[i], 0xA0 + i + 2);
    }
    EXPECT_EQ(fix.constellationMask, eConstellationGps);
}

} // namespace
} // namespace receivertest
