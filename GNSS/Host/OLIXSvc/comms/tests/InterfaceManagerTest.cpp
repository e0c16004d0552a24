// The reader thread of one port: chunked reads, the mirror copy, parsers by protocol, sends, breaks
// and a stop that always comes.
#include "Host/OLIXSvc/comms/InterfaceManager.h"
#include "Host/OLIXSvc/wire/CorrectionsParser.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/comms/CorrectionsRoom.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "LogLines.h"
#include "MemoryPort.h"
#include "Platform/ManualClock.h"
#include "SampleFrames.h"
#include "support/WaitFor.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace olixtest;

class InterfaceManagerTest : public testing::Test {
protected:
    void SetUp() override { ThreadGoFlag = 1; }
    void TearDown() override
    {
        manager.reset();
        ThreadGoFlag = 0;
    }

    CPacket* NextPacket()
    {
        CPacket* packet = nullptr;
        return packets->GetPacket(packet, 20000) ? packet : nullptr;
    }

    TempDataRoot root;
    ::LogCapture log;
    std::unique_ptr<CPacketManager> packets = std::make_unique<CPacketManager>();
    MemoryPort port;
    MemoryPort mirror;
    std::unique_ptr<CInterfaceManager> manager = std::make_unique<CInterfaceManager>();
};

TEST_F(InterfaceManagerTest, ALargeArrivalIsReadInChunksWithinOneWakeUp)
{
    port.Feed(MemoryPort::Bytes(12000, 0x55));
    ASSERT_TRUE(manager->AttachPort(&port, 3, nullptr));
    ASSERT_TRUE(WaitFor([&] { return Logged(log, "Received data without parser 1760"); }));
    EXPECT_EQ(port.ReadSizes(), (std::vector<uint32_t>{5120, 5120, 1760}));
    EXPECT_EQ(log.Count("Received data without parser 5120"), 2);
    manager->DetachPort();
    EXPECT_TRUE(Logged(log, "InterfaceManager 3 3 = 0"));
}

TEST_F(InterfaceManagerTest, EveryByteReachesTheMirrorInOrderAlsoWhenQuietAndWithoutParser)
{
    ASSERT_TRUE(manager->AttachPort(&port, 7, &mirror));
    EXPECT_EQ(mirror.purges, 1);
    MemoryPort::Bytes sent;
    for (int i = 0; i < 300; ++i)
        sent.push_back(static_cast<uint8_t>(i));
    port.Feed(MemoryPort::Bytes(sent.begin(), sent.begin() + 100));
    ASSERT_TRUE(mirror.WaitWritten([](const MemoryPort::Bytes& b) { return b.size() == 100; }));
    manager->SetQuiet(true);
    port.Feed(MemoryPort::Bytes(sent.begin() + 100, sent.end()));
    ASSERT_TRUE(mirror.WaitWritten([](const MemoryPort::Bytes& b) { return b.size() == 300; }));
    EXPECT_EQ(mirror.Written(), sent);
    manager->DetachPort();
    EXPECT_EQ(manager->GetStatistics().receive.totalBytes, 100u) << "quiet bytes are not counted";
}

TEST_F(InterfaceManagerTest, OnlyAnOpenPortIsAttachedAndOnlyOnce)
{
    port.SetOpen(false);
    EXPECT_FALSE(manager->AttachPort(&port, 1, nullptr));
    EXPECT_FALSE(manager->IsAttached());
    port.SetOpen(true);
    ASSERT_TRUE(manager->AttachPort(&port, 1, nullptr));
    EXPECT_TRUE(manager->AttachPort(&mirror, 2, nullptr));
    EXPECT_EQ(manager->GetPortIndex(), 1u);
    EXPECT_EQ(mirror.purges, 0);
    EXPECT_STREQ(manager->GetName(), "InterfaceManager 1");
}

TEST_F(InterfaceManagerTest, ProtocolsWithoutParserAreReadAndLogged)
{
    ASSERT_TRUE(manager->AttachPort(&port, 2, nullptr));
    size_t round = 0;
    for (uint32_t protocol : {4u, 16u, 32u}) {
        ++round;
        manager->SetProtocol(protocol, packets.get());
        EXPECT_EQ(log.Count("SetProtocol() - Unknown protocol!"), round) << protocol;
        EXPECT_EQ(manager->GetProtocol(), protocol);
        port.Feed({1, 2, 3});
        EXPECT_TRUE(WaitFor([&] { return log.Count("Received data without parser 3") == round; }));
    }
}

