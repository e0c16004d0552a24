// The rangefinder host's thread against the virtual rangefinder on "MME1:": both pointer types set
// up in order, ranges reaching the manager, the switch-off, refused and unanswered commands, the power
// override script, the USB port reset after the receiver resumes, and a suspend.
#include "SenslinkClient.h"
#include "SensorEvents.h"

#include "Devices/VirtualRangefinder.h"
#include "Devices/VirtualSerialLine.h"
#include "Devices/VirtualUsbHostController.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"
#include "Host/OLIXSvc/sensors/LaserHost.h"
#include "Platform/Device.h"
#include "Platform/Event.h"
#include "Platform/Registry.h"
#include "Sensor/Senslink/Senslink.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using devices::VirtualRangefinder;
using olixtest::PostedEvent;
using olixtest::SenslinkClient;
using olixtest::SensorEvents;
using olixtest::WaitFor;

namespace {

using Command = std::pair<uint8_t, uint8_t>;
// A range value that the virtual rangefinder sends for "no measurement"; the host must report it
// as an event with count 0.
constexpr uint32_t kNone = VirtualRangefinder::kNoMeasurement;

// Runs the real host thread against a virtual rangefinder on a virtual serial line. Every check
// polls through WaitFor, because the host acts on its own thread.
class LaserHostStateTest : public ::testing::Test {
protected:
    // Registers the line as "MME1:" before anything can open it, clears recorded USB controls,
    // starts the rangefinder and stores pointer type 1. Tests that need another type overwrite it
    // before starting the host.
    void SetUp() override
    {
        (void)SensorEvents::Take();
        line->RegisterAs("MME1:");
        devices::VirtualUsbHostController::Register();
        devices::VirtualUsbHostController::Clear();
        rangefinder.Start();
        ASSERT_EQ(ReceiverKey().SetDword("LaserPtrType", 1), plat::ERROR_SUCCESS);
    }
    // The host is destroyed first, so its thread stops using the port before the rangefinder stops
    // and both virtual devices are unregistered.
    void TearDown() override
    {
        host.reset();
        rangefinder.Stop();
        plat::RegisterVirtualDevice("MME1:", nullptr);
        plat::RegisterVirtualDevice("HCD1:", nullptr);
        CConfigManager::DeleteInstance();
    }

    static plat::RegKey ReceiverKey()
    {
        plat::RegKey key;
        // EXPECT rather than ASSERT, because the helper returns a value and an ASSERT would only
        // leave the helper.
        EXPECT_EQ(key.Create(plat::HKEY_LOCAL_MACHINE, "System\\Receiver"), plat::ERROR_SUCCESS);
        return key;
    }
    // Reads the registry on every call, so Reaches sees each state as soon as the host records it.
    static uint32_t LaserState()
    {
        uint32_t state = 99;
        (void)ReceiverKey().GetDword("LaserState", state);
        return state;
    }
    void StartHost()
    {
        // The host is given no port, so it opens the device itself, which is the line registered
        // in SetUp.
        host = std::make_unique<CLaserHost>(&manager);
        ASSERT_TRUE(host->StartHost());
    }
    static void Signal(const char* name)
    {
        // The named event is created by the host, so Signal is only called after the host has
        // started.
        plat::Handle event = plat::OpenEvent(name);
        ASSERT_TRUE(event) << name;
        ASSERT_TRUE(plat::SetEvent(event));
    }
    void Enable() { client.Subscribe(); }
    void Disable() { client.Leave(); }
    // Polls the registry state until it matches or WaitFor gives up.
    static bool Reaches(uint32_t state)
    {
        return WaitFor([&] { return LaserState() == state; });
    }
    // The commands after the polls, in order.
    std::vector<Command> SetUpCommands()
    {
        std::vector<Command> commands;
        // The rangefinder keeps every command since it started, so the list grows across a test
        // and across cases. Only the 215 frames are dropped.
        for (const devices::ModuleFrame& c : rangefinder.Commands())
            if (c.id != 215)
                commands.emplace_back(c.id, c.subId);
        return commands;
    }
    // Returns the payload of the first matching command. An empty result can mean the command was
    // never seen or that its payload was empty.
    std::vector<uint8_t> PayloadOf(Command command)
    {
        for (const devices::ModuleFrame& c : rangefinder.Commands())
            if (c.id == command.first && c.subId == command.second)
                return c.payload;
        return {};
    }
    // Whether the rangefinder has read `command` since its `from`-th command.
    bool CommandSeen(Command command, size_t from)
    {
        // Starting at `from` skips commands left over from an earlier start of the host in the
        // same test.
        const std::vector<devices::ModuleFrame> all = rangefinder.Commands();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].id == command.first && all[i].subId == command.second)
                return true;
        return false;
    }
    // Brings the host to running with the rangefinder measuring, which is the starting point for
    // most tests.
    void Run()
    {
        StartHost();
        Enable();
        ASSERT_TRUE(Reaches(CLaserHost::eRunning));
        ASSERT_TRUE(WaitFor([&] { return rangefinder.Measuring(); }));
    }

    olixtest::TempDataRoot root;
    LogCapture log;
    // The subscription mask holds only the range sensor's bit.
    SenslinkClient client{1u << SENSOR_RANGE};
    std::shared_ptr<devices::VirtualSerialLine> line = devices::VirtualSerialLine::Create();
    // Built from the line's far end, so `line` must be declared above it. The list holds the
    // ranges it reports; kNone stands for a missing measurement.
    VirtualRangefinder rangefinder{line->FarEnd(), {1520, kNone, 23417, 980}};
    CSensorManager manager{&SensorEvents::Add};
    std::unique_ptr<CLaserHost> host;
};

