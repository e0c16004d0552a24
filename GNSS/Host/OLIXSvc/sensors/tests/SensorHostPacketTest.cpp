// The sensor board host's bytes without its thread: the command frames it writes, the time stamps it
// gives the board's sample packets (tick wrap, week end, resynchronisation, words at their edges) and
// the packets it refuses.
#include "ProbeHost.h"
#include "SensorEvents.h"

#include "Devices/ModulePayloadWriter.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/sensors/SensorHost.h"
#include "Platform/ManualClock.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

using olixtest::SensorEvents;

namespace {

class SensorHostPacketTest : public ::testing::Test {
protected:
    void SetUp() override { (void)SensorEvents::Take(); }
    void TearDown() override { CConfigManager::DeleteInstance(); }

    // A data packet of `count` samples whose first time word is `timeWord`; `announced` overrides the
    // count field.
    static std::vector<uint8_t> DataPacket(int32_t timeWord, uint16_t count, int announced = -1)
    {
        devices::PayloadWriter payload;
        payload.Put<uint16_t>(announced < 0 ? count : static_cast<uint16_t>(announced));
        for (uint16_t i = 0; i < count; ++i) {
            payload.Put<int32_t>(timeWord);
            for (int v = 0; v < 10; ++v)
                payload.Put<int32_t>(100 * i + v);
        }
        return devices::EncodeModuleFrame(31, 0, payload.Bytes());
    }
    // Hands `bytes` to the host as the board would, and returns the sample time it gave them.
    int64_t Deliver(const std::vector<uint8_t>& bytes)
    {
        port.Receive(bytes);
        host.HandleOLIXPacket();
        return host.LastSampleTime();
    }
    // UTC `hour:minute:second.ms` of 2026-12-12, a Saturday: the last day of a GPS week.
    static plat::FileTime Saturday(uint16_t hour, uint16_t minute, uint16_t second, uint16_t ms)
    {
        plat::FileTime time = 0;
        EXPECT_TRUE(plat::SystemTimeToFileTime({2026, 12, 0, 12, hour, minute, second, ms}, time));
        return time;
    }