TEST_F(InterfaceManagerTest, ModuleFramesAndRequestsBecomePacketsOfThePort)
{
    ASSERT_TRUE(manager->AttachPort(&port, 7, nullptr));
    manager->SetProtocol(eProtocolOLIX, packets.get());
    MemoryPort::Bytes stream = ModuleWire(AckFrame());
    const MemoryPort::Bytes mask = ModuleWire(SVMaskFrame());
    stream.insert(stream.end(), mask.begin(), mask.end());
    // Split inside the second frame: the parser carries the partial frame to the next chunk.
    port.Feed(MemoryPort::Bytes(stream.begin(), stream.end() - 4));
    port.Feed(MemoryPort::Bytes(stream.end() - 4, stream.end()));
    CPacket* ack = NextPacket();
    CPacket* svMask = NextPacket();
    ASSERT_TRUE(ack && svMask);
    EXPECT_EQ(ack->GetId(), 17u);
    EXPECT_EQ(svMask->GetId(), 26u);
    EXPECT_EQ(svMask->GetSourcePort(), 7u);
    ack->Release();
    svMask->Release();
}

// A client's batch larger than its share of the receive queue: the reader frames no more while the
// share waits, and goes on as requests are taken, so every request of the batch arrives, in order.
TEST_F(InterfaceManagerTest, ABatchOverThePortsShareWaitsForItsTurnAndArrivesWhole)
{
    constexpr int kBatch = 40;
    Bytes batch;
    for (int i = 0; i < kBatch; ++i) {
        const Bytes request = ZEMPWire(true, 0x75, {static_cast<uint8_t>(i)});
        batch.insert(batch.end(), request.begin(), request.end());
    }
    ASSERT_TRUE(manager->AttachPort(&port, 2, nullptr, eProtocolZEMP, packets.get()));
    port.Feed(batch);
    ASSERT_TRUE(WaitFor([&] { return packets->Queue().Waiting(2) == 8; }));
    for (int i = 0; i < kBatch; ++i) {
        CPacket* packet = nullptr;
        ASSERT_TRUE(packets->GetPacket(packet, 5000)) << "request " << i << " never came";
        auto* request = static_cast<CZEMPPacket*>(packet);
        EXPECT_EQ(request->GetId(), 0x75u);
        EXPECT_EQ(request->GetSourcePort(), 2u);
        const auto* fields = request->FieldsAs<ZEMPByteValues>();
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(fields->values[0], i) << "in the order sent";
        request->Release();
    }
    EXPECT_EQ(packets->Queue().DroppedInBurst(2), 0u);
}

// A batch several reads long, large requests among the queries, in one arrival: while the port's share
// waits, the reader keeps the rest of the chunk it read and reads nothing over it, so every request
// arrives whole and in order.
TEST_F(InterfaceManagerTest, ABatchOfManyChunksWithLargeRequestsArrivesWhole)
{
    struct Request {
        uint32_t id;
        Bytes data;
    };
    std::vector<Request> sent;
    Bytes batch;
    for (int i = 0; batch.size() < 4 * CInterfaceManager::kChunkBytes; ++i) {
        Request request{0x75, {static_cast<uint8_t>(i)}}; // the dynamics choice, asked
        if (i % 4 == 3) { // an unknown request of 3000 bytes, each its own letters (never the frame mark)
            request = {0x99, {}};
            for (int k = 0; k < 3000; ++k)
                request.data.push_back(static_cast<uint8_t>('A' + (i + k) % 26));
        }
        const Bytes wire = ZEMPWire(true, request.id, request.data);
        batch.insert(batch.end(), wire.begin(), wire.end());
        sent.push_back(std::move(request));
    }
    ASSERT_TRUE(manager->AttachPort(&port, 2, nullptr, eProtocolZEMP, packets.get()));
    port.Feed(batch);
    // The reader holds the rest of its first chunk while its share waits untaken.
    ASSERT_TRUE(WaitFor([&] { return packets->Queue().Waiting(2) == CReceiveQueue::kPortBudget; }));
    for (size_t i = 0; i < sent.size(); ++i) {
        CPacket* packet = NextPacket();
        ASSERT_NE(packet, nullptr) << "request " << i << " of " << sent.size() << " never came";
        auto* request = static_cast<CZEMPPacket*>(packet);
        EXPECT_EQ(request->GetId(), sent[i].id) << i;
        const OLIXRawPacket& record = request->GetRecord();
        const Bytes data(record.data, record.data + record.length);
        EXPECT_TRUE(data == sent[i].data) << "request " << i << ": " << data.size() << " data bytes";
        request->Release();
    }
    EXPECT_EQ(packets->Queue().DroppedInBurst(2), 0u);
    EXPECT_EQ(log.CountContaining("refused"), 0u) << LogText(log);
}

