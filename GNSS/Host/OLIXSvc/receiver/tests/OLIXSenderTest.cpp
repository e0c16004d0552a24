// The command sender's conduct with the platform's clock in the test's hands: the five sends and
// their growing waits, the failure report after the last, refusals sent again at once, packets that
// do not answer the command, a stop during a wait, and the pool and queue limits.
#include "CommandFrame.h"
#include "SenderFixture.h"

#include "support/WaitFor.h"

#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "Host/OLIXSvc/wire/CorrectionsParser.h"
#include "Host/OLIXSvc/wire/ModuleFrame.h"
#include "Devices/ModuleFrameEncoder.h"
#include "Platform/Intervals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace olixtest;
using frames::CommandFrame;

const Bytes kKeepAlive = CommandFrame(215, 0, {});
const Bytes kStartupComplete = CommandFrame(114, 0, {0});
const Bytes kRequestConfig = CommandFrame(208, 2, {0x2C, 0, 0, 0});

Bytes Ack(uint8_t id, uint8_t subId, uint32_t reason)
{
    return ResponsePayload(17, 0, id, subId, reason);
}

class SenderTiming : public SenderFixture {
protected:
    // Lets every wait of the command being sent pass, from the `sent`-th send on; `sent` sends were
    // made, and one more is made after each wait but the last.
    void LetWaitsPass(uint32_t sent, uint32_t waits)
    {
        for (uint32_t wait = sent; wait < sent + waits; ++wait) {
            clock.AdvanceMs(200 * wait);
            if (wait < COLIXOutputHandler::kSends) {
                ASSERT_TRUE(WaitSends(wait + 1)) << LogText(log);
            }
        }
    }
    bool NothingReceived()
    {
        CPacket* packet = nullptr;
        if (!comm->GetPacket(packet, 0))
            return true;
        packet->Release();
        return false;
    }
};

TEST_F(SenderTiming, ASilentModuleGetsFiveSendsAtGrowingIntervalsThenTheFailureReport)
{
    Start();
    handler->SendRequest(kModule, 215);
    ASSERT_TRUE(WaitSends(1));
    uint64_t last = SendTimes()[0];
    for (uint32_t sent = 1; sent <= COLIXOutputHandler::kSends; ++sent) {
        const uint32_t wait = 200 * sent;
        ASSERT_TRUE(clock.AdvanceAndSettle(wait - 1));
        EXPECT_EQ(Frames().size(), sent) << "a send before its wait was over";
        if (sent == COLIXOutputHandler::kSends)
            break;
        clock.AdvanceMs(1);
        ASSERT_TRUE(WaitSends(sent + 1));
        EXPECT_EQ(SendTimes()[sent], last + wait);
        last += wait;
    }
    EXPECT_TRUE(NothingReceived());
    clock.AdvanceMs(1);

    CPacket* report = Next();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetId(), 27u);
    EXPECT_EQ(report->GetSourcePort(), kModule);
    const ErrorRecord& error = static_cast<CErrorPacket*>(report)->GetRecord();
    EXPECT_EQ(error.kind, ErrorRecord::kKindFatal);
    EXPECT_EQ(error.dataLength, 45u);
    EXPECT_EQ(error.textFlag, 1u);
    char line[400];
    report->Describe(line, sizeof line);
    EXPECT_STREQ(line, "FATAL ERROR (0): Task 0 Code 0x00000000  COLIXPacketOutput:: Send packet retry failed!");
    report->Release();

    EXPECT_EQ(Frames(), std::vector<Bytes>(5, kKeepAlive));
    EXPECT_EQ(log.Count("Expecting [1] response of 7/17/0 to request 7/215/0 "), 1u);
    EXPECT_EQ(log.Count("SendOLIX: 7/215/0, len: 9 0xd7"), 1u);
    for (int retry = 1; retry <= 4; ++retry)
        EXPECT_EQ(log.Count("SendOLIX Retry #" + std::to_string(retry) + ": 7/215/0, len: 9 0xd7"), 1u) << retry;
    EXPECT_EQ(log.Count("Timeout waiting for packet ID 17/0!"), 5u);
    EXPECT_FALSE(handler->IsResponsePending(17)) << "the report drops every count";
}

