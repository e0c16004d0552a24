// The host base without its thread: framing and dispatch of the device's bytes, the commands and
// their acknowledgements, the power states that hold the device back.
#include "ProbeHost.h"

#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Platform/ManualClock.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

using olixtest::ProbeHost;
using olixtest::ScriptedPort;

namespace {

// Frames written from the module framing's rules by hand.
const std::vector<uint8_t> kPoll215 = {0x80, 0xD7, 0x00, 0x00, 0x00, 0x2E, 0x06, 0x80, 0x01};
const std::vector<uint8_t> kAck215Accepted = {0x80, 0x11, 0x00, 0x0E, 0x00, 0xD7, 0x00, 0x01,
                                              0x00, 0x00, 0x00, 0x00, 0x6E, 0x06, 0x80, 0x01};
const std::vector<uint8_t> kAck122Accepted = {0x80, 0x11, 0x00, 0x0E, 0x00, 0x7A, 0x00, 0x01,
                                              0x00, 0x00, 0x00, 0x00, 0x34, 0x04, 0x80, 0x01};
// Sensors on (122/0) carries six payload bytes.
const std::vector<uint8_t> kSensorsOn = {0x80, 0x7A, 0x00, 0x0C, 0x00, 0x01, 0x00, 0x0A,
                                         0x00, 0x0A, 0x00, 0x36, 0x04, 0x80, 0x01};

// The host is built on the scripted port: bytes given to port.Receive are what HandleOLIXPacket
// reads, and SendCommand's output is read back with port.Written. The port is declared before the
// host, so it exists when its address is taken and outlives the host.
class SensorHostBaseTest : public ::testing::Test {
protected:
    olixtest::TempDataRoot root;
    ScriptedPort port;
    ProbeHost host{&port};
};

TEST_F(SensorHostBaseTest, AcknowledgementsAreHeldAndOtherFramesGoToTheSubclass)
{
    LogCapture log;
    std::vector<uint8_t> bytes = kSensorsOn;
    bytes.insert(bytes.end(), {0x00, 0x42}); // noise between frames
    bytes.insert(bytes.end(), kAck215Accepted.begin(), kAck215Accepted.end());
    port.Receive(bytes);

    // One call takes the data frame, skips the two noise bytes and takes the acknowledgement. Only
    // the data frame reaches Packets, while the acknowledgement is held in m_Ack instead.
    EXPECT_EQ(host.HandleOLIXPacket(), 1);
    const auto packets = host.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].id, 122);
    EXPECT_EQ(packets[0].subId, 0);
    EXPECT_EQ(packets[0].payload, (std::vector<uint8_t>{0x01, 0x00, 0x0A, 0x00, 0x0A, 0x00}));
    EXPECT_EQ(host.m_Ack.received, 1);
    EXPECT_EQ(host.m_Ack.id, 0xD7);
    EXPECT_EQ(host.m_Ack.subId, 0);
    EXPECT_EQ(host.m_Ack.status, 1);
    EXPECT_EQ(host.m_Ack.reason, 0u);
    EXPECT_TRUE(log.WaitFor("CSensorHostBase::HandleOLIXPacket - Ack status=1 reason=0"));
}

TEST_F(SensorHostBaseTest, WaitingBytesAreReadInChunksOfTheReadBuffer)
{
    std::vector<uint8_t> bytes(10000, 0x55);
    // A frame split across the first chunk boundary still arrives whole.
    std::copy(kSensorsOn.begin(), kSensorsOn.end(), bytes.begin() + 4090);
    port.Receive(bytes);
    host.HandleOLIXPacket();
    EXPECT_EQ(port.Reads(), (std::vector<uint32_t>{4096, 4096, 1808}));
    ASSERT_EQ(host.Packets().size(), 1u);
    EXPECT_EQ(host.Packets()[0].id, 122);
}