// A client's damaged frames are refused without a line each: a burst is one line with its count,
// once the port has refused nothing for the quiet interval; a good request among them goes through.
TEST_F(InterfaceManagerTest, DamagedFramesAreLoggedOncePerBurstWithTheirCount)
{
    plat::ManualClock clock;
    manager->SetProtocol(eProtocolZEMP, packets.get());
    const Bytes request = ZEMPWire(true, 0x3B, {0, 0});
    Bytes badSum = request;
    badSum[5] = 0x05; // a payload byte: the sum no longer matches
    Bytes stream = badSum;
    stream.push_back(0x80);
    stream.insert(stream.end(), 9000, 'A'); // past the frame size: abandoned
    stream.insert(stream.end(), {0x80, 0x01});
    stream.insert(stream.end(), badSum.begin(), badSum.end());
    stream.insert(stream.end(), request.begin(), request.end());
    stream.insert(stream.end(), badSum.begin(), badSum.end());
    manager->HandleRxData(stream.data(), static_cast<uint32_t>(stream.size()));
    CPacket* answered = NextPacket();
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered->GetId(), 0x3Bu);
    answered->Release();

    const std::string line = "CInterfaceManager: port 0 refused ";
    clock.AdvanceMs(999);
    manager->ReportRefusedFrames();
    EXPECT_FALSE(LoggedPart(log, line)) << "the burst goes on within the quiet interval";
    clock.AdvanceMs(1);
    manager->ReportRefusedFrames();
    manager->ReportRefusedFrames();
    EXPECT_EQ(log.CountContaining(line), 1u) << LogText(log);
    EXPECT_EQ(log.CountContaining(line + "4 damaged frames"), 1u);

    // The refusals of a burst still going are logged when the port goes.
    manager->HandleRxData(badSum.data(), static_cast<uint32_t>(badSum.size()));
    manager->DetachPort();
    EXPECT_EQ(log.CountContaining(line + "1 damaged frames"), 1u) << LogText(log);
}

TEST_F(InterfaceManagerTest, ABreakPostsAnEmptyBreakPacketExceptOnTheModulePort)
{
    ASSERT_TRUE(manager->AttachPort(&port, 5, nullptr));
    ASSERT_EQ(port.monitor.load(), manager->Monitor());
    manager->SetProtocol(eProtocolZEMP, packets.get());
    ASSERT_TRUE(port.monitor.load()->OnBreakDetected());
    CPacket* packet = NextPacket();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->GetKind(), eKindBreak);
    EXPECT_EQ(packet->GetSourcePort(), 5u);
    EXPECT_EQ(static_cast<CBreakPacket*>(packet)->GetTextLength(), 0u);
    packet->Release();

    manager->SetProtocol(eProtocolOLIX, packets.get());
    EXPECT_EQ(port.monitor.load(), nullptr) << "the module port reports no breaks";
    manager->SetProtocol(eProtocolZEMP, packets.get());
    EXPECT_EQ(port.monitor.load(), nullptr) << "the listener comes back only with the next attach";
}

TEST_F(InterfaceManagerTest, SendWritesOnceAndReleasesOneReference)
{
    ASSERT_TRUE(manager->AttachPort(&port, 1, nullptr));
    auto out = std::make_unique<OLIXPacketOut>(eKindNMEA, true, CByteWriter::kNoEscape);
    out->Writer().PutBytes("$GPGGA\r\n", 8);
    ASSERT_TRUE(out->References().TryTake());
    out->References().AddRef();
    EXPECT_TRUE(manager->SendPacket(out.get()));
    EXPECT_EQ(port.Written().size(), 8u);
    EXPECT_EQ(out->References().Count(), 1);
    manager->SetQuiet(true);
    EXPECT_TRUE(manager->SendPacket(out.get()));
    EXPECT_EQ(port.Written().size(), 8u) << "a quiet port writes nothing";
    EXPECT_TRUE(out->References().IsFree());
    EXPECT_EQ(manager->GetStatistics().send.totalBytes, 8u);
}