TEST_F(SenderTiming, AnAnswerDuringTheFifthWaitEndsTheCommandWithoutAReport)
{
    Start();
    handler->SendRequest(kModule, 215);
    ASSERT_TRUE(WaitSends(1));
    LetWaitsPass(1, 4);
    ASSERT_TRUE(clock.AdvanceAndSettle(999));
    Answer(17, 0, Ack(215, 0, 0));
    EXPECT_EQ(CheckNext(), std::optional<bool>(true));

    handler->SendStartupMode(kModule, 0);
    ASSERT_TRUE(WaitSends(6));
    EXPECT_EQ(Frames()[5], kStartupComplete);
    EXPECT_TRUE(NothingReceived()) << "a report comes before the next command, if at all";
    EXPECT_EQ(log.Count("Timeout waiting for packet ID 17/0!"), 4u);
}

struct AckCase {
    uint32_t reason;
    bool accepts;
};

void PrintTo(const AckCase& c, std::ostream* out)
{
    *out << "reason " << c.reason;
}

class AckReasons : public SenderTiming, public testing::WithParamInterface<AckCase> {};

TEST_P(AckReasons, AcceptOrHaveTheCommandSentAgainAtOnce)
{
    const AckCase& c = GetParam();
    Start();
    handler->SendRequest(kModule, 215);
    ASSERT_TRUE(WaitSends(1));
    Answer(17, 0, Ack(215, 0, c.reason));
    EXPECT_EQ(CheckNext(), std::optional<bool>(c.accepts));
    const std::string refused = "Ack Received: OLIX packet error (" + std::to_string(c.reason) + ")";
    if (c.accepts) {
        handler->SendStartupMode(kModule, 0);
        ASSERT_TRUE(WaitSends(2));
        EXPECT_EQ(Frames()[1], kStartupComplete);
        EXPECT_FALSE(LoggedPart(log, "Ack Received"));
    } else {
        ASSERT_TRUE(WaitSends(2));
        EXPECT_EQ(Frames()[1], kKeepAlive);
        EXPECT_EQ(SendTimes()[1], SendTimes()[0]) << "sent again without waiting";
        EXPECT_TRUE(Logged(log, refused));
        EXPECT_TRUE(log.WaitFor("SendOLIX Retry #1: 7/215/0, len: 9 0xd7"));
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, AckReasons,
    testing::Values(AckCase{0, true}, AckCase{2, true}, AckCase{3, true}, AckCase{4, true}, AckCase{5, true},
        AckCase{11, true}, AckCase{1, false}, AckCase{6, false}, AckCase{7, false}, AckCase{8, false},
        AckCase{9, false}, AckCase{10, false}, AckCase{12, false}, AckCase{255, false}),
    [](const testing::TestParamInfo<AckCase>& info) { return "Reason" + std::to_string(info.param.reason); });

// A packet that reaches the module port while a configuration request (208/2) waits for its echo
// (19/2) but is not that echo.
struct NotAnAnswer {
    const char* name;
    Bytes wire;                        // what the module port receives; empty: from another port
    std::optional<bool> checked;       // CheckResponse's result; empty: nothing reaches the queue
    bool stillPending;                 // whether a configuration echo is still counted as awaited
    const char* logged;                // a line the packet leaves in the log, or null
};

void PrintTo(const NotAnAnswer& c, std::ostream* out)
{
    *out << c.name;
}

Bytes Garbled(Bytes frame)
{
    frame[frame.size() - 4] ^= 0x02; // the checksum's low half
    return frame;
}

const NotAnAnswer kNotAnswers[] = {
    // Another form of the awaited kind counts off its id, leaving nothing awaited.
    {"ConfigOfAnotherForm", ModuleWire({19, 1, Bytes(119, 0)}), true, false, nullptr},
    {"ConfigFromAnotherPort", {}, true, false, nullptr},
    {"AckOfAnotherCommand", ModuleWire({17, 0, Ack(117, 0, 0)}), true, true, nullptr},
    {"RefusalOfAnotherCommand", ModuleWire({17, 0, Ack(117, 0, 1)}), true, true, nullptr},
    // The configuration request's own id with another sub-ID acknowledges another command.
    {"AckOfAnotherSubId", ModuleWire({17, 0, Ack(208, 0, 0)}), true, true, nullptr},
    {"RefusalOfAnotherSubId", ModuleWire({17, 0, Ack(208, 1, 1)}), true, true, nullptr},
    {"TruncatedEcho", ModuleWire({19, 2, Bytes(21, 0)}), std::nullopt, true, "Failed to parse OLIX packet: 19/2 Length: 21"},
    {"GarbledEcho", Garbled(ModuleWire({19, 2, Bytes(22, 0)})), std::nullopt, true,
        "OLIXPacketParser::ParseData() - Fail Checksum"},
};

class NotAnswers : public SenderTiming, public testing::WithParamInterface<NotAnAnswer> {};

TEST_P(NotAnswers, NeverEndTheWait)
{
    const NotAnAnswer& c = GetParam();
    Start();
    handler->RequestConfig(kModule, 0x2C);
    ASSERT_TRUE(WaitSends(1));
    if (c.wire.empty()) {
        CConfigPacket echo;
        echo.SetSubId(2);
        echo.SetSourcePort(3);
        EXPECT_TRUE(handler->CheckResponse(echo));
    } else {
        Feed(c.wire);
    }
    if (!c.checked) {
        ASSERT_TRUE(log.WaitFor(c.logged));
        EXPECT_TRUE(NothingReceived());
    } else if (!c.wire.empty()) {
        EXPECT_EQ(CheckNext(), c.checked);
    }
    EXPECT_FALSE(LoggedPart(log, "Ack Received"));
    EXPECT_EQ(handler->IsResponsePending(19), c.stillPending);

    ASSERT_TRUE(clock.AdvanceAndSettle(199));
    EXPECT_EQ(Frames().size(), 1u);
    clock.AdvanceMs(1);
    ASSERT_TRUE(WaitSends(2));
    EXPECT_EQ(Frames()[1], kRequestConfig);
    EXPECT_TRUE(log.WaitFor("Timeout waiting for packet ID 19/2!"));
}

INSTANTIATE_TEST_SUITE_P(Packets, NotAnswers, testing::ValuesIn(kNotAnswers),
    [](const testing::TestParamInfo<NotAnAnswer>& info) { return std::string(info.param.name); });

// The receiver control checks packets as fast as they come; one right after a refusal must not
// make the sender miss it. Checked straight after the send, before the sender is likely to look.
TEST_F(SenderTiming, ARefusalFollowedAtOnceByOtherPacketsIsStillSentAgain)
{
    Start();
    CAckPacket refusal;
    refusal.GetRecord() = {215, 0, 1, 1};
    CNavPacket nav;
    CUTCPacket utc;
    for (CPacket* packet : std::initializer_list<CPacket*>{&refusal, &nav, &utc})
        packet->SetSourcePort(kModule);
    for (size_t round = 0; round < 10; ++round) {
        handler->SendRequest(kModule, 215);
        ASSERT_TRUE(WaitSends(2 * round + 1));
        EXPECT_FALSE(handler->CheckResponse(refusal));
        EXPECT_TRUE(handler->CheckResponse(nav));
        EXPECT_TRUE(handler->CheckResponse(utc));
        ASSERT_TRUE(WaitSends(2 * round + 2)) << "round " << round;
        EXPECT_EQ(Frames()[2 * round + 1], kKeepAlive);
        EXPECT_EQ(SendTimes()[2 * round + 1], SendTimes()[2 * round]);
        Answer(17, 0, Ack(215, 0, 0));
        EXPECT_EQ(CheckNext(), std::optional<bool>(true));
    }
}

TEST_F(SenderTiming, AfterAFailureReportTheNextCommandStillWaitsForItsAnswer)
{
    Start();
    handler->SendRequest(kModule, 215);
    ASSERT_TRUE(WaitSends(1));
    LetWaitsPass(1, 5);
    CPacket* report = Next();
    ASSERT_NE(report, nullptr);
    report->Release();

    handler->RequestConfig(kModule, 0x2C);
    handler->SendStartupMode(kModule, 0);
    ASSERT_TRUE(WaitSends(6));
    EXPECT_EQ(Frames()[5], kRequestConfig);
    ASSERT_TRUE(clock.AdvanceAndSettle(199));
    EXPECT_EQ(Frames().size(), 6u) << "the request passed for answered";
    clock.AdvanceMs(1);
    ASSERT_TRUE(WaitSends(7));
    EXPECT_EQ(Frames()[6], kRequestConfig);
    Answer(19, 2, Bytes(22, 0));
    EXPECT_EQ(CheckNext(), std::optional<bool>(true));
    ASSERT_TRUE(WaitSends(8));
    EXPECT_EQ(Frames()[7], kStartupComplete);
}

TEST_F(SenderTiming, TwoEqualRequestsAreCountedAndAnsweredInTurn)
{
    Start();
    CConfigPacket stored;
    handler->SendConfig(kModule, stored, 0x2C, 2);
    handler->SendConfig(kModule, stored, 0x2C, 2);
    EXPECT_TRUE(Logged(log, "Expecting [2] response of 7/19/2 to request 7/107/2 "));
    ASSERT_TRUE(WaitSends(1));
    Answer(19, 2, Bytes(22, 0));
    EXPECT_EQ(CheckNext(), std::optional<bool>(false)) << "a second echo is still awaited";
    ASSERT_TRUE(WaitSends(2));
    EXPECT_TRUE(handler->IsResponsePending(19));
    Answer(19, 2, Bytes(22, 0));
    EXPECT_EQ(CheckNext(), std::optional<bool>(true));
    EXPECT_FALSE(handler->IsResponsePending(19));
}

TEST_F(SenderTiming, AStopDuringAWaitEndsTheThreadAtOnceWithoutAReport)
{
    Start();
    handler->SendRequest(kModule, 215);
    ASSERT_TRUE(WaitSends(1));
    handler->RequestStop();
    EXPECT_TRUE(handler->Stop(false));
    EXPECT_EQ(log.CountContaining("SendOLIX"), 1u);
    EXPECT_TRUE(NothingReceived());
    EXPECT_FALSE(LoggedPart(log, "Timeout"));
}

TEST_F(SenderTiming, AStopWhileIdleSendsNothingMore)
{
    Start();
    handler->SendRequest(kModule, 215);
    ASSERT_TRUE(WaitSends(1));
    Answer(17, 0, Ack(215, 0, 0));
    EXPECT_EQ(CheckNext(), std::optional<bool>(true));
    handler->RequestStop();
    EXPECT_TRUE(handler->Stop(false));
    EXPECT_EQ(log.CountContaining("SendOLIX"), 1u);
    EXPECT_TRUE(NothingReceived());
}

TEST_F(SenderTiming, OutPacketsGoBackToThePoolAfterSendsAndResends)
{
    Start();
    constexpr size_t kCommands = 40; // more than the pool holds
    for (size_t command = 0; command < kCommands; ++command) {
        handler->SendRequest(kModule, 215);
        ASSERT_TRUE(WaitSends(2 * command + 1));
        Answer(17, 0, Ack(215, 0, 1));
        EXPECT_EQ(CheckNext(), std::optional<bool>(false));
        ASSERT_TRUE(WaitSends(2 * command + 2));
        Answer(17, 0, Ack(215, 0, 0));
        EXPECT_EQ(CheckNext(), std::optional<bool>(true));
    }
    handler->SendStartupMode(kModule, 0);
    ASSERT_TRUE(WaitSends(2 * kCommands + 1));
    EXPECT_EQ(Frames().back(), kStartupComplete);
    EXPECT_FALSE(LoggedPart(log, "Error retrieving free OLIXPacketOut!"));
}

TEST_F(SenderTiming, WithEveryOutPacketTakenEveryBuilderSendsNothing)
{
    Start(false); // the thread waits: queued commands keep their packets
    for (int i = 0; i < OLIXPacketOutPool::kCount; ++i)
        handler->SendResetCommand(kModule);
    CUTCPacket utc;
    CIonoPacket iono;
    CAlmanacPacket almanac;
    CAlmanacHealthPacket health;
    CConfigPacket config;
    CDGPSConfigPacket dgps;
    CFeatureConfigPacket feature;
    CAntennaConfigPacket antenna;
    CSVMaskPacket mask;
    const uint8_t correction[] = {1, 2, 3};
    handler->SendUTC(kModule, utc);
    handler->SendIono(kModule, iono);
    handler->SendAlmanac(kModule, almanac);
    handler->SendAlmanacHealth(kModule, health);
    handler->SendConfig(kModule, config, 1, 1);
    handler->SendDGPSConfig(kModule, dgps, 1);
    handler->SendFeatureConfig(kModule, feature, 1);
    handler->SendAntennaConfig(kModule, antenna, 1);
    handler->SendSVMask(kModule, mask);
    handler->SendAltitudeAiding(kModule, 1.0f, 1.0f, 1);
    handler->SendStartupMode(kModule, 1);
    handler->SendForceTrackCommand(kModule, 1, 2, 3, 4);
    handler->SendDiagConfig(kModule, 1, 2, 3);
    handler->SendAidingData(kModule, 1, 2, 3, nullptr);
    handler->SendCorrectionData(correction, sizeof correction);
    handler->RequestAlmanac(kModule, 1, 0);
    handler->RequestNav(kModule, 1, 0);
    handler->RequestConfig(kModule, 1);
    handler->RequestDGPSConfig(kModule, 1);
    handler->SendResetCommand(kModule);
    handler->SendCommand211(kModule);
    handler->SendRequest(kModule, 215);
    EXPECT_EQ(log.Count("Error retrieving free OLIXPacketOut!"), 21u);
    EXPECT_EQ(log.CountContaining("Corrections dropped: "), 1u);
    EXPECT_EQ(config.GetRecord().reason, 0u) << "a builder without a packet changes nothing";

    ThreadGoFlag = 1;
    ASSERT_TRUE(WaitSends(OLIXPacketOutPool::kCount));
    handler->SendStartupMode(kModule, 0);
    ASSERT_TRUE(WaitSends(OLIXPacketOutPool::kCount + 1));
    const std::vector<Bytes> frames = Frames();
    EXPECT_EQ(std::vector<Bytes>(frames.begin(), frames.begin() + OLIXPacketOutPool::kCount),
        std::vector<Bytes>(OLIXPacketOutPool::kCount, CommandFrame(210, 0, {})));
    EXPECT_EQ(frames.back(), kStartupComplete);
}

// While the thread waits, a client forwards corrections without end: they hold only their share of
// the out-packets, and every command built then still finds one and goes out after them.
TEST_F(SenderTiming, ForwardedCorrectionsLeaveTheCommandsTheirOutPackets)
{
    constexpr int kCommands = OLIXPacketOutPool::kCount - OLIXPacketOutPool::kCorrectionShare;
    Start(false);
    const uint8_t correction[] = {0xD3, 0x00, 0x13};
    for (int i = 0; i < 3 * OLIXPacketOutPool::kCount; ++i)
        handler->SendCorrectionData(correction, sizeof correction);
    for (int i = 0; i < kCommands; ++i)
        handler->SendResetCommand(kModule);
    EXPECT_EQ(log.Count("Error retrieving free OLIXPacketOut!"), 0u) << LogText(log);
    EXPECT_EQ(log.CountContaining("Corrections dropped: "), 1u) << "one line for the whole run of drops";

    ThreadGoFlag = 1;
    ASSERT_TRUE(WaitSends(OLIXPacketOutPool::kCount));
    std::vector<Bytes> expected(OLIXPacketOutPool::kCorrectionShare, CommandFrame(120, 0, {3, 0, 0xD3, 0x00, 0x13}));
    expected.insert(expected.end(), kCommands, CommandFrame(210, 0, {}));
    EXPECT_EQ(Frames(), expected);
}

// While the thread waits for an answer, corrections go out as they come, three times their share of
// the out-packets, none dropped; also past a command queued before them, which then waits its turn.
// The answer wait is ten minutes of real time in one sleep, so only the wake that queuing a
// correction gives the sender gets each out within the seconds it is waited for.
TEST_F(SenderTiming, CorrectionsGoOutWhileTheSenderAwaitsAnAnswer)
{
    constexpr uint8_t kCorrections = 3 * OLIXPacketOutPool::kCorrectionShare;
    constexpr uint32_t kAnswerWaitMs = 600'000;
    plat::SetIntervalMs("ModuleResponseStep", kAnswerWaitMs);
    plat::SetIntervalMs("ModuleResponseSlice", kAnswerWaitMs);
    Start();
    handler->SendRequest(kModule, 215);
    ASSERT_TRUE(WaitSends(1));
    std::vector<Bytes> expected{kKeepAlive};
    for (uint8_t n = 0; n < kCorrections; ++n) {
        if (n == kCorrections / 2)
            handler->SendStartupMode(kModule, 0);
        const uint8_t bytes[] = {0xD3, 0x00, n};
        handler->SendCorrectionData(bytes, sizeof bytes);
        expected.push_back(CommandFrame(120, 0, {3, 0, 0xD3, 0x00, n}));
        ASSERT_TRUE(WaitSends(expected.size())) << "correction " << int{n} << " waited for the answer";
    }
    EXPECT_EQ(Frames(), expected);
    Answer(17, 0, Ack(215, 0, 0));
    EXPECT_EQ(CheckNext(), std::optional<bool>(true));
    expected.push_back(kStartupComplete);
    ASSERT_TRUE(WaitSends(expected.size()));
    EXPECT_EQ(Frames(), expected);
    EXPECT_EQ(log.CountContaining("Corrections dropped"), 0u);
}

// A base station's corrections on its port while the sender is late: the start-up's commands are
// queued and the sender's thread has not begun. The test plays the receiver control, forwarding each
// correction block the port frames as it comes, unless it is told to be late itself.
class LateSender : public SenderTiming {
protected:
    static constexpr uint32_t kBasePort = 2; // reads RTCM
    // More than the corrections' share of the out-packets holds in blocks of one read each.
    static constexpr size_t kStationBytes = 8 * CInterfaceManager::kChunkBytes;
    static constexpr uint32_t kBoundMs = 3000; // on the test's clock, which stands unless moved

    void TearDown() override
    {
        if (forwarder.joinable()) {
            forwarder.request_stop();
            forwarder.join();
        }
        SenderTiming::TearDown();
    }

    // Starts the ports and a sender that waits for the go flag, queues the start-up's first
    // commands, then feeds the base station's bytes until its port holds them (or drops some).
    void FeedWhileTheSenderIsLate()
    {
        plat::SetIntervalMs("CorrectionsRoomBound", kBoundMs);
        Start();
        handler.reset(); // made again below, late
        base = MadeEndpoints().at(kBasePort)->Memory();
        ASSERT_EQ(MadeEndpoints().at(kBasePort)->Reader().GetProtocol(), eProtocolRTCM);
        // A first block shows the port's reader running before the go flag is taken back.
        const Bytes first(CorrectionsParser::kBlockBytes, 0x11);
        station = first;
        base->Feed(first);
        ASSERT_TRUE(WaitFor([&] { return base->reads >= 1; }));
        ThreadGoFlag = 0;
        handler = std::make_unique<COLIXOutputHandler>(*comm);
        for (const uint8_t request : {207, 201, 203, 202, 205})
            handler->SendRequest(kModule, request);
        forwarder = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                CPacket* packet = nullptr;
                if (!forwarding) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                if (!comm->GetPacket(packet, 10))
                    continue;
                if (const auto* block = dynamic_cast<CCorrectionsPacket*>(packet))
                    handler->SendCorrectionData(block->GetRecord().data, block->GetRecord().length);
                packet->Release();
            }
        });
        SendStation();
        // Held for good: no room, and no block on its way to the sender that could change that.
        ASSERT_TRUE(WaitFor([&] {
            return (!handler->TakesCorrections() && NoBlockOnItsWay() && base->GetRxCount() > 0) ||
                   log.Contains("Corrections dropped");
        }));
    }

    // The base station sends more than the corrections' share holds at once.
    void SendStation()
    {
        Bytes more(kStationBytes);
        for (size_t i = 0; i < more.size(); ++i)
            more[i] = static_cast<uint8_t>(station.size() + i * 7 + i / 251);
        station.insert(station.end(), more.begin(), more.end());
        base->Feed(more);
    }

    // Waits until every byte the station sent reached the module, or a drop was logged, and checks
    // that they came whole and in order.
    void ExpectAllForwardedInOrder()
    {
        const std::string sent(station.begin(), station.end());
        EXPECT_TRUE(WaitFor([&] { return Forwarded().size() >= sent.size() || log.Contains("Corrections dropped"); },
            std::chrono::seconds(60)));
        const std::string forwarded = Forwarded();
        EXPECT_TRUE(forwarded == sent) << forwarded.size() << " of " << sent.size() << " bytes reached the module, "
                                       << "each in its place up to byte "
                                       << std::mismatch(forwarded.begin(), forwarded.end(), sent.begin(), sent.end()).first - forwarded.begin();
        EXPECT_EQ(log.CountContaining("Corrections dropped"), 0u) << LogText(log);
    }

    bool NoBlockOnItsWay()
    {
        CPacketManager::CorrectionsPool& blocks = comm->GetPacketManager().GetCorrectionsPool();
        for (uint32_t i = 0; i < CPacketManager::CorrectionsPool::kCount; ++i)
            if (!blocks.At(i).IsFree())
                return false;
        return true;
    }

    // The correction bytes written to the module port, in order, each command's count taken off.
    std::string Forwarded()
    {
        std::string bytes;
        const Bytes written = MadeEndpoints().at(kModule)->Memory()->Written();
        for (const std::vector<uint8_t>& frame : devices::SplitModuleFrames(written))
            if (const auto command = devices::ReadModuleFrame(frame); command && command->id == 120)
                bytes.append(command->payload.begin() + 2, command->payload.end());
        return bytes;
    }

    MemoryPort* base = nullptr;
    Bytes station; // every byte the base station sent
    std::atomic<bool> forwarding{true};
    std::jthread forwarder;
};

