// The module's start-up sequence against a scripted module on the module port: the exact command
// transcript from the first module packet to the running state, with and without saved data, the
// state lines, the satellite walk per platform, and the client requests that arrive meanwhile.
#include "ChainFixture.h"

#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/tests/SampleFrames.h"
#include "Host/OLIXSvc/control/DeferredRequests.h"
#include "Platform/Intervals.h"
#include "support/WaitFor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>

namespace controltest {
namespace {

using devices::ModuleFrame;
using Hook = ScriptedModule::Hook;

// The virtual module's own platform: GPS, GLONASS and SBAS.
constexpr uint32_t kVirtualModuleSatellites = 32 + 24 + 39;

std::vector<ModuleFrame> CommandsOf(const std::vector<ModuleFrame>& commands, uint8_t id, size_t from = 0)
{
    std::vector<ModuleFrame> found;
    for (size_t i = from; i < commands.size(); ++i)
        if (commands[i].id == id)
            found.push_back(commands[i]);
    return found;
}

// Answers the platform request with a platform of the given systems.
Hook PlatformOf(uint32_t capabilities)
{
    return [capabilities](const ModuleFrame& command) -> std::optional<std::vector<Frame>> {
        if (command.id == 207)
            return std::vector<Frame>{PlatformFrame(capabilities)};
        return std::nullopt;
    };
}

class StartupSequence : public ChainFixture {
protected:
    std::vector<std::string> StateLines()
    {
        std::vector<std::string> lines;
        for (const std::string& message : log.Messages())
            if (message.rfind("Startup: m_HostState_GNSS = ", 0) == 0)
                lines.push_back(message.substr(28));
        return lines;
    }

    std::vector<RecordingComm::Report> ReportsWithId(uint8_t id)
    {
        std::vector<RecordingComm::Report> found;
        for (const RecordingComm::Report& report : comm->Reports())
            if (report.bytes.size() > 2 && report.bytes[1] == id)
                found.push_back(report);
        return found;
    }

    // The requests of `port` that the drop lines of the start-up count.
    uint32_t DroppedDuringStartup(uint32_t port)
    {
        uint32_t dropped = 0;
        for (const std::string& message : log.Messages()) {
            unsigned linePort = 0, count = 0;
            if (std::sscanf(message.c_str(), "CReceiverStateManager: port %u had %u requests dropped during the start-up",
                    &linePort, &count) == 2 && linePort == port)
                dropped += count;
        }
        return dropped;
    }

    // A client's classic ZEMP request without data, queued as its port would.
    void Request(uint8_t id, uint32_t port)
    {
        CZEMPPacket* request = comm->GetPacketManager().GetZEMPPool().Get();
        ASSERT_NE(request, nullptr);
        OLIXRawPacket raw;
        raw.id = id;
        ASSERT_TRUE(request->ParseFraming(raw, false));
        request->SetSourcePort(port);
        Inject(*request);
    }
};

TEST_F(StartupSequence, FromFirstPacketToRunningWithDefaultsThenWithSavedData)
{
    StartChain();
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);

    EXPECT_EQ(WithoutKeepAlive(module->Commands(), 0), StartupTranscript(kVirtualModuleSatellites));
    const std::vector<std::string> states = {"eREQUESTED_CFG", "eREQUESTED_IONO", "eREQUESTED_UTC", "eREQUESTED_ALH",
        "eREQUEST_ALM", "eREQUESTED_ALM", "eREQUEST_NAV", "eSTARTUP_COMPLETE", "eRUNNING"};
    EXPECT_EQ(StateLines(), states);
    // Every module packet before the platform's asks for it; the request goes out once.
    EXPECT_TRUE(log.Contains("Startup: RequestPlatform (GNSS)"));
    for (const char* line : {"Startup: Sending Default GPSCfg",
             "Startup: Sending Default DGPSCfg", "Startup: Sending Default FeatureCfg",
             "Startup: Sending Default AntennaCfg", "Startup: Sending Default SVMask 0",
             "Startup: Sending Default SVMask 5", "Startup: RequestAlm G01", "Startup: RequestAlm S158",
             "Startup: RequestNav R24", "Startup: RequestNav S158"})
        EXPECT_EQ(log.Count(line), 1u) << line;
    EXPECT_FALSE(log.Contains("Startup: SendAlm"));

    // The step that completes the start-up does not run the receiver; the next module packet does.
    const std::vector<std::string> messages = log.Messages();
    const auto complete = std::find(messages.begin(), messages.end(), "Startup: m_HostState_GNSS = eSTARTUP_COMPLETE");
    const auto running = std::find(messages.begin(), messages.end(), "Startup: m_HostState_GNSS = eRUNNING");
    ASSERT_LT(complete, running);
    const std::regex moduleTrace(R"(^\d+/\d+/\d+ +\d+ )");
    EXPECT_TRUE(std::any_of(complete + 1, running, [&](const std::string& m) { return std::regex_search(m, moduleTrace); }));

