// Client commands driven one at a time through their table, with the real command sender over
// in-memory ports and no module: what a command logs, whether it counts as handled and the first
// module command it sends. The sender's clock stands still, so only that first command leaves.
#include "ReceiverOverSender.h"

#include "Host/OLIXSvc/comms/PortOptions.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/control/ClientCommands.h"
#include "Host/OLIXSvc/core/RefusalLog.h"
#include "Host/OLIXSvc/core/tests/LostWrite.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/receiver/tests/CommandFrame.h"
#include "Platform/Intervals.h"
#include "Platform/PathMapper.h"
#include "support/WaitFor.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace controltest {
namespace {

using olixtest::Bytes;
using olixtest::frames::CommandFrame;

constexpr uint8_t kKeepAlive = 215;

// The configuration packets stored before a row's request.
enum Stored : uint8_t { kNone = 0, kConfig = 1, kFeatures = 2, kDgps = 4 };

struct Row {
    const char* what;
    uint32_t id;
    Bytes payload;
    uint8_t stored;
    bool handled;
    Bytes firstCommand; // the keep-alive queued after the request when the request sends nothing
    const char* line;   // logged, or null
};

class ClientCommandRowsTest : public ReceiverOverSender, public testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        SetUpReceiver(true);
        commands = std::make_unique<CClientCommands>(*state, *handler, *comm, refusals, nullptr, nullptr, nullptr,
            [this](bool clearState) { resets.push_back(clearState); });
    }
    void TearDown() override
    {
        commands.reset();
        ReceiverOverSender::TearDown();
    }

    void StoreConfiguration()
    {
        StoreModulePacket(19, 1);
        ASSERT_NE(state->Stored(eStoredConfig), nullptr);
    }

    void Store(uint8_t packets)
    {
        if (packets & kConfig)
            StoreConfiguration();
        if (packets & kFeatures)
            StoreModulePacket(23, 0);
        if (packets & kDgps)
            StoreModulePacket(22, 0);
        EXPECT_EQ(state->Stored(eStoredFeatureConfig) != nullptr, (packets & kFeatures) != 0);
        EXPECT_EQ(state->Stored(eStoredDgpsConfig) != nullptr, (packets & kDgps) != 0);
    }

    // Carries the request out as a client port's parser would have made it; true when handled.
    bool CarryOut(uint32_t id, const Bytes& payload)
    {
        CZEMPPacket request;
        const bool newer = id != 0x2C; // operating parameters come in the classic framing only
        EXPECT_TRUE(request.ParseFraming(*olixtest::ZEMPRecord(newer, id, payload), newer));
        request.SetHandled(false);
        commands->CarryOut(request);
        return request.IsHandled();
    }

    // The first module command sent since the start, once a keep-alive was queued behind whatever
    // the request queued.
    Bytes FirstCommand()
    {
        handler->SendRequest(kModule, kKeepAlive);
        std::vector<Bytes> sent;
        EXPECT_TRUE(olixtest::WaitFor([&] { return !(sent = Frames()).empty(); }));
        return sent.empty() ? Bytes{} : sent.front();
    }

    CRefusalLog refusals;
    std::vector<bool> resets;
    std::unique_ptr<CClientCommands> commands;
};

TEST_P(ClientCommandRowsTest, LogsAsksAndAnswersAsItsRowSays)
{
    const Row& row = GetParam();
    Store(row.stored);
    EXPECT_EQ(CarryOut(row.id, row.payload), row.handled);
    EXPECT_EQ(FirstCommand(), row.firstCommand);
    if (row.line) {
        EXPECT_TRUE(olixtest::Logged(log, row.line)) << row.line;
    }
    EXPECT_TRUE(resets.empty());
}

