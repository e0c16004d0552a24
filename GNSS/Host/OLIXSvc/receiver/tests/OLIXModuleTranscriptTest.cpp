// The command sender talking to the virtual module over the module port's serial line, with the
// receive path checking every module packet against the command being sent, as the receiver does:
// each builder's frame arrives at the module byte for byte and its answer ends the command, and
// each fault of the module leads to the sender's conduct without anything hanging.
#include "CommandCases.h"

#include "Devices/BoardDriver.h"
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/ModulePort.h"
#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Host/OLIXSvc/comms/tests/LogLines.h"
#include "support/WaitFor.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Platform/Intervals.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace olixtest;
using namespace olixtest::frames;
using Fault = devices::ModuleResponder::Fault;

constexpr uint32_t kFailureReport = 27;

// A packet the receive path took off the queue, and whether the sender let it be taken as current.
struct Taken {
    uint32_t id;
    uint32_t subId;
    bool current;
};

class ModuleLink : public testing::Test {
protected:
    void SetUp() override
    {
        plat::SetIntervalMs("VirtualModuleEpoch", 600000); // the module only answers
        devices::BoardDriver::Register();
        modulePort = devices::VirtualModulePort::Install(devices::ModuleScenario{});
    }

    void TearDown() override
    {
        stop = true;
        if (receiver.joinable())
            receiver.join();
        handler.reset();
        if (comm) {
            comm->SetMode(eCommOff, false);
            comm->CloseClientPorts();
            comm.reset();
        }
        modulePort.reset();
        ThreadGoFlag = 0;
        plat::ClearIntervals();
        PortConfiguration::DeleteInstance();
        CConfigManager::DeleteInstance();
    }

    // The module, the communication manager with the sender, and the receive path, all running.
    void Start()
    {
        comm = std::make_unique<CCommManager>(nullptr);
        ASSERT_TRUE(comm->OpenRemainingPorts());
        ASSERT_TRUE(comm->OpenOLIXPort());
        comm->SetMode(eCommHost, false);
        ThreadGoFlag = 1;
        handler = std::make_unique<COLIXOutputHandler>(*comm);
        receiver = std::thread([this] { Receive(); });
        Module().Start();
    }

    devices::VirtualModule& Module() { return modulePort->Module(); }

    // The whole frames the module has read so far.
    std::vector<Bytes> ModuleFrames() { return devices::SplitModuleFrames(Module().Received()); }

    bool WaitModuleFrames(size_t count)
    {
        return WaitFor([&] { return ModuleFrames().size() >= count; });
    }

    std::vector<Taken> TakenPackets()
    {
        std::lock_guard<std::mutex> guard(m_takenLock);
        return m_taken;
    }

    size_t CountTaken(uint32_t id, std::optional<bool> current = std::nullopt)
    {
        size_t count = 0;
        for (const Taken& t : TakenPackets())
            count += t.id == id && (!current || t.current == *current);
        return count;
    }

    TempDataRoot root;
    ::LogCapture log;
    std::unique_ptr<devices::VirtualModulePort> modulePort;
    std::unique_ptr<CCommManager> comm;
    std::unique_ptr<COLIXOutputHandler> handler;

private:
    // The receiver's side: every module packet is checked against the command being sent before
    // it is used; the failure report goes to the reset of the receiver instead.
    void Receive()
    {
        while (!stop) {
            CPacket* packet = nullptr;
            if (!comm->GetPacket(packet, 10))
                continue;
            const bool current = packet->GetId() == kFailureReport || handler->CheckResponse(*packet);
            {
                std::lock_guard<std::mutex> guard(m_takenLock);
                m_taken.push_back({packet->GetId(), packet->GetSubId(), current});
            }
            packet->Release();
        }
    }

    std::atomic<bool> stop{false};
    std::thread receiver;
    std::mutex m_takenLock;
    std::vector<Taken> m_taken;
};

// What the module keeps of a command that carries data, laid out as the command carried it; none
// for a command whose data the module does not keep.
std::optional<Bytes> Kept(const devices::ModuleResponder& module, const CommandCase& c)
{
    switch (c.id) {
    case 101: return module.Stored(7);
    case 102: return module.Stored(8);
    case 103: return module.Stored(5, c.subId, c.payload.at(0));
    case 104: return module.Stored(10);
    case 107: {
        devices::ConfigPayload kept = module.Configuration();
        kept.subId = c.subId;
        return devices::PayloadBytes(kept);
    }
    case 108: return module.Stored(22);
    case 109: return module.Stored(23);
    case 116: return module.Stored(26, c.payload.at(0));
    case 127: return module.Stored(38);
    default: return std::nullopt;
    }
}

class Transcript : public ModuleLink, public testing::WithParamInterface<CommandCase> {};

