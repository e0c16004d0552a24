// The receiver state manager's own work: what each packet kind leads to, the selected fix's
// publishing (LED, last known position), the tracking counts, the first-packet set-up after a
// reset, and the stop that keeps the last fix for the next start-up.
#include "ChainFixture.h"

#include "Devices/ModuleFixPayloads.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "support/WaitFor.h"

#include <bit>
#include <string>

namespace controltest {
namespace {

// A packet of any kind, for the kinds no port of this system produces.
class KindPacket final : public CPacket {
public:
    explicit KindPacket(PacketKind kind) : CPacket(77, 0, eCategoryData, kind, 0) {}
    bool Parse(const OLIXRawPacket&) override { return false; }
};

using ReceiverStateManagerTest = ChainFixture;

TEST_F(ReceiverStateManagerTest, KindsWithoutAHandlerAreLoggedOrReleased)
{
    struct Case {
        PacketKind kind;
        const char* line; // null: released without a line
    };
    const Case cases[] = {
        {eKindNMEA, "Unknown packet type (77)!"},
        {eKindUnused, "Unknown packet type (77)!"},
        {eKindBreak, nullptr}, // the break manager takes it
        {eKindMonitor, nullptr}, // the host monitor takes it, and passes over what is not its own
        {eKindAscii, nullptr},
    };
    StartChain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        KindPacket packet(c.kind);
        ASSERT_TRUE(packet.TryTake());
        const size_t before = c.line ? log.Count(c.line) : 0;
        Inject(packet);
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(packet.IsFree());
        if (c.line) {
            EXPECT_EQ(log.Count(c.line), before + 1);
        }
    }
    for (const LogCapture::Line& line : log.Lines())
        if (line.text.find("Unknown packet type") != std::string::npos) {
            EXPECT_EQ(line.level, eReportError);
        }
}

TEST_F(ReceiverStateManagerTest, SelectedFixSetsTheLedAndKeepsWholeMinutePositions)
{
    struct Case {
        uint32_t valid;
        double timeOfWeek;
        uint32_t led;
        bool savesPosition;
    };
    const Case cases[] = {
        {1, 600.4, 3, true},
        {1, 601.0, 3, false},
        {1, 659.999, 3, false},
        {0, 600.0, 2, false},
        {1, 0.0, 3, true},
    };
    StartChain();
    std::vector<std::unique_ptr<CPositionFixPacket>> fixes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeOfWeek);
        fixes.push_back(std::make_unique<CPositionFixPacket>());
        CPositionFixPacket& packet = *fixes.back();
        ASSERT_TRUE(packet.TryTake());
        PositionFix& fix = packet.Fix();
        fix.valid = c.valid;
        fix.timeOfWeek = c.timeOfWeek;
        fix.gpsWeek = 2400;
        fix.latitude = 0.8;
        fix.longitude = -0.1;
        fix.ellipsoidHeight = 312.5;
        const size_t positions = host.LastKnownPositions().size();
        Inject(packet);
        ASSERT_TRUE(Settle());
        ASSERT_FALSE(host.Leds().empty());
        EXPECT_EQ(host.Leds().back(), c.led);
        ASSERT_EQ(host.LastKnownPositions().size(), positions + (c.savesPosition ? 1 : 0));
        if (!c.savesPosition)
            continue;
        const std::array<uint32_t, 9> words = host.LastKnownPositions().back();
        const auto f64 = [&](int w) { return std::bit_cast<double>(uint64_t{words[w]} | uint64_t{words[w + 1]} << 32); };
        EXPECT_EQ(words[0], 2400u);
        EXPECT_EQ(f64(1), c.timeOfWeek);
        EXPECT_EQ(f64(3), 0.8);
        EXPECT_EQ(f64(5), -0.1);
        EXPECT_EQ(f64(7), 312.5);
    }
    // The newest fix is held as the current one until the store is emptied at the stop.
    EXPECT_FALSE(fixes.back()->IsFree());
    EXPECT_TRUE(fixes.front()->IsFree());
    StopChain();
    EXPECT_TRUE(fixes.back()->IsFree());
}

TEST_F(ReceiverStateManagerTest, TrackingStatusCountsPrimarySignalsTrackedPerSystem)
{
    StartChain();
    auto* measurement = Take<CMeasurementPacket>(4, 1);
    MeasurementRecord& record = measurement->GetRecord() = MeasurementRecord{};
    for (ChannelBlock& block : record.channels)
        std::fill(std::begin(block.signalMap), std::end(block.signalMap), int8_t{-1});
    struct Block {
        uint8_t system;
        int8_t slot;     // of the primary L1 signal
        uint32_t flags;  // of the record in that slot
    };
    const Block blocks[] = {
        {0, 0, 0x40}, {0, 2, 0x41}, {2, 1, 0x40}, {1, 0, 0x40}, // counted: 2 GPS, 1 GLONASS, 1 SBAS
        {3, 0, 0x40},                                           // Galileo is not counted
        {0, 0, 0x01},                                           // not tracked
        {0, 5, 0x40},                                           // a slot beyond the records
    };
    for (size_t i = 0; i < std::size(blocks); ++i) {
        ChannelBlock& block = record.channels[i];
        block.satelliteNumber = static_cast<uint8_t>(i + 1);
        block.system = blocks[i].system;
        block.signalMap[1] = blocks[i].slot;
        if (blocks[i].slot >= 0 && blocks[i].slot < ChannelBlock::kSlots)
            block.signals[blocks[i].slot].trackingFlags = blocks[i].flags;
    }
    Inject(*measurement);
    ASSERT_TRUE(Settle());
    const auto statuses = host.Statuses();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].status, 2u);
    EXPECT_EQ(statuses[0].gps, 2u);
    EXPECT_EQ(statuses[0].glonass, 1u);
    EXPECT_EQ(statuses[0].sbas, 1u);
}

TEST_F(ReceiverStateManagerTest, StopKeepsTheLastFullFixForTheNextStartup)
{
    StartChain();
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);
    devices::FixPayload fix;
    fix.timeOfWeek = 345600000;
    fix.week = 2400;
    fix.latitude = 0.8;
    fix.longitude = -0.1;
    fix.altitude = 300.0;
    module->Send(devices::EncodeModulePacket(fix));
    // The fix manager publishes the module's fix, which the manager hands to the LED.
    ASSERT_TRUE(olixtest::WaitFor([&] { return !host.Leds().empty(); }));
    StopChain();

    char path[300];
    std::snprintf(path, sizeof path, "%s\\FullFix", CConfigManager::GetInstance()->m_RxStateDir.Value());
    ASSERT_TRUE(FileExists(path, 0));

    // The next start-up aids the module with it: the aiding command carries the position.
    StartChain();
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);
    EXPECT_EQ(log.Count("Startup: Retrieved last known position"), 1u);
    std::vector<devices::ModuleFrame> aiding;
    for (size_t i = 0; i < module->Commands().size(); ++i)
        if (module->Commands()[i].id == 118)
            aiding.push_back(module->Commands()[i]);
    ASSERT_EQ(aiding.size(), 2u);
    EXPECT_EQ(aiding[0].payload.size(), 11u);
    EXPECT_EQ(aiding[1].payload.size(), 39u);
}

} // namespace
} // namespace controltest