const Row kRows[] = {
    {"position mode without a configuration", 0x22, {2}, kNone, false, CommandFrame(208, 2, {0x22, 0, 0, 0}),
        "Attempt to change position mode without valid cfg!"},
    {"feature switches without a configuration", 0x2C02, {0, 0, 0, 0, 0, 0, 0, 0}, kFeatures, false,
        CommandFrame(212, 0, {}), "ZEMP feature config switches (0x2C02) without valid config."},
    {"feature switches without a feature configuration", 0x2C02, {0, 0, 0, 0, 0, 0, 0, 0}, kConfig, false,
        CommandFrame(212, 0, {}), "ZEMP feature config switches (0x2C02) without valid config."},
    {"feature switches without either", 0x2C02, {0, 0, 0, 0, 0, 0, 0, 0}, kNone, false, CommandFrame(212, 0, {}),
        "ZEMP feature config switches (0x2C02) without valid config."},
    {"antenna value without an antenna configuration", 0x2C11, Bytes(16, 0), kConfig, false, CommandFrame(220, 0, {}),
        "ZEMP antenna config switches (0x2C11) without valid config."},
    {"operating parameters without a configuration", 0x2C, Bytes(17, 0), kNone, false,
        CommandFrame(208, 2, {0x2C, 0, 0, 0}), "ZEMP operating params (0x2C) without valid config."},
    {"smart setting without a configuration", 0x2C01, {0x3F, 0x80, 0, 0}, kNone, false,
        CommandFrame(208, 2, {0x01, 0x2C, 0, 0}), "ZEMP smart settings params (0x2C01) without valid config."},
    {"DGPS mode without a configuration", 0x62, {1}, kNone, false, CommandFrame(209, 0, {0x04, 0x62, 0, 0}), nullptr},
    {"dynamics without a configuration asks nothing", 0x75, {2}, kNone, false, CommandFrame(kKeepAlive, 0, {}), nullptr},
    {"correction age limit without a configuration asks nothing", 0x77, {0, 30}, kNone, false,
        CommandFrame(kKeepAlive, 0, {}), nullptr},
    {"0x7C00 without a configuration asks nothing", 0x7C00, {1}, kNone, false, CommandFrame(kKeepAlive, 0, {}),
        nullptr},
    {"module reports without a configuration", 0x8EB102, {1, 1, 1, 0}, kNone, false, CommandFrame(216, 0, {}),
        nullptr},
    {"configuration switches without a configuration asks nothing", 0x8EB103, {1, 0, 0}, kNone, false,
        CommandFrame(kKeepAlive, 0, {}), nullptr},
    {"DGPS source without a DGPS configuration asks nothing", 0x8E89, Bytes(26, 0), kConfig, false,
        CommandFrame(kKeepAlive, 0, {}), nullptr},
    {"SBAS selection without a DGPS configuration asks nothing", 0x8EA500, {1, 133, 1}, kConfig, false,
        CommandFrame(kKeepAlive, 0, {}), nullptr},
    {"module reports in query form", 0x8EB102, {}, kConfig, false, CommandFrame(216, 0, {}), nullptr},
    {"forced tracking of an unknown system", 0x3F, {0x23, 4, 7, 7, 2}, kConfig, false,
        CommandFrame(kKeepAlive, 0, {}), "ZEMP 0x3F: unknown satellite system 7"},
    {"option bytes", 0x70, {1, 2, 3, 4}, kNone, true, CommandFrame(kKeepAlive, 0, {}), nullptr},
    {"an id that is no client command", 0x99, {1}, kConfig, false, CommandFrame(kKeepAlive, 0, {}), nullptr},
};

INSTANTIATE_TEST_SUITE_P(Commands, ClientCommandRowsTest, testing::ValuesIn(kRows),
    [](const testing::TestParamInfo<Row>& info) { return "Row" + std::to_string(info.index); });

// With the configuration stored the command edits it and sends it to the module in its mini form.
TEST_F(ClientCommandRowsTest, PositionModeEditsTheStoredConfigurationAndSendsIt)
{
    StoreConfiguration();
    ASSERT_TRUE(CarryOut(0x22, {2}));
    auto* config = dynamic_cast<CConfigPacket*>(state->Stored(eStoredConfig));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetRecord().positionMode, 5);
    const std::optional<devices::ModuleFrame> sent = devices::ReadModuleFrame(FirstCommand());
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->id, 107);
    EXPECT_EQ(sent->subId, 2);
}