TEST_P(Transcript, TheModuleReadsTheGoldenFrameAndItsAnswerEndsTheCommand)
{
    const CommandCase& c = GetParam();
    if (c.measRate)
        WriteMeasurementRate(root.Path(), c.measRate);
    plat::SetIntervalMs("ModuleResponseStep", 20000); // no answer can be late, however slow the build
    Start();
    Stored stored;
    c.build(*handler, stored);
    const Bytes golden = CommandFrame(c.id, c.subId, c.payload);

    if (!c.answerable) {
        // The module refuses a configuration form it does not know, each time it is sent.
        ASSERT_TRUE(WaitFor([&] { return CountTaken(kFailureReport) == 1; })) << LogText(log);
        EXPECT_EQ(ModuleFrames(), std::vector<Bytes>(COLIXOutputHandler::kSends, golden));
        EXPECT_EQ(CountTaken(17, false), COLIXOutputHandler::kSends);
        EXPECT_EQ(Module().Responder().Configuration().reason, 0u) << "nothing was taken";
        return;
    }
    if (c.awaitedId) {
        ASSERT_TRUE(WaitFor([&] { return CountTaken(c.awaitedId, true) > 0; })) << LogText(log);
        EXPECT_FALSE(handler->IsResponsePending(c.awaitedId));
    }
    // Answered, or awaiting nothing: the next command follows the one send.
    handler->SendResetCommand(kCommandPort);
    ASSERT_TRUE(WaitModuleFrames(2)) << LogText(log);
    EXPECT_EQ(ModuleFrames(), (std::vector<Bytes>{golden, CommandFrame(210, 0, {})}));

    std::vector<std::pair<uint32_t, uint32_t>> answers;
    for (const Taken& t : TakenPackets())
        answers.push_back({t.id, t.subId});
    if (c.awaitedId) {
        EXPECT_EQ(answers, (std::vector<std::pair<uint32_t, uint32_t>>{{c.awaitedId, c.awaitedSubId}}));
    } else {
        EXPECT_TRUE(answers.empty()) << "the module answers only what is awaited";
    }
    EXPECT_EQ(log.CountContaining("SendOLIX Retry"), 0u);

    if (const std::optional<Bytes> kept = Kept(Module().Responder(), c)) {
        EXPECT_EQ(*kept, c.payload);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBuilder, Transcript, testing::ValuesIn(CommandCases()),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

struct FaultCase {
    const char* name;
    Fault fault;
    uint32_t stepMs;   // the first wait
    uint32_t delayMs;  // of a late answer
    uint32_t sends;
    uint32_t timeouts; // waits that ran out
    bool answered;     // else the failure report follows the last send
    uint32_t standIn;  // the packet the module sends in the answer's place; 0: none
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

// The health request, which awaits health (15/0).
const FaultCase kFaults[] = {
    {"Silent", Fault::eSilent, 20, 0, 5, 5, false, 0},
    // Refused sends go again at once; a wait long enough that no refusal comes after its wait.
    {"Refuse", Fault::eRefuse, 20000, 0, 5, 0, false, 17},
    // Due after the first wait and long before the second ends.
    {"LateByMoreThanOneWait", Fault::eLate, 500, 1000, 2, 1, true, 0},
    {"WrongPacket", Fault::eWrong, 20, 0, 5, 5, false, 28},
    {"Garbled", Fault::eGarbled, 20, 0, 5, 5, false, 0},
};

class ModuleFaults : public ModuleLink, public testing::WithParamInterface<FaultCase> {};

TEST_P(ModuleFaults, LeadToTheSendersConduct)
{
    const FaultCase& c = GetParam();
    plat::SetIntervalMs("ModuleResponseStep", c.stepMs);
    Start();
    Module().SetCommandFault(201, c.fault, c.delayMs);
    handler->SendRequest(kCommandPort, 201);

    if (c.answered) {
        ASSERT_TRUE(WaitFor([&] { return CountTaken(15, true) > 0; })) << LogText(log);
        EXPECT_FALSE(handler->IsResponsePending(15));
    } else {
        ASSERT_TRUE(WaitFor([&] { return CountTaken(kFailureReport) == 1; })) << LogText(log);
        EXPECT_EQ(CountTaken(15), 0u) << "nothing was taken as the answer";
    }
    // The command is over: the next one follows its last send.
    handler->SendResetCommand(kCommandPort);
    ASSERT_TRUE(WaitModuleFrames(c.sends + 1)) << LogText(log);
    std::vector<Bytes> expected(c.sends, CommandFrame(201, 0, {}));
    expected.push_back(CommandFrame(210, 0, {}));
    EXPECT_EQ(ModuleFrames(), expected);
    EXPECT_EQ(log.Count("Timeout waiting for packet ID 15/0!"), c.timeouts);
    if (c.standIn) {
        EXPECT_TRUE(WaitFor([&] { return CountTaken(c.standIn) > 0; }));
    }
    if (c.fault == Fault::eRefuse) {
        EXPECT_EQ(CountTaken(17, false), c.sends) << "no refusal is taken as the answer";
    }
}

INSTANTIATE_TEST_SUITE_P(EachFault, ModuleFaults, testing::ValuesIn(kFaults),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

} // namespace