TEST_F(SensorHostBaseTest, ACommandIsABareFrameAndItsAcknowledgementIsChecked)
{
    // The frozen clock keeps the acknowledgement wait from running out during this test.
    plat::ManualClock clock;
    host.SendCommand(0xD7, 0);
    EXPECT_EQ(port.Written(), kPoll215);

    // 9 is a sentinel, so a write by CheckAck is visible.
    uint8_t timedOut = 9;
    uint8_t status = 9;
    EXPECT_EQ(host.CheckAck(0xD7, 0, timedOut, status), 0); // nothing yet
    EXPECT_EQ(timedOut, 0);

    port.Receive(kAck215Accepted);
    host.HandleOLIXPacket();
    EXPECT_EQ(host.CheckAck(0xD7, 0, timedOut, status), 1);
    EXPECT_EQ(status, 1);
    // Checking does not use up a matching acknowledgement.
    EXPECT_EQ(host.CheckAck(0xD7, 0, timedOut, status), 1); // it stays held

    // An acknowledgement of another command, or of another sub-ID of this one, is dropped at the
    // first check.
    for (const auto& [id, subId] : {std::pair<uint8_t, uint8_t>{0x7A, 0}, {0xD7, 1}}) {
        SCOPED_TRACE(testing::Message() << "awaiting " << int{id} << "/" << int{subId});
        // The first pass still holds the acknowledgement from above; the second must be fed again,
        // because the first pass dropped it.
        if (!host.m_Ack.received) {
            port.Receive(kAck215Accepted);
            host.HandleOLIXPacket();
        }
        status = 9;
        // A mismatched check leaves status untouched and clears received, so the right command's
        // check that follows fails too.
        EXPECT_EQ(host.CheckAck(id, subId, timedOut, status), 0);
        EXPECT_EQ(status, 9);
        EXPECT_EQ(host.m_Ack.received, 0);
        EXPECT_EQ(host.CheckAck(0xD7, 0, timedOut, status), 0);
    }

    // A new command waits for its own acknowledgement.
    port.Receive(kAck122Accepted);
    host.HandleOLIXPacket();
    // Sending a command discards an acknowledgement that came before it.
    host.SendCommand(0x7A, 0);
    EXPECT_EQ(host.CheckAck(0x7A, 0, timedOut, status), 0);
}

TEST_F(SensorHostBaseTest, AfterASecondWithoutACommandEveryCheckTimesOut)
{
    plat::ManualClock clock;
    host.SendCommand(0xD7, 0);
    uint8_t timedOut = 9;
    uint8_t status = 0;
    // 1000 ms after the command is still in time, but 1001 ms times out, as does every later check
    // until a new SendCommand restarts the wait.
    clock.AdvanceMs(1000);
    host.CheckAck(0xD7, 0, timedOut, status);
    EXPECT_EQ(timedOut, 0);
    clock.AdvanceMs(1);
    for (int check = 0; check < 3; ++check) {
        host.CheckAck(0xD7, 0, timedOut, status);
        EXPECT_EQ(timedOut, 1);
    }
    host.SendCommand(0xD7, 0);
    host.CheckAck(0xD7, 0, timedOut, status);
    EXPECT_EQ(timedOut, 0);
}

TEST_F(SensorHostBaseTest, PowerStatesOfSuspendResumeAndRebootHoldTheDeviceBack)
{
    LogCapture log;
    struct PowerCase {
        const char* name;
        int passing;
    };
    // Matching is exact and case-sensitive: "Suspend" and "suspended" fail like "on".
    for (const PowerCase& c : {PowerCase{"suspend", 1}, PowerCase{"resuming", 1}, PowerCase{"reboot", 1},
                               PowerCase{"coldreboot", 1}, PowerCase{"unattended", 1}, PowerCase{"on", 0},
                               PowerCase{"Suspend", 0}, PowerCase{"suspended", 0}}) {
        SCOPED_TRACE(c.name);
        // The file is rewritten on each pass, and the result follows each write, so the host reads
        // it on every call.
        std::ofstream(root.Path() / "platform.txt") << "power-state " << c.name << "\npower-flags 0x200000\n";
        EXPECT_EQ(host.IsDeviceSuspendingOrResuming(), c.passing);
        EXPECT_TRUE(log.WaitFor(std::string("CSensorHostBase:StateMachine - IsDeviceSuspendingOrResuming, power state = ") +
                                c.name + ", flags = 0x200000"));
    }
}

TEST_F(SensorHostBaseTest, AtMostFiveCustomEventsJoinTheWaitTable)
{
    for (int32_t type = 0; type < 5; ++type)
        EXPECT_TRUE(host.AddCustomEvent(100 + type, ("PROBE:Custom" + std::to_string(type)).c_str()));
    // With five custom events the table holds 9 handles; the sixth event is refused and leaves the
    // count unchanged.
    EXPECT_EQ(host.HandleCount(), 9);
    EXPECT_FALSE(host.AddCustomEvent(105, "PROBE:Custom5"));
    EXPECT_EQ(host.HandleCount(), 9);
}

} // namespace