// A query names its systems without satellites: it must leave their stored masks as they are and
// send the module nothing.
TEST_F(ClientCommandRowsTest, SatelliteMaskQueryChangesNoMask)
{
    const SVMaskRecord gps{0, 3, {1, 0, 1}};
    const SVMaskRecord glonass{2, 2, {0, 1}};
    for (const SVMaskRecord& record : {gps, glonass})
        StoreModulePacket(26, 0, [&](COLIXPacketBase& packet) { dynamic_cast<CSVMaskPacket&>(packet).GetRecord() = record; });

    EXPECT_FALSE(CarryOut(0x3901, {2, /*GPS*/ 1, 0, /*GLONASS*/ 3, 0}));

    EXPECT_EQ(FirstCommand(), CommandFrame(kKeepAlive, 0, {}));
    for (const SVMaskRecord& before : {gps, glonass}) {
        const auto* mask = dynamic_cast<CSVMaskPacket*>(state->StoredSvMask(before.system));
        ASSERT_NE(mask, nullptr);
        const SVMaskRecord& now = mask->GetRecord();
        EXPECT_EQ(now.count, before.count) << "system " << int(before.system);
        EXPECT_EQ(Bytes(now.masks, now.masks + before.count), Bytes(before.masks, before.masks + before.count));
    }
}

// Port 4 of the default port table, made able to keep client settings, and the file they are kept in.
constexpr const char* kPortOptionsPath = "\\Windows\\OLIXData\\RxState\\CommsPortOpt";

std::unique_ptr<CCommManager> PortsKeepingPort4(CFileManager& files)
{
    auto table = olixtest::DefaultPortTable();
    table[4].portType = ePortTypeGPSer2;
    return std::make_unique<CCommManager>(&files, table, &olixtest::MakeTestEndpoint);
}

// Carries out a 0xBC for port 4 with `baudCode`: 8 data bits, even parity, one stop bit, no flow
// control, ZEMP in, NMEA out.
void SetPort4(CClientCommands& commands, uint8_t baudCode)
{
    CZEMPPacket request;
    ASSERT_TRUE(request.ParseFraming(
        *olixtest::ZEMPRecord(true, 0xBC, {4, baudCode, baudCode, 3, 2, 0, 0, 2, 4, 0}), true));
    request.SetHandled(false);
    commands.CarryOut(request);
    EXPECT_TRUE(request.IsHandled());
}

// An accepted port setting is kept: a communication manager started afterwards has it.
TEST_F(ClientCommandRowsTest, AcceptedPortSettingsAreSaved)
{
    ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
    auto portFiles = std::make_unique<CFileManager>();
    auto ports = PortsKeepingPort4(*portFiles);
    ASSERT_TRUE(ports->OpenPort(4));
    {
        CClientCommands portCommands(*state, *handler, *ports, refusals, nullptr, nullptr, nullptr, [](bool) {});
        SetPort4(portCommands, 7);
    }
    ports.reset();
    portFiles.reset(); // the file writer finishes what was queued
    portFiles = std::make_unique<CFileManager>();
    ports = PortsKeepingPort4(*portFiles);
    const PortEntry kept = ports->Configured(4);
    EXPECT_EQ(SettingsOf(kept), (CommPortSettings{olixtest::DefaultPortTable()[4].portNumber, 7, 3, 2, 0, 0}));
    EXPECT_EQ(kept.inputProtocol, static_cast<uint32_t>(eProtocolZEMP));
    EXPECT_EQ(kept.outputProtocol, static_cast<uint32_t>(eProtocolNMEA));
}