TEST_F(LateSender, CorrectionsWaitInTheirPortAndAllReachTheModuleInOrder)
{
    FeedWhileTheSenderIsLate();
    ThreadGoFlag = 1;
    ExpectAllForwardedInOrder();
    EXPECT_EQ(Frames().front(), CommandFrame(207, 0, {})) << "the start-up's first command went first";
}

// A sender that frees no out-packet for longer than the bound: the port lets its bytes go, and what
// finds the corrections' share taken is dropped and logged.
TEST_F(LateSender, PastTheBoundTheHeldCorrectionsAreDroppedAndLogged)
{
    FeedWhileTheSenderIsLate();
    EXPECT_EQ(log.CountContaining("Corrections dropped"), 0u) << "dropped within the bound";
    clock.AdvanceMs(kBoundMs);
    EXPECT_TRUE(log.WaitFor("Corrections dropped: 8 wait for the module already")) << LogText(log);
}

// The bound runs from the start of the current wait: a wait long after an earlier one ended, when
// the room came back, holds its bytes as the first did. Here the receiver control is the late one:
// the blocks framed and not yet forwarded leave no room.
TEST_F(LateSender, AWaitLongAfterAnEndedOneHoldsTheBytesAgain)
{
    FeedWhileTheSenderIsLate();
    ThreadGoFlag = 1;
    ExpectAllForwardedInOrder();
    clock.AdvanceMs(2 * kBoundMs);

    forwarding = false;
    SendStation();
    ASSERT_TRUE(WaitFor([&] { return !handler->TakesCorrections() || base->GetRxCount() == 0; }));
    EXPECT_GT(base->GetRxCount(), 0) << "the port let its bytes go as soon as the second wait began";
    forwarding = true;
    ExpectAllForwardedInOrder();
}

