// The rangefinder host's bytes without its thread: the command frames it writes and the range and
// debug packets it reads.
#include "ProbeHost.h"
#include "SensorEvents.h"

#include "Devices/ModulePayloadWriter.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/sensors/LaserHost.h"
#include "Sensor/Senslink/Senslink.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <functional>

using olixtest::PostedEvent;
using olixtest::SensorEvents;

namespace {

// Drives CLaserHost's send and packet methods directly on the test thread. No host thread is
// started, so each call's bytes on the port, or its posted event or log line, are complete when
// the call returns.
class LaserHostPacketTest : public ::testing::Test {
protected:
    // Drains events left by an earlier test, so each later Take sees only this test's events.
    void SetUp() override { (void)SensorEvents::Take(); }
    // Deletes the config manager instance, so the next test does not inherit one.
    void TearDown() override { CConfigManager::DeleteInstance(); }

    // Builds a range packet with id 35 and sub-id 0: the time word, the range and a second word,
    // followed by a zero uint16 and a zero byte.
    static std::vector<uint8_t> RangePacket(uint32_t timeWord, uint32_t range, uint32_t second)
    {
        devices::PayloadWriter payload;
        payload.Put(timeWord).Put(range).Put(second).Put<uint16_t>(0).Put<uint8_t>(0);
        return devices::EncodeModuleFrame(35, 0, payload.Bytes());
    }
    // Queues the bytes on the scripted port, then has the host read and dispatch them straight
    // away.
    void Deliver(const std::vector<uint8_t>& bytes)
    {
        port.Receive(bytes);
        host.HandleOLIXPacket();
    }

    // Members are built in declaration order, so manager and port already exist when host is given
    // their addresses.
    olixtest::TempDataRoot root;
    LogCapture log;
    CSensorManager manager{&SensorEvents::Add};
    olixtest::ScriptedPort port;
    CLaserHost host{&manager, &port};
};

TEST_F(LaserHostPacketTest, CommandFramesAreByteExact)
{
    const uint8_t pattern[] = {1, 0};
    const olixtest::FrameCase cases[] = {
        {"measurement on", [&] { host.SendCommand(123, 1); }, {0x80, 0x7B, 0x02, 0x00, 0x00, 0x7A, 0x02, 0x80, 0x01}},
        {"measurement off", [&] { host.SendCommand(123, 0); }, {0x80, 0x7B, 0x00, 0x00, 0x00, 0x76, 0x02, 0x80, 0x01}},
        {"pointer type 2", [&] { host.SendCommand(124, 2); }, {0x80, 0x7C, 0x04, 0x00, 0x00, 0x00, 0x04, 0x80, 0x01}},
        {"width 2000", [&] { host.SendPointerWidth(2000); },
         {0x80, 0x7D, 0x10, 0x04, 0x00, 0xD0, 0x07, 0x50, 0x0A, 0x80, 0x01}},
        {"width 0x80, doubled", [&] { host.SendPointerWidth(0x0080); },
         {0x80, 0x7D, 0x10, 0x06, 0x00, 0x80, 0x80, 0x00, 0x26, 0x0C, 0x80, 0x01}},
        {"default pattern", [&] { host.SendPointerPattern(pattern, 2); },
         {0x80, 0x7D, 0x12, 0x04, 0x00, 0x01, 0x00, 0x28, 0x04, 0x80, 0x01}},
        {"override on", [&] { host.SendPowerOverride(true); },
         {0x80, 0x7D, 0x08, 0x02, 0x00, 0x17, 0x3C, 0x04, 0x80, 0x01}},
        {"override off", [&] { host.SendPowerOverride(false); },
         {0x80, 0x7D, 0x08, 0x02, 0x00, 0x07, 0x1C, 0x04, 0x80, 0x01}},
    };
    // Each case is checked only against the bytes it wrote itself. A case that writes too much or
    // too little fails on its own and does not shift the cases after it.
    olixtest::ExpectFrames(port, cases);
}

TEST_F(LaserHostPacketTest, RangePacketsBecomeRangeEventsInMilliseconds)
{
    // The expected times show the time word divided by ten and rounded to nearest: 12345 gives
    // 1235 and 12344 gives 1234. Range 2500 and the second word 77 become the first two values,
    // with count 2.
    Deliver(RangePacket(12345, 2500, 77));
    // An all-ones range means no measurement. The event is still posted, but with count 0 and
    // accuracy 0.
    Deliver(RangePacket(12344, 0xFFFFFFFF, 78));
    const std::vector<PostedEvent> events = SensorEvents::Take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sensor, SENSOR_RANGE);
    EXPECT_EQ(events[0].timeMs, 1235);
    EXPECT_EQ(events[0].values, (std::array<float, 4>{2500.0f, 77.0f, 0, 0}));
    EXPECT_EQ(events[0].count, 2);
    EXPECT_EQ(events[1].timeMs, 1234);
    EXPECT_EQ(events[1].count, 0);
    EXPECT_EQ(events[1].accuracy, 0);
}

TEST_F(LaserHostPacketTest, OtherPacketsAreLoggedOrRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        const char* logLine;
    };
    devices::PayloadWriter debug;
    const std::string text = "%s %n laser says hello";
    // The debug payload is two words, 0 and 3, then the text length as a uint16, then the text
    // bytes. It is sent as id 34, sub-id 2.
    debug.Put<uint32_t>(0).Put<uint32_t>(3).Put<uint16_t>(static_cast<uint16_t>(text.size()));
    for (char c : text)
        debug.Put(static_cast<uint8_t>(c));
    // The expected debug line contains "%s %n" word for word, so the text must be logged as data
    // and never used as a format string.
    const Case cases[] = {
        {"debug text", devices::EncodeModuleFrame(34, 2, debug.Bytes()),
         "CLaserHost::HandleOLIXPacket - Dbg \"%s %n laser says hello\""},
        {"short range packet", devices::EncodeModuleFrame(35, 0, {1, 2, 3}),
         "CLaserHost::HandleOLIXPacket - range packet too short, refused"},
        {"unknown packet", devices::EncodeModuleFrame(31, 0, {}), "CLaserHost::HandleOLIXPacket - unknown OLIX packet 31/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(c.frame);
        // The capture keeps every line from earlier cases. Because the three expected lines
        // differ, each case must add exactly one match.
        EXPECT_EQ(log.CountContaining(c.logLine), 1u);
    }
    // None of the three packets may post an event, and that includes the short range packet that
    // was refused.
    EXPECT_TRUE(SensorEvents::Take().empty());
}

} // namespace