// A port whose output is kept for what is addressed to it: it takes no shared copy.
class ReservedPort : public MemoryPort {
public:
    bool WriteShared(const uint8_t*, uint32_t) override { return false; }
};

// The shared copies a port drops are counted without a line each: a burst is one line with its
// count, once the port has dropped nothing for the quiet interval; addressed output is written.
TEST_F(InterfaceManagerTest, DroppedSharedCopiesAreLoggedOncePerBurstWithTheirCount)
{
    plat::ManualClock clock;
    ReservedPort reserved;
    ASSERT_TRUE(manager->AttachPort(&reserved, 4, nullptr));
    auto out = std::make_unique<OLIXPacketOut>(eKindZEMP, true, CByteWriter::kNoEscape);
    out->Writer().PutBytes("report", 6);
    ASSERT_TRUE(out->References().TryTake());
    auto send = [&](OutputClass output) {
        out->References().AddRef();
        return manager->SendPacket(out.get(), output);
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(send(OutputClass::Shared));
    EXPECT_TRUE(send(OutputClass::Addressed));
    EXPECT_EQ(reserved.Written().size(), 6u);

    const std::string line = "CInterfaceManager: port 4 dropped ";
    clock.AdvanceMs(999);
    manager->ReportDroppedCopies();
    EXPECT_FALSE(LoggedPart(log, line)) << "the burst goes on within the quiet interval";
    clock.AdvanceMs(1);
    EXPECT_TRUE(WaitFor([&] { // an EXPECT: the port must stay until the manager has let it go
        manager->ReportDroppedCopies();
        return LoggedPart(log, line);
    }));
    manager->ReportDroppedCopies();
    EXPECT_EQ(log.CountContaining(line), 1u) << LogText(log);
    EXPECT_EQ(log.CountContaining(line + "3 copies meant for every port"), 1u) << LogText(log);

    // The drops of a burst still going are logged when the port goes.
    EXPECT_FALSE(send(OutputClass::Shared));
    manager->DetachPort();
    EXPECT_EQ(log.CountContaining(line + "1 copies meant for every port"), 1u) << LogText(log);
    EXPECT_EQ(out->References().Count(), 1) << "every send gave its reference back";
}

// A port whose output takes the answers of further requests only when the test says so, and that
// refuses every answer; it counts how often its reader asked.
class FullOutputPort : public MemoryPort {
public:
    bool TakesRequests() override
    {
        ++looks;
        return takes;
    }
    bool WriteAnswer(const uint8_t*, uint32_t) override { return false; }
    std::atomic<bool> takes{false};
    std::atomic<int> looks{0};
};

// A corrections room that takes blocks only when the test says so; it counts how often it was asked.
class TestCorrectionsRoom : public CCorrectionsRoom {
public:
    bool TakesCorrections() override
    {
        ++looks;
        return takes;
    }
    std::atomic<bool> takes{false};
    std::atomic<int> looks{0};
};

// A protocol whose units get answers: how a numbered request is written and read back.
struct AnsweredProtocol {
    const char* name;
    uint32_t protocol;
    Bytes (*request)(uint8_t number);
    uint8_t (*number)(CPacket& request);
};

Bytes ZEMPRequest(uint8_t number) { return ZEMPWire(true, 0x75, {number}); }
uint8_t ZEMPNumber(CPacket& request) { return static_cast<CZEMPPacket&>(request).FieldsAs<ZEMPByteValues>()->values[0]; }
Bytes AsciiRequest(uint8_t number)
{
    const std::string line = "$REQ," + std::to_string(number) + "\r\n";
    return Bytes(line.begin(), line.end());
}
uint8_t AsciiNumber(CPacket& request)
{
    return static_cast<uint8_t>(std::atoi(static_cast<CAsciiPacket&>(request).GetText() + 5));
}

const AnsweredProtocol kAnswered[] = {
    {"ZEMP", eProtocolZEMP, ZEMPRequest, ZEMPNumber},
    {"Detect", eProtocolDetect, ZEMPRequest, ZEMPNumber},
    {"Ascii", eProtocolAscii, AsciiRequest, AsciiNumber},
};

class AnsweredRequests : public InterfaceManagerTest, public testing::WithParamInterface<AnsweredProtocol> {};

// While a port's output cannot take more answers, its reader frames none of its requests: they wait
// in the port until it can, then all arrive in order. What gets no answer (corrections) never waits.
TEST_P(AnsweredRequests, WaitWhileThePortsOutputCannotTakeTheirAnswers)
{
    const AnsweredProtocol& answered = GetParam();
    FullOutputPort full;
    ASSERT_TRUE(manager->AttachPort(&full, 2, nullptr, answered.protocol, packets.get()));
    Bytes batch;
    for (uint8_t i = 0; i < 3; ++i) {
        const Bytes request = answered.request(i);
        batch.insert(batch.end(), request.begin(), request.end());
    }
    full.Feed(batch);
    ASSERT_TRUE(WaitFor([&] { return full.reads >= 1; }));
    CPacket* early = nullptr;
    ASSERT_FALSE(packets->GetPacket(early, 300)) << "a request was taken while its answers had no room";

    full.takes = true;
    for (uint8_t i = 0; i < 3; ++i) {
        CPacket* request = NextPacket();
        ASSERT_NE(request, nullptr) << "request " << int(i) << " never came";
        EXPECT_EQ(answered.number(*request), i);
        request->Release();
    }

    manager->SetProtocol(eProtocolRTCM, packets.get());
    full.takes = false;
    full.Feed(Bytes(CorrectionsParser::kBlockBytes, 0x55)); // one whole block of correction bytes
    CPacket* correction = NextPacket();
    ASSERT_NE(correction, nullptr) << "a correction waited for the port's output";
    correction->Release();
    manager->DetachPort(); // before the port goes
}

INSTANTIATE_TEST_SUITE_P(Protocols, AnsweredRequests, testing::ValuesIn(kAnswered),
    [](const testing::TestParamInfo<AnsweredProtocol>& info) { return std::string(info.param.name); });

// The input protocols whose blocks are forwarded to the module as corrections.
struct CorrectionsProtocol {
    const char* name;
    uint32_t protocol;
};

const CorrectionsProtocol kCorrections[] = {{"RTCM", eProtocolRTCM}, {"CMR", eProtocolCMR}};

void PrintTo(const CorrectionsProtocol& corrections, std::ostream* out)
{
    *out << corrections.name;
}

class CorrectionsPort : public InterfaceManagerTest, public testing::WithParamInterface<CorrectionsProtocol> {};

// A corrections port's reader frames no block while the corrections' room takes none: the bytes
// wait in the port, then arrive whole. Without a room they never wait.
TEST_P(CorrectionsPort, WaitsWhileTheRoomTakesNoBlock)
{
    TestCorrectionsRoom room;
    packets->SetCorrectionsRoom(&room);
    ASSERT_TRUE(manager->AttachPort(&port, 3, nullptr, GetParam().protocol, packets.get()));
    const Bytes block(CorrectionsParser::kBlockBytes, 0x66);
    port.Feed(block);
    ASSERT_TRUE(WaitFor([&] { return room.looks >= 3; })) << "the reader framed its block without asking the room";
    CPacket* early = nullptr;
    ASSERT_FALSE(packets->GetPacket(early, 300)) << "a block was framed while the room took none";

    room.takes = true;
    CPacket* correction = NextPacket();
    ASSERT_NE(correction, nullptr);
    EXPECT_EQ(static_cast<CCorrectionsPacket*>(correction)->GetRecord().length, block.size());
    correction->Release();

    room.takes = false;
    packets->WithdrawCorrectionsRoom(&room);
    port.Feed(block);
    correction = NextPacket();
    ASSERT_NE(correction, nullptr) << "a block waited for a room that is gone";
    correction->Release();
    manager->DetachPort();
}

INSTANTIATE_TEST_SUITE_P(Protocols, CorrectionsPort, testing::ValuesIn(kCorrections),
    [](const testing::TestParamInfo<CorrectionsProtocol>& info) { return std::string(info.param.name); });

// A held reader looks again only after a wait, however it is held: the looks it makes take at least
// a wait each but the first, and a reader that spins makes them at once.
TEST_F(InterfaceManagerTest, AHeldReaderWaitsBetweenItsLooks)
{
    FullOutputPort full;
    TestCorrectionsRoom room;
    packets->SetCorrectionsRoom(&room);
    struct Hold {
        uint32_t protocol;
        Bytes unit;
        std::atomic<int>& looks;
    };
    const Hold holds[] = {
        {eProtocolZEMP, ZEMPRequest(1), full.looks},
        {eProtocolRTCM, Bytes(CorrectionsParser::kBlockBytes, 0x77), room.looks},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.protocol);
        ASSERT_TRUE(manager->AttachPort(&full, 2, nullptr, hold.protocol, packets.get()));
        const int readsBefore = full.reads;
        full.Feed(hold.unit);
        ASSERT_TRUE(WaitFor([&] { return full.reads > readsBefore; }));
        constexpr int kLooks = 22;
        const auto began = std::chrono::steady_clock::now();
        const int looksBefore = hold.looks;
        ASSERT_TRUE(WaitFor([&] { return hold.looks >= looksBefore + kLooks; }));
        // One look may come straight after the read, before the reader's first wait.
        EXPECT_GE(std::chrono::steady_clock::now() - began,
            std::chrono::milliseconds((kLooks - 2) * CInterfaceManager::kHeldLookMs))
            << kLooks << " looks";
        manager->DetachPort();
    }
    packets->WithdrawCorrectionsRoom(&room);
}