TEST_F(LaserHostStateTest, ThePointerIsSetUpMeasurementsFlowAndTheClientsSwitchItOff)
{
    Run();
    // Pointer type 1 comes from SetUp: the pointer is set first (124), then measurement is
    // switched on (123).
    EXPECT_EQ(SetUpCommands(), (std::vector<Command>{{124, 1}, {123, 1}}));
    EXPECT_EQ(manager.LaserState(), 1);

    std::vector<PostedEvent> events;
    // Gathers events across several polls until at least eight have arrived.
    ASSERT_TRUE(WaitFor([&] {
        for (const PostedEvent& e : SensorEvents::Take())
            events.push_back(e);
        return events.size() >= 8;
    }));
    const auto sent = rangefinder.RangesSent();
    // Events are matched index by index with RangesSent, so each range sent must give exactly one
    // event, in the same order.
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].sensor, SENSOR_RANGE);
        if (sent[i].first == kNone) {
            EXPECT_EQ(events[i].count, 0);
        } else {
            EXPECT_EQ(events[i].count, 2);
            EXPECT_EQ(events[i].values[0], float(sent[i].first));
            EXPECT_EQ(events[i].values[1], float(sent[i].second));
        }
    }

    Disable();
    ASSERT_TRUE(Reaches(CLaserHost::eIdle));
    // Switching off reverses the set-up order: measurement off (123/0) first, then pointer off
    // (124/0).
    EXPECT_EQ(SetUpCommands(), (std::vector<Command>{{124, 1}, {123, 1}, {123, 0}, {124, 0}}));
    EXPECT_FALSE(rangefinder.Measuring());
    EXPECT_EQ(rangefinder.Pointer(), 0);
    EXPECT_EQ(manager.LaserState(), 0);
}

TEST_F(LaserHostStateTest, PointerTypeTwoSendsTheWidthAndPatternFirst)
{
    ASSERT_EQ(ReceiverKey().SetDword("LaserPtrType", 2), plat::ERROR_SUCCESS);
    const uint32_t width = 0x80;
    ASSERT_TRUE(CalRegWriteValue("PtrWidth", &width, sizeof width));
    Run();
    // With type 2, the width (125/8) and pattern (125/9) go out before the pointer type is set.
    // The width 0x80 stored through the calibration registry arrives as the little-endian pair
    // 0x80, 0x00.
    EXPECT_EQ(SetUpCommands(), (std::vector<Command>{{125, 8}, {125, 9}, {124, 2}, {123, 1}}));
    EXPECT_EQ(PayloadOf({125, 8}), (std::vector<uint8_t>{0x80, 0x00}));
    EXPECT_EQ(PayloadOf({125, 9}), (std::vector<uint8_t>{1, 0})) << "the pattern when none is stored";
}

