// The sensor board host's thread against the virtual sensor board on "IUA4:": the board switched on
// and off by client demand, calibrated samples against the board's motion, the run requests it posts,
// the board's faults (each handled, none a hang), the data watchdog, suspending, a failed port, and
// the board check that clears the stored calibrations of another board (never through a link).
#include "CalibrationFiles.h"
#include "PoseTruth.h"
#include "SenslinkClient.h"
#include "SensorEvents.h"

#include "Devices/VirtualSensorBoard.h"
#include "Devices/VirtualSerialLine.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"
#include "Host/OLIXSvc/sensors/SensorHost.h"
#include "Platform/Device.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Sensor/Senslink/Senslink.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using devices::VirtualSensorBoard;
using olixtest::PostedEvent;
using olixtest::SenslinkClient;
using olixtest::SensorEvents;
using olixtest::WaitFor;

namespace {

constexpr const char* kNoFactoryLine =
    "CSensorHost:StateMachine - No factory calibration available, will not enable sensor host!";

class SensorHostStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)SensorEvents::Take();
        line->RegisterAs("IUA4:");
        board.Start();
        plat::MsgQueueOptions options;
        options.maxMessages = kServiceQueueDepth;
        options.maxMessageSize = sizeof(ServiceEventMessage);
        options.readAccess = true;
        queue = plat::CreateMsgQueue(kServiceQueueName, options);
        WriteTables(olixtest::Bytes(olixtest::FactoryRecordFor(scenario)), 136);
    }
    void TearDown() override
    {
        host.reset();
        board.Stop();
        plat::RegisterVirtualDevice("IUA4:", nullptr);
        CConfigManager::DeleteInstance();
    }

    void WriteTables(const std::vector<uint8_t>& sns, uint32_t camSize)
    {
        std::vector<float> cam(camSize / 4 + 1, 0.0f);
        cam[21] = 1.0f; // the second alignment quaternion: identity
        ASSERT_TRUE(CalRegWriteValue("Sns", sns.data(), static_cast<uint32_t>(sns.size())));
        ASSERT_TRUE(CalRegWriteValue("Cam", cam.data(), camSize));
    }
    // A fresh manager for each host, so that a loaded calibration tells of this host's tables.
    void StartHost()
    {
        host.reset();
        manager = std::make_unique<CSensorManager>(&SensorEvents::Add);
        host = std::make_unique<CSensorHost>(manager.get());
        ASSERT_TRUE(host->StartHost());
    }
    static void Signal(const char* name)
    {
        plat::Handle event = plat::OpenEvent(name);
        ASSERT_TRUE(event) << name;
        ASSERT_TRUE(plat::SetEvent(event));
    }
    void LoadTables()
    {
        host->ReceiverInitialOff();
        ASSERT_TRUE(WaitFor([&] { return manager->ProcessingEnabled(); }));
    }
    void Enable() { client.Subscribe(); }
    void Disable() { client.Leave(); }
    // A started host with its tables, and a client receiving the board's samples.
    void StreamToAClient()
    {
        StartHost();
        LoadTables();
        Enable();
        EXPECT_EQ(NextMessage().event, VQM_EventRxStart);
        (void)CollectUntil(SENSOR_ACCELEROMETER, 10);
    }
    // Waits for the next run-request message of the queue.
    ServiceEventMessage NextMessage()
    {
        ServiceEventMessage message{};
        uint32_t read = 0;
        EXPECT_TRUE(plat::ReadMsgQueue(queue, &message, sizeof message, &read, 20000, nullptr));
        return message;
    }
    bool MessageWaiting()
    {
        ServiceEventMessage message{};
        uint32_t read = 0;
        return plat::ReadMsgQueue(queue, &message, sizeof message, &read, 0, nullptr);
    }
    // Returns once the host thread has finished `passes` whole passes of its loop after the one it is
    // in. Each word of the initial off state (which records the fitted board anew) is taken by one
    // pass, and the next is given only once that was seen, so the pass of the last word follows them.
    void LetTheHostPass(int passes)
    {
        ASSERT_TRUE(CalRegWriteValue("Brd", "board-A", 7));
        char board[8] = {};
        uint16_t length = 0;
        for (int i = 0; i <= passes; ++i) {
            (void)CalRegDeleteValue("PrevBrd");
            host->ReceiverInitialOff();
            ASSERT_TRUE(WaitFor([&] { return CalRegReadValue("PrevBrd", board, sizeof board, &length) != 0; }));
        }
    }
    size_t Commands(uint8_t id, int enable = -1)
    {
        size_t n = 0;
        for (const devices::ModuleFrame& c : board.Commands())
            n += c.id == id && (enable < 0 || (!c.payload.empty() && c.payload[0] == enable));
        return n;
    }
    // Collects events until `sensor` has been posted `count` times.
    std::vector<PostedEvent> CollectUntil(int32_t sensor, size_t count)
    {
        std::vector<PostedEvent> all;
        size_t seen = 0;
        EXPECT_TRUE(WaitFor([&] {
            for (const PostedEvent& e : SensorEvents::Take()) {
                all.push_back(e);
                seen += e.sensor == sensor;
            }
            return seen >= count;
        }));
        return all;
    }

    olixtest::TempDataRoot root;
    LogCapture log;
    SenslinkClient client{1u << SENSOR_ACCELEROMETER};
    devices::SensorMotionScenario scenario;
    std::shared_ptr<devices::VirtualSerialLine> line = devices::VirtualSerialLine::Create();
    VirtualSensorBoard board{line->FarEnd(), scenario};
    plat::Handle queue;
    std::unique_ptr<CSensorManager> manager;
    std::unique_ptr<CSensorHost> host; // after the manager: it goes first
};