    // A silent module is kept talking once the start-up has begun.
    const size_t afterStartup = module->Commands().size();
    EXPECT_TRUE(olixtest::WaitFor([&] { return !CommandsOf(module->Commands(), 215, afterStartup).empty(); }));

    // The receiver announces itself to every port as the download ends.
    const auto versions = ReportsWithId(0x45);
    ASSERT_EQ(versions.size(), comm->GetPortCount());
    for (uint32_t port = 0; port < versions.size(); ++port) {
        EXPECT_EQ(versions[port].port, port);
        EXPECT_EQ(versions[port].hostState, eSTARTUP_COMPLETE);
    }

    // The second run reads back what the first saved; the module now lacks two almanacs, which
    // are sent from the saved copies between the two request walks.
    StopChain();
    module->SetHook([](const ModuleFrame& command) -> std::optional<std::vector<Frame>> {
        const bool unknown = command.id == 204 && command.payload.size() >= 2 &&
                             ((command.payload[1] == 0 && command.payload[0] == 5) ||
                                 (command.payload[1] == 2 && command.payload[0] == 3));
        if (unknown)
            return std::vector<Frame>{NoAlmanacFrame(command.subId, command.payload[1])};
        return std::nullopt;
    });
    const size_t firstRun = module->Commands().size();
    StartChain();
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);

    EXPECT_EQ(WithoutKeepAlive(module->Commands(), firstRun), StartupTranscript(kVirtualModuleSatellites, 2));
    for (const char* line : {"Startup: Sending Saved GPSCfg", "Startup: Sending Saved DGPSCfg",
             "Startup: Sending Saved FeatureCfg", "Startup: Sending Saved AntennaCfg",
             "Startup: Sending Saved SVMask 0", "Startup: Sending Saved SVMask 5", "Startup: SendAlm G05",
             "Startup: SendAlm R03"})
        EXPECT_EQ(log.Count(line), 1u) << line;
    const auto saved = CommandsOf(module->Commands(), 103, firstRun);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].subId, 0); // GPS
    EXPECT_EQ(saved[0].payload[0], 5);
    EXPECT_EQ(saved[1].subId, 1); // GLONASS in the module's numbering
    EXPECT_EQ(saved[1].payload[0], 3);
}

TEST_F(StartupSequence, RequestWalkCoversTheSystemsThePlatformSupports)
{
    struct Case {
        uint32_t capabilities;
        uint32_t satellites;
        std::vector<uint8_t> moduleSystems; // sub-IDs of the requests, in walk order
    };
    const Case cases[] = {
        {kGps, 32, {0}},
        {kGps | kGalileo | kBeiDou | kQzss | kSbas, 32 + 5 + 36 + 30 + 39, {0, 4, 3, 5, 2}}, // no GLONASS
        {kAllSystems, 166, {0, 1, 4, 3, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capabilities);
        module->SetHook(PlatformOf(c.capabilities));
        const size_t from = module->Commands().size();
        StartChain();
        ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);
        const auto almanacRequests = CommandsOf(module->Commands(), 204, from);
        const auto navRequests = CommandsOf(module->Commands(), 206, from);
        EXPECT_EQ(almanacRequests.size(), c.satellites);
        EXPECT_EQ(navRequests.size(), c.satellites);
        std::vector<uint8_t> systems;
        for (const ModuleFrame& request : almanacRequests)
            if (systems.empty() || systems.back() != request.subId)
                systems.push_back(request.subId);
        EXPECT_EQ(systems, c.moduleSystems);
        StopChain();
    }
}

TEST_F(StartupSequence, ClientRequestsDuringStartupWaitForTheRunningStateExceptTheVersionQuery)
{
    std::atomic<bool> sent{false};
    module->SetHook([&](const ModuleFrame& command) -> std::optional<std::vector<Frame>> {
        if (command.id == 203 && !sent.exchange(true)) {
            Request(0x2C, kClientPort);
            Request(0x70, kClientPort);
            Request(0x1F, kClientPort);
            Request(0x22, kDetectPort);
        }
        return std::nullopt;
    });
    StartChain();
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);
    const uint32_t ports = comm->GetPortCount();
    ASSERT_TRUE(olixtest::WaitFor([&] { return ReportsWithId(0x70).size() == ports; }));

    // Until the receiver runs, the requests wait, except the version query, which is answered at
    // once; then they are handled one per pass in arrival order: the operating parameters, then the
    // kept settings, each answered to every port.
    const auto version = ReportsWithId(0x45);
    // The answer to every port, and the port status (0x4501) to the asking port; the start-up does
    // not announce the version again.
    ASSERT_EQ(version.size(), ports + 1);
    for (const auto& report : version)
        EXPECT_NE(report.hostState, eRUNNING);
    const auto reports = comm->Reports();
    // One-byte report ids, as the newer framing sends them (0x4C10 is another report).
    const auto firstOf = [&](uint8_t id) {
        return std::find_if(reports.begin(), reports.end(),
                            [&](const auto& r) { return r.bytes[1] == id && r.bytes[2] == 0xFF; });
    };
    ASSERT_NE(firstOf(0x4C), reports.end());
    EXPECT_LT(firstOf(0x4C), firstOf(0x70));
    for (uint8_t id : {0x4C, 0x70})
        EXPECT_EQ(firstOf(id)->hostState, eRUNNING);
    // A request on a detecting port makes it speak ZEMP while the request still waits.
    const auto changes = comm->OutputProtocolChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(kDetectPort, uint32_t{eProtocolZEMP}));
}