TEST_F(LaserHostStateTest, ARefusedOrUnansweredCommandClosesThePortAndTheRangefinderCountsAsOff)
{
    struct Case {
        Command refused;
        VirtualRangefinder::Answer answer;
        bool onTheWayOut; // refused while switching off
        std::vector<Command> commands;
        const char* logLine;
    };
    // Each case makes a different step fail, either refused or unanswered. The two cases whose
    // step comes while switching off must also log that the host gave up.
    const Case cases[] = {
        {{124, 1}, VirtualRangefinder::Answer::eNegative, false, {{124, 1}}, nullptr},
        {{123, 1}, VirtualRangefinder::Answer::eNone, false, {{124, 1}, {123, 1}}, nullptr},
        {{123, 0}, VirtualRangefinder::Answer::eNegative, true, {{124, 1}, {123, 1}, {123, 0}},
         "CLaserHost:StateMachine - eOLX_MEAS_SET_OFF, no response, exit!"},
        {{124, 0}, VirtualRangefinder::Answer::eNone, true, {{124, 1}, {123, 1}, {123, 0}, {124, 0}},
         "CLaserHost:StateMachine - eOLX_PTR_SET_OFF, no response, exit!"},
    };
    for (const Case& c : cases) {
        // Each case expects a different number of commands, one to four, so the size alone names
        // the case.
        SCOPED_TRACE(c.commands.size());
        rangefinder.SetAnswer(c.refused.first, c.refused.second, c.answer);
        // The rangefinder keeps its history across cases, so only commands after this count belong
        // to the case.
        const size_t before = rangefinder.Commands().size();
        StartHost();
        Enable();
        if (c.onTheWayOut) {
            ASSERT_TRUE(Reaches(CLaserHost::eRunning));
            Disable();
        }
        // The close passes at once; back in idle after the refused command, the host has closed.
        ASSERT_TRUE(WaitFor([&] { return CommandSeen(c.refused, before) && LaserState() == CLaserHost::eIdle; }));
        std::vector<Command> commands;
        const std::vector<devices::ModuleFrame> all = rangefinder.Commands();
        for (size_t i = before; i < all.size(); ++i)
            if (all[i].id != 215)
                commands.emplace_back(all[i].id, all[i].subId);
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(manager.LaserState(), 0);
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine));
        }
        // Stops the host before the refused command is answered normally again, so the next case
        // starts from a fresh host.
        host.reset();
        rangefinder.SetAnswer(c.refused.first, c.refused.second, VirtualRangefinder::Answer::eAck);
    }
}

// The service's uninitialise and initialise stop and start the host with the rangefinder measuring;
// the client's leaving afterwards must still switch it off.
TEST_F(LaserHostStateTest, AClientHeldAcrossARestartSwitchesMeasurementOffWhenItLeaves)
{
    Run();
    // The host is stopped while the rangefinder is still measuring, and it is restarted on the
    // same object.
    ASSERT_TRUE(host->StopHost());
    const size_t before = rangefinder.Commands().size();
    ASSERT_TRUE(host->StartHost());
    // State 6 is recorded before its command goes out: running again once the state moves on.
    ASSERT_TRUE(WaitFor([&] { return CommandSeen({123, 1}, before); }));
    ASSERT_TRUE(Reaches(CLaserHost::eRunning));
    Disable();
    // The first 123/0 after the restart proves that the subscription kept across StopHost was
    // still honoured.
    EXPECT_TRUE(WaitFor([&] { return CommandSeen({123, 0}, before) && LaserState() == CLaserHost::eIdle; }));
    EXPECT_FALSE(rangefinder.Measuring());
}