TEST_F(SensorHostStateTest, ClientsSwitchTheBoardOnAndItsSamplesComeOutCalibrated)
{
    StartHost();
    LoadTables();
    Enable();
    const ServiceEventMessage request = NextMessage();
    EXPECT_EQ(request.event, VQM_EventRxStart);
    EXPECT_EQ(request.parameter, 3);

    // Every sample posts its accelerometer event in order, so the n-th one is the board's n-th sample.
    std::vector<devices::Vector3> accel;
    for (const PostedEvent& e : CollectUntil(SENSOR_ACCELEROMETER, 100))
        if (e.sensor == SENSOR_ACCELEROMETER)
            accel.push_back({e.values[0], e.values[1], e.values[2]});
    for (size_t n = 0; n < accel.size(); ++n) {
        const devices::Vector3 up =
            olixtest::InBoard(olixtest::AttitudeOf(scenario.PoseAt(board.SampleSeconds(n))), {0, 0, 1});
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_NEAR(accel[n][axis], CSensorManager::kGravity * up[axis], 0.05) << n;
    }
    const std::vector<devices::ModuleFrame> commands = board.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.front().id, 215);
    EXPECT_EQ(commands.back().id, 122);
    EXPECT_EQ(commands.back().payload, (std::vector<uint8_t>{1, 0, 10, 0, 10, 0}));

    Disable();
    const ServiceEventMessage withdrawal = NextMessage();
    EXPECT_EQ(withdrawal.event, VQM_EventRxStop);
    EXPECT_EQ(withdrawal.parameter, 3);
    EXPECT_FALSE(board.Streaming());
    EXPECT_EQ(Commands(122, 0), 1u);
}