// A port whose output refuses every write.
class RefusingPort : public FullOutputPort {
public:
    bool Write(const uint8_t*, uint32_t) override { return false; }
};

TEST_F(InterfaceManagerTest, RefusedAnswersAndAddressedOutputAreLoggedOnceABurstWithTheirCount)
{
    struct Case {
        OutputClass output;
        const char* line;
    } cases[] = {
        {OutputClass::Answer, "CInterfaceManager: port 4 dropped 2 answers to its own requests"},
        {OutputClass::Addressed, "CInterfaceManager: port 4 dropped 2 outputs addressed to it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RefusingPort full;
        ASSERT_TRUE(manager->AttachPort(&full, 4, nullptr));
        auto out = std::make_unique<OLIXPacketOut>(eKindZEMP, true, CByteWriter::kNoEscape);
        out->Writer().PutBytes("answer", 6);
        ASSERT_TRUE(out->References().TryTake());
        for (int i = 0; i < 2; ++i) {
            out->References().AddRef();
            EXPECT_FALSE(manager->SendPacket(out.get(), c.output));
        }
        manager->DetachPort();
        EXPECT_EQ(log.CountContaining(c.line), 1u) << LogText(log);
    }
    EXPECT_EQ(log.CountContaining("CInterfaceManager: port 4 dropped"), 2u) << "each drop counted once" << LogText(log);
}

TEST_F(InterfaceManagerTest, AFailingReadNeverKeepsTheThreadFromItsStop)
{
    ASSERT_TRUE(manager->AttachPort(&port, 4, nullptr));
    port.FailReads();
    ASSERT_TRUE(WaitFor([&] { return port.reads >= 3; }));
    manager->DetachPort();
    EXPECT_GT(port.reads, 0);
    EXPECT_LE(port.reads, port.waits) << "each failed read goes back to the wait";
    EXPECT_FALSE(LoggedPart(log, "terminated"));
}

TEST(PortRatesTest, WindowsAverageAndPeak)
{
    PortRates rates;
    rates.Count(100, 2.5); // closes the window that began at 0
    EXPECT_EQ(rates.windowRate, 40u);
    EXPECT_EQ(rates.averageRate, 40u);
    rates.Count(500, 3.0); // within a second of the window start: only counted
    EXPECT_EQ(rates.windowRate, 40u);
    EXPECT_EQ(rates.windowBytes, 500u);
    rates.Count(100, 3.5);
    EXPECT_EQ(rates.windowRate, 600u);
    EXPECT_EQ(rates.peakRate, 600u);
    rates.Count(10, 5.5);
    EXPECT_EQ(rates.windowRate, 5u);
    EXPECT_EQ(rates.peakRate, 600u);
    EXPECT_EQ(rates.totalBytes, 710u);
    EXPECT_EQ(rates.averageRate, 129u);
}

TEST(PortRatesTest, RateJustAfterTheStartIsHeldAtTheLargestCount)
{
    PortRates rates;
    rates.Count(5120, 1e-9);
    EXPECT_EQ(rates.averageRate, UINT32_MAX);
}

} // namespace