TEST_F(LaserHostStateTest, PowerOverrideScript)
{
    Run();
    // One request only stops the rangefinder and closes the port.
    Signal("LASERHOST:PwrOverride_Enable");
    // Four commands means set-up plus the full switch-off, with the port closed again in idle.
    ASSERT_TRUE(WaitFor([&] { return SetUpCommands().size() == 4 && LaserState() == CLaserHost::eIdle; }));
    EXPECT_EQ(SetUpCommands(), (std::vector<Command>{{124, 1}, {123, 1}, {123, 0}, {124, 0}}));
    // A second one opens the port and sends the override byte 23; the host waits for the override to end.
    Signal("LASERHOST:PwrOverride_Enable");
    ASSERT_TRUE(Reaches(CLaserHost::eOverride));
    ASSERT_TRUE(WaitFor([&] { return SetUpCommands().size() == 5; }));
    EXPECT_EQ(SetUpCommands().back(), Command(125, 4));
    EXPECT_EQ(PayloadOf({125, 4}), std::vector<uint8_t>{23});
    // The release that leaves one request sends 7 and closes; the last one sends nothing.
    Signal("LASERHOST:PwrOverride_Disable");
    // The sixth command is the override release, whose payload is 7.
    ASSERT_TRUE(WaitFor([&] { return SetUpCommands().size() == 6; }));
    EXPECT_EQ(rangefinder.Commands().back().payload, std::vector<uint8_t>{7});
    Signal("LASERHOST:PwrOverride_Disable");
    // Still wanted by its client, the rangefinder is set up again once the override ends.
    ASSERT_TRUE(WaitFor([&] { return rangefinder.Measuring(); }));
    const std::vector<Command> commands = SetUpCommands();
    // Everything after the first six commands is the new set-up, in the usual
    // pointer-then-measurement order.
    EXPECT_EQ(std::vector<Command>(commands.begin() + 6, commands.end()), (std::vector<Command>{{124, 1}, {123, 1}}));
}

TEST_F(LaserHostStateTest, AfterTheReceiverResumesADataGapClosesAtOnceAndTheUsbPortIsReset)
{
    Run();
    // The resume only marks a USB reset as pending; no control is issued until the host opens the
    // port again.
    host->ReceiverResumed();
    ASSERT_TRUE(log.WaitFor("CLaserHost::HandleCustomEvent - saw GNSS resume event"));
    EXPECT_TRUE(devices::VirtualUsbHostController::Controls().empty()) << "only marked as pending";
    // A silent rangefinder makes the data gap that sends the host straight to idle.
    rangefinder.SetSilent(true);
    ASSERT_TRUE(Reaches(CLaserHost::eIdle));
    // Straight to the close: measurement was not switched off.
    EXPECT_EQ(SetUpCommands(), (std::vector<Command>{{124, 1}, {123, 1}}));
    EXPECT_EQ(manager.LaserState(), 0);

    rangefinder.SetSilent(false);
    // Leaving and subscribing again makes the host reopen the port, which is when the pending
    // reset runs.
    Disable();
    Enable();
    ASSERT_TRUE(log.WaitFor("CLaserHost:StateMachine - Reset accessory USB port"));
    EXPECT_TRUE(WaitFor([] { return devices::VirtualUsbHostController::Controls().size() == 2; }));
    // The two control codes are recorded in this order. The host then comes back to running on the
    // reset port.
    EXPECT_EQ(devices::VirtualUsbHostController::Controls(), (std::vector<uint32_t>{0x00223C08, 0x00223C04}));
    EXPECT_TRUE(Reaches(CLaserHost::eRunning));
}

TEST_F(LaserHostStateTest, ASuspendSwitchesMeasurementOff)
{
    Run();
    // The suspend event takes the same switch-off path as a client leaving.
    Signal("LASERHOST:SystemSuspendEvent");
    ASSERT_TRUE(Reaches(CLaserHost::eIdle));
    EXPECT_EQ(SetUpCommands(), (std::vector<Command>{{124, 1}, {123, 1}, {123, 0}, {124, 0}}));
}

} // namespace