TEST_F(SensorHostStateTest, WithoutBothFactoryTablesTheBoardIsNeverSwitchedOn)
{
    struct Case {
        const char* name;
        size_t snsSize;
        uint32_t camSize;
    };
    for (const Case& c : {Case{"short Sns", 323, 136}, Case{"short Cam", 324, 135}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> sns = olixtest::Bytes(olixtest::FactoryRecordFor(scenario));
        sns.resize(c.snsSize);
        WriteTables(sns, c.camSize);
        // Counted before the start: the client of the first case is still subscribed, so the host may
        // refuse it as soon as its thread runs.
        const size_t before = log.CountContaining(kNoFactoryLine);
        StartHost();
        host->ReceiverInitialOff();
        Enable();
        EXPECT_TRUE(WaitFor([&] { return log.CountContaining(kNoFactoryLine) > before; }));
        EXPECT_TRUE(board.Commands().empty());
        host.reset();
    }
}

TEST_F(SensorHostStateTest, BoardFaultsEndInAClosedPortNeverInAHang)
{
    struct Case {
        const char* name;
        VirtualSensorBoard::Fault fault;
        bool closesByItself; // a refusal closes at once; silence is polled until the clients go
    };
    for (const Case& c : {Case{"no acknowledgement", VirtualSensorBoard::Fault::eNoAck, false},
                          Case{"silence", VirtualSensorBoard::Fault::eSilent, false},
                          Case{"garbage", VirtualSensorBoard::Fault::eGarbage, false},
                          Case{"negative acknowledgement", VirtualSensorBoard::Fault::eNegativeAck, true}}) {
        SCOPED_TRACE(c.name);
        board.SetFault(c.fault);
        StartHost();
        LoadTables();
        Enable();
        EXPECT_EQ(NextMessage().event, VQM_EventRxStart);
        if (!c.closesByItself) {
            EXPECT_TRUE(WaitFor([&] { return Commands(215) >= 3; })) << "the poll is sent again";
            Disable();
        }
        EXPECT_EQ(NextMessage().event, VQM_EventRxStop);
        EXPECT_FALSE(board.Streaming());
        host.reset();
    }
}

// Asking again at once would post a run request and withdraw it, over and over, for as long as the
// client stays.
TEST_F(SensorHostStateTest, ABoardThatRefusesToStreamIsAskedAgainOnlyAtAClientsNextChange)
{
    board.SetFault(VirtualSensorBoard::Fault::eNegativeAck);
    StartHost();
    LoadTables();
    Enable();
    EXPECT_EQ(NextMessage().event, VQM_EventRxStart);
    EXPECT_EQ(NextMessage().event, VQM_EventRxStop);
    // Two passes from the idle state would have opened the port again and posted its run request.
    LetTheHostPass(2);
    ASSERT_FALSE(MessageWaiting());
    EXPECT_EQ(Commands(122, 1), 1u);

    board.SetFault(VirtualSensorBoard::Fault::eNone);
    Disable();
    Enable();
    EXPECT_EQ(NextMessage().event, VQM_EventRxStart);
    EXPECT_TRUE(WaitFor([&] { return board.Streaming(); }));
}

TEST_F(SensorHostStateTest, TheBoardMustConfirmSwitchingOffBeforeThePortCloses)
{
    StreamToAClient();
    // The answer to switching on is still held; it must not stand for the answer to switching off.
    board.SetFault(VirtualSensorBoard::Fault::eNoAck);
    Disable();
    ASSERT_TRUE(log.WaitFor("CSensorHost:StateMachine - *retry* eOLX_COMMAND_SENSOR_CFG_PUT"));
    board.SetFault(VirtualSensorBoard::Fault::eNone);
    EXPECT_EQ(NextMessage().event, VQM_EventRxStop);
    EXPECT_FALSE(board.Streaming());
}

TEST_F(SensorHostStateTest, ADataGapWhileRunningPollsTheBoardAndSwitchesItOnAgain)
{
    StartHost();
    LoadTables();
    Enable();
    (void)CollectUntil(SENSOR_ACCELEROMETER, 10);
    board.SetFault(VirtualSensorBoard::Fault::eSilent);
    ASSERT_TRUE(log.WaitFor("CSensorHost:StateMachine - data not being received in running state, reinitializing..."));
    const size_t polls = Commands(215);
    board.SetFault(VirtualSensorBoard::Fault::eNone);
    EXPECT_TRUE(WaitFor([&] { return Commands(215) > polls && Commands(122, 1) >= 2; }));
    (void)SensorEvents::Take();
    (void)CollectUntil(SENSOR_ACCELEROMETER, 10);
}

TEST_F(SensorHostStateTest, WhileTheHandheldSuspendsTheBoardWaits)
{
    std::ofstream(root.Path() / "platform.txt") << "power-state suspend\n";
    StartHost();
    LoadTables();
    Enable();
    ASSERT_TRUE(log.WaitFor("CSensorHost:StateMachine - Waiting till not suspending or resuming before enabling"));
    EXPECT_TRUE(board.Commands().empty());
    std::ofstream(root.Path() / "platform.txt") << "power-state on\n";
    EXPECT_EQ(NextMessage().event, VQM_EventRxStart);
    EXPECT_TRUE(WaitFor([&] { return board.Streaming(); }));
}

TEST_F(SensorHostStateTest, AFailedPortDropsTheRequestUntilTheNextEnable)
{
    plat::RegisterVirtualDevice("IUA4:", nullptr);
    StartHost();
    LoadTables();
    Enable();
    ASSERT_TRUE(log.WaitFor("CSensorHost:StateMachine - failed to open Sensor port"));
    EXPECT_EQ(NextMessage().event, VQM_EventRxStart); // asked before the port failed
    line->RegisterAs("IUA4:");
    // The client asks again as a client does: it goes and comes back.
    Disable();
    Enable();
    EXPECT_TRUE(WaitFor([&] { return board.Streaming(); }));
}

// The host follows whether a client wants the board, whatever it was doing when the client came.
TEST_F(SensorHostStateTest, AClientSubscribedBeforeTheHostStartsIsServed)
{
    Enable();
    StartHost();
    LoadTables();
    EXPECT_EQ(NextMessage().event, VQM_EventRxStart);
    (void)CollectUntil(SENSOR_ACCELEROMETER, 10);
}

TEST_F(SensorHostStateTest, AClientBackWhileTheBoardIsSwitchedOffIsServed)
{
    StreamToAClient();
    // The board holds back its answer to switching off, so the client comes back within the switch-off.
    board.SetFault(VirtualSensorBoard::Fault::eNoAck);
    Disable();
    ASSERT_TRUE(WaitFor([&] { return Commands(122, 0) >= 1; }));
    Enable();
    board.SetFault(VirtualSensorBoard::Fault::eNone);
    EXPECT_EQ(NextMessage().event, VQM_EventRxStop);
    EXPECT_EQ(NextMessage().event, VQM_EventRxStart);
    EXPECT_TRUE(WaitFor([&] { return Commands(122, 1) >= 2 && board.Streaming(); }));
}

// The service's uninitialise and initialise stop and start the host with the board streaming; the
// client's leaving afterwards must still switch it off.
TEST_F(SensorHostStateTest, AClientHeldAcrossARestartSwitchesTheBoardOffWhenItLeaves)
{
    StreamToAClient();
    ASSERT_TRUE(host->StopHost());
    const size_t acks = log.CountContaining("CSensorHostBase::HandleOLIXPacket - Ack");
    ASSERT_TRUE(host->StartHost());
    // Running again: the board has confirmed the poll and the switch-on of the restarted host.
    ASSERT_TRUE(WaitFor([&] {
        return Commands(122, 1) >= 2 && log.CountContaining("CSensorHostBase::HandleOLIXPacket - Ack") >= acks + 2;
    }));
    Disable();
    EXPECT_TRUE(WaitFor([&] { return Commands(122, 0) == 1 && !board.Streaming(); }));
}

TEST_F(SensorHostStateTest, AnotherBoardClearsTheStoredCalibrations)
{
    struct Case {
        const char* name;
        const char* previous; // null: none recorded
        bool cleared;
    };
    olixtest::SnStateFolder folder(root);
    for (const Case& c : {Case{"same board", "board-A", false}, Case{"first board", nullptr, false},
                          Case{"another board", "board-B", true}}) {
        SCOPED_TRACE(c.name);
        folder.Write("maa_10.bin", CalibrationRecord::Identity());
        std::ofstream(folder.Path() / "notes.txt") << "not made by the service\n";
        ASSERT_TRUE(CalRegWriteValue("Brd", "board-A", 7));
        if (c.previous)
            ASSERT_TRUE(CalRegWriteValue("PrevBrd", c.previous, 7));
        else
            (void)CalRegDeleteValue("PrevBrd");
        StartHost();
        LoadTables();
        EXPECT_EQ(std::filesystem::exists(folder.Path() / "maa_10.bin"), !c.cleared);
        EXPECT_EQ(std::filesystem::exists(folder.Path() / "notes.txt"), !c.cleared);
        char previous[16] = {};
        uint16_t length = 0;
        ASSERT_TRUE(CalRegReadValue("PrevBrd", previous, sizeof previous, &length));
        EXPECT_EQ(std::string(previous, length), "board-A");
        host.reset();
    }
}

// The calibration folder swapped for a link, to a folder of the data root or to one outside it: the
// board check of another board removes nothing the link leads to.
TEST_F(SensorHostStateTest, ACalibrationFolderSwappedForALinkLeadsNowhere)
{
    const std::filesystem::path snState = olixtest::SnStateFolder(root).Path();
    const std::filesystem::path outside = root.Path().parent_path() / (root.Path().filename().string() + "-outside");
    for (const std::filesystem::path& target : {root.Path() / "keep", outside}) {
        SCOPED_TRACE(target);
        std::filesystem::create_directories(target);
        std::ofstream(target / "precious.txt") << "kept\n";
        std::filesystem::remove_all(snState);
        std::filesystem::create_directory_symlink(target, snState);
        ASSERT_TRUE(CalRegWriteValue("Brd", "board-A", 7));
        ASSERT_TRUE(CalRegWriteValue("PrevBrd", "board-B", 7));
        StartHost();
        LoadTables();
        char previous[16] = {};
        uint16_t length = 0;
        ASSERT_TRUE(CalRegReadValue("PrevBrd", previous, sizeof previous, &length));
        EXPECT_EQ(std::string(previous, length), "board-A"); // the board check ran
        EXPECT_TRUE(std::filesystem::exists(target / "precious.txt"));
        host.reset();
    }
    std::filesystem::remove_all(outside);
}

} // namespace