// Sets port 4 to speed code 11 through `setAndLose`, which has its save lost in some way, then stops
// the ports and starts them again: they must have the client's speed, not the port configuration's.
void ExpectPort4SpeedKept(CReceiverState& state, COLIXOutputHandler& sender, CRefusalLog& refusals,
                          const std::function<void(CClientCommands&, CFileManager&)>& setAndLose)
{
    std::filesystem::remove(*plat::MapPath(kPortOptionsPath));
    auto portFiles = std::make_unique<CFileManager>();
    auto ports = PortsKeepingPort4(*portFiles);
    ASSERT_TRUE(ports->OpenPort(4));
    {
        CClientCommands portCommands(state, sender, *ports, refusals, nullptr, nullptr, nullptr, [](bool) {});
        setAndLose(portCommands, *portFiles);
    }
    ports.reset();
    portFiles.reset();
    EXPECT_TRUE(HoldsOneRecord(kPortOptionsPath));
    portFiles = std::make_unique<CFileManager>();
    ports = PortsKeepingPort4(*portFiles);
    EXPECT_EQ(ports->Configured(4).baudIndex, 11u);
}

// A 0xBC whose save did not leave the file holding the settings is saved when the client sends it
// again.
TEST_F(ClientCommandRowsTest, AResentPortSettingIsSavedWhenTheFirstSaveWasLost)
{
    ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
    for (const LostWrite way : kAllLostWrites) {
        SCOPED_TRACE(static_cast<int>(way));
        ExpectPort4SpeedKept(*state, *handler, refusals, [&](CClientCommands& commands, CFileManager& files) {
            LoseWrite(way, files, kPortOptionsPath, [&] { SetPort4(commands, 11); });
            SetPort4(commands, 11);
        });
    }
}

// A 0xBC answered although its save then failed is saved when the ports stop, also when the client
// sent it again while the save hung, or never again.
TEST_F(ClientCommandRowsTest, APortSettingWhoseSaveFailedIsSavedAtTheStop)
{
    ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
    for (const FailedWrite way : kFailedWrites) {
        SCOPED_TRACE(static_cast<int>(way));
        ExpectPort4SpeedKept(*state, *handler, refusals, [&](CClientCommands& commands, CFileManager& files) {
            FailWrite(way, files, kPortOptionsPath, [&] { SetPort4(commands, 11); });
        });
    }
}

// The speed code the options file keeps for port 4; -1 when it keeps none.
int Port4SpeedKept()
{
    const std::vector<uint8_t> data = RecordData(kPortOptionsPath);
    PortOptionRecord records[kMaxPortOptionRecords];
    uint32_t count = 0;
    if (!DecodePortOptions(data.data(), static_cast<uint32_t>(data.size()), records, count))
        return -1;
    for (uint32_t i = 0; i < count; ++i)
        if (records[i].portIndex == 4)
            return static_cast<int>(records[i].baudIndex);
    return -1;
}

// A 0xBC answered although its save then failed reaches the file while the ports run: a kill
// before their stop must not lose it.
TEST_F(ClientCommandRowsTest, APortSettingWhoseSaveFailedIsSavedWhileThePortsRun)
{
    ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
    plat::SetIntervalMs("SaveRetry", 20);
    for (const FailedWrite way : kFailedWrites) {
        SCOPED_TRACE(static_cast<int>(way));
        std::filesystem::remove(*plat::MapPath(kPortOptionsPath));
        CFileManager portFiles;
        auto ports = PortsKeepingPort4(portFiles);
        ASSERT_TRUE(ports->OpenPort(4));
        CClientCommands portCommands(*state, *handler, *ports, refusals, nullptr, nullptr, nullptr, [](bool) {});
        FailWrite(way, portFiles, kPortOptionsPath, [&] { SetPort4(portCommands, 11); });
        // The fixture's clock stands still unless moved.
        EXPECT_TRUE(olixtest::WaitFor([&] {
            clock.AdvanceMs(100);
            return Port4SpeedKept() == 11;
        }));
    }
}

} // namespace
} // namespace controltest