    olixtest::TempDataRoot root;
    LogCapture log;
    plat::ManualClock clock{Saturday(12, 0, 0, 0)};
    CSensorManager manager{&SensorEvents::Add};
    olixtest::ScriptedPort port;
    CSensorHost host{&manager, &port};
};

TEST_F(SensorHostPacketTest, CommandFramesAreByteExact)
{
    const olixtest::FrameCase cases[] = {
        {"poll", [&] { host.SendCommand(215, 0); }, {0x80, 0xD7, 0x00, 0x00, 0x00, 0x2E, 0x06, 0x80, 0x01}},
        {"sensors on", [&] { host.SendSensorConfig(1); },
         {0x80, 0x7A, 0x00, 0x0C, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x36, 0x04, 0x80, 0x01}},
        {"sensors off", [&] { host.SendSensorConfig(0); },
         {0x80, 0x7A, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x34, 0x04, 0x80, 0x01}},
    };
    olixtest::ExpectFrames(port, cases);
}

TEST_F(SensorHostPacketTest, PlainMillisecondsAreTakenAsTheyAreAndTheNextTickResynchronises)
{
    EXPECT_EQ(Deliver(DataPacket(5000, 1)), 5000);
    // 12:00:00 UTC on a Saturday with no leap seconds known: 6 days and 12 hours into the week.
    constexpr int64_t kNoonOfWeek = (6 * 86400 + 12 * 3600) * 1000LL;
    EXPECT_EQ(Deliver(DataPacket(-30000, 1)), kNoonOfWeek);
    clock.AdvanceMs(250);
    EXPECT_EQ(Deliver(DataPacket(-30250, 1)), kNoonOfWeek + 250);
    // Every sample of a packet carries the packet's time.
    (void)SensorEvents::Take();
    Deliver(DataPacket(-30300, 3));
    for (const olixtest::PostedEvent& e : SensorEvents::Take())
        EXPECT_EQ(e.timeMs, kNoonOfWeek + 300);
}

TEST_F(SensorHostPacketTest, TheSixteenBitTickWrapsForward)
{
    Deliver(DataPacket(0, 1));
    const int64_t first = Deliver(DataPacket(-65000, 1));
    // The tick 0 is sent as 65536, the same point of the cycle.
    EXPECT_EQ(Deliver(DataPacket(-65536, 1)), first + 536);
    EXPECT_EQ(Deliver(DataPacket(-10, 1)), first + 546);
    EXPECT_EQ(Deliver(DataPacket(-464, 1)), first + 1000);
    EXPECT_EQ(Deliver(DataPacket(-200, 1)), first + 1000 + 65272);
}

// The end of the GPS week is no tick wrap, and its last instant is the next week's first, also where
// the seconds of week come out a hair below it (a base of 23:59:59.011 and 989 ms on).
TEST_F(SensorHostPacketTest, TheEndOfTheGpsWeekIsNoTickWrap)
{
    struct Step {
        int32_t tick;
        int64_t time;
    };
    struct Case {
        uint16_t ms; // of the base, 23:59:59 on the week's last day
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {900, {{1000, 604799900}, {1200, 100}, {1300, 200}}},
        {11, {{1000, 604799011}, {1988, 604799999}, {1989, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        clock.SetHostUtc(Saturday(23, 59, 59, c.ms));
        Deliver(DataPacket(0, 1));
        for (const Step& step : c.steps)
            EXPECT_EQ(Deliver(DataPacket(-step.tick, 1)), step.time) << step.tick;
    }
}

// A tick the board cannot count is refused with its line and leaves the time keeping as it was: the
// most negative word has no 32-bit opposite, and a garbled tick taken in would pass for a wrap and
// put every later sample a tick cycle late. Plain milliseconds are taken as sent, a week or more too.
TEST_F(SensorHostPacketTest, TimeWordsAtTheirEdges)
{
    constexpr int64_t kNoonOfWeek = (6 * 86400 + 12 * 3600) * 1000LL;
    constexpr int64_t kRefused = -1;
    struct Case {
        int32_t word;
        int64_t time; // kRefused: no samples, the last time kept
        const char* logLine;
    };
    const Case cases[] = {
        {0, 0, nullptr},
        {-65000, kNoonOfWeek, nullptr},
        {INT32_MIN, kRefused, "CSensorHost::HandleOLIXPacket - tick 2147483648 beyond 16 bits refused"},
        {-65537, kRefused, "CSensorHost::HandleOLIXPacket - tick 65537 beyond 16 bits refused"},
        {-65536, kNoonOfWeek + 536, nullptr},
        {-464, kNoonOfWeek + 1000, nullptr},
        {604800000, 604800000, nullptr},
        {INT32_MAX, INT32_MAX, nullptr},
        {604799999, 604799999, nullptr},
        {-1, kNoonOfWeek, nullptr},
        {-2, kNoonOfWeek + 1, nullptr},
    };
    int64_t last = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        if (c.time != kRefused)
            last = c.time;
        EXPECT_EQ(Deliver(DataPacket(c.word, 1)), last);
        EXPECT_EQ(SensorEvents::Take().size(), c.time == kRefused ? 0u : 3u);
        if (c.logLine) {
            EXPECT_EQ(log.CountContaining(c.logLine), 1u);
        }
    }
    EXPECT_EQ(log.CountContaining("refused"), 2u);
}

TEST_F(SensorHostPacketTest, PacketsThatDoNotHoldAreRefusedOrCutToTheirWholeSamples)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        size_t rawEvents;
        const char* logLine;
    };
    std::vector<uint8_t> cut = DataPacket(5000, 3, 5);
    const Case cases[] = {
        {"count beyond the record", DataPacket(5000, 3, 500), 0,
         "CSensorHost::HandleOLIXPacket - sensor data refused, 0 whole samples"},
        {"count beyond the payload", cut, 9, "CSensorHost::HandleOLIXPacket - sensor data refused, 3 whole samples"},
        {"unknown packet", devices::EncodeModuleFrame(40, 2, {1, 2, 3}), 0,
         "CSensorHost::HandleOLIXPacket - unknown OLIX packet 40/2"},
        {"configuration report", devices::EncodeModuleFrame(32, 0, {}), 0, "SENSOR CFG"},
        {"calibration report", devices::EncodeModuleFrame(33, 0, {}), 0, "SENSOR CALIBRATION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(c.frame);
        EXPECT_EQ(SensorEvents::Take().size(), c.rawEvents);
        EXPECT_EQ(log.CountContaining(c.logLine), 1u);
    }
}

} // namespace