// Requests put aside until the receiver runs hold packets of the shared request pool: a client that
// floods then keeps only its share of them, so another port's request is still taken and answered.
TEST_F(StartupSequence, AClientFloodingDuringTheStartupLeavesTheOtherPortsTheirRequests)
{
    plat::SetIntervalMs("RequestBurstQuiet", 50);
    constexpr uint32_t kFloodingPort = 3, kOtherPort = 4;
    // More requests than the whole request pool holds: only the port's share may keep packets.
    constexpr uint32_t kFlood = CDeferredRequests::kCapacity + 8;
    constexpr uint32_t kOverShare = kFlood - CDeferredRequests::kPortShare;
    std::atomic<bool> flooded{false}, dropsReported{false}, otherTaken{false};
    // Once the download is over, put-aside requests wait for the running state. The module holds its
    // answer, and so the start-up, until the manager has taken the whole flood and reported the drops.
    module->SetHook([&](const ModuleFrame& command) -> std::optional<std::vector<Frame>> {
        if (command.id != 203 || flooded.exchange(true))
            return std::nullopt;
        CPacketManager& packets = ports->GetPacketManager();
        const auto flood = olixtest::ZEMPRecord(true, 0x3B, {0, 0});
        uint32_t taken = 0;
        const bool sent = olixtest::WaitFor([&] {
            while (taken < kFlood && packets.DecodePacket(*flood, eProtocolZEMP, kFloodingPort) != 0)
                ++taken;
            // The port's place in the receive queue is full: as its reader does, wait for room.
            if (taken < kFlood)
                (void)packets.WaitForRoom(eProtocolZEMP, kFloodingPort, 100);
            return taken == kFlood;
        });
        dropsReported = sent && olixtest::WaitFor([&] { return DroppedDuringStartup(kFloodingPort) >= kOverShare; });
        otherTaken = packets.DecodePacket(*olixtest::ZEMPRecord(true, 0x70, {}), eProtocolZEMP, kOtherPort) != 0;
        return std::nullopt;
    });
    StartChain();
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);
    ASSERT_TRUE(flooded);
    ASSERT_TRUE(dropsReported) << olixtest::LogText(log);
    EXPECT_TRUE(otherTaken);
    EXPECT_FALSE(olixtest::LoggedPart(log, "Error retrieving ZEMP packet"));
    // The running receiver answers the put-aside requests one per pass, the share of the flood first
    // (about half a second each here).
    const uint32_t ports = comm->GetPortCount();
    EXPECT_TRUE(olixtest::WaitFor([&] { return ReportsWithId(0x70).size() == ports; }, std::chrono::minutes(2)))
        << olixtest::LogText(log);
    // Exactly the requests past the share were dropped.
    EXPECT_EQ(DroppedDuringStartup(kFloodingPort), kOverShare) << olixtest::LogText(log);
}

TEST_F(StartupSequence, ClientRequestsWaitingWhenTheDownloadBeginsAreDropped)
{
    // Queued while the receiver asks for the platform, so it waits when the platform packet comes.
    std::atomic<bool> sent{false};
    module->SetHook([&](const ModuleFrame& command) -> std::optional<std::vector<Frame>> {
        if (command.id == 207 && !sent.exchange(true))
            Request(0x2C, kClientPort);
        return std::nullopt;
    });
    StartChain();
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);
    ASSERT_TRUE(sent);

    // A waiting request would be answered before any that comes once the receiver runs. The
    // operating parameters go out with a one-byte id (0x4C10 is another report).
    const auto answers = [&] {
        const auto reports = ReportsWithId(0x4C);
        return std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.bytes[2] == 0xFF; });
    };
    Request(0x2C, kClientPort);
    const auto ports = static_cast<std::ptrdiff_t>(comm->GetPortCount());
    ASSERT_TRUE(olixtest::WaitFor([&] { return answers() >= ports; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(answers(), ports);
}

} // namespace
} // namespace controltest