TEST_F(SenderTiming, ACommandBeyondAFullQueueIsDroppedAndItsPacketFreed)
{
    Start(false);
    for (int i = 0; i < COLIXOutputHandler::kQueueCapacity; ++i)
        handler->SendResetCommand(kModule);
    OLIXPacketOut extra;
    ASSERT_TRUE(extra.References().TryTake());
    extra.Writer().BeginOLIXPacket(202, 0);
    ASSERT_TRUE(extra.Writer().EndOLIXPacket());
    handler->SendPacket(&extra);
    EXPECT_TRUE(Logged(log, "COLIXOutputHandler::SendPacket() - Queue Full!"));
    EXPECT_TRUE(extra.References().IsFree());
    EXPECT_FALSE(handler->IsResponsePending(7)) << "a dropped command is not counted";
}

// The payload of a module frame, each doubled 0x80 taken once.
Bytes PayloadOf(const Bytes& frame)
{
    Bytes payload;
    for (size_t i = 5; i + 4 < frame.size(); ++i) {
        payload.push_back(frame[i]);
        if (frame[i] == 0x80)
            ++i;
    }
    return payload;
}

TEST_F(SenderTiming, CorrectionBlocksLargerThanAFrameGoOutAsSeveralCommandsInOrder)
{
    Start();
    Bytes block(5000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = i % 3 == 0 ? 0x80 : static_cast<uint8_t>(i);
    handler->SendCorrectionData(block.data(), static_cast<uint32_t>(block.size()));
    handler->SendStartupMode(kModule, 0);
    ASSERT_TRUE(WaitFor([&] { return Frames().size() >= 2 && Frames().back() == kStartupComplete; }));

    std::vector<Bytes> frames = Frames();
    frames.pop_back();
    EXPECT_GE(frames.size(), 2u);
    Bytes carried;
    for (const Bytes& frame : frames) {
        const Bytes payload = PayloadOf(frame);
        ASSERT_GE(payload.size(), 2u);
        EXPECT_EQ(frame, CommandFrame(120, 0, payload));
        EXPECT_LE(frame.size() - 9, 4089u) << "more than a module frame reader takes";
        EXPECT_EQ(payload[0] | payload[1] << 8, payload.size() - 2);
        carried.insert(carried.end(), payload.begin() + 2, payload.end());
    }
    EXPECT_EQ(carried, block);
}

// A block that fills a command exactly goes out whole; one byte more takes a second command. The count
// field is reckoned at its doubled width, so the largest block is the frame's limit less four bytes.
TEST_F(SenderTiming, ABlockThatFillsACommandExactlyGoesOutInOne)
{
    constexpr uint32_t kLargest = moduleframe::kMaxPayloadAsSent - 4;
    Start();
    for (const auto& [size, commands] : {std::pair{kLargest, size_t{1}}, std::pair{kLargest + 1, size_t{2}}}) {
        const size_t before = Frames().size();
        const Bytes block(size, 0x41);
        handler->SendCorrectionData(block.data(), size);
        handler->SendStartupMode(kModule, 0);
        ASSERT_TRUE(WaitFor([&] { return Frames().size() > before && Frames().back() == kStartupComplete; })) << size;
        const std::vector<Bytes> frames = Frames();
        ASSERT_EQ(frames.size() - before - 1, commands) << size;
        const Bytes first = PayloadOf(frames[before]);
        EXPECT_EQ(first.size(), 2 + std::min(size, kLargest)) << size;
    }
}

} // namespace
