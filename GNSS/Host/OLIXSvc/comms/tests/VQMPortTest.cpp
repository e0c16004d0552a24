#include "Host/OLIXSvc/comms/VQMPort.h"

#include "Devices/BoardDriver.h"
#include "PortTestSupport.h"
#include "PtyClient.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using devices::BoardDriver;
using Call = BoardDriver::ControlCall;
using porttest::PtyClient;

namespace {

class VQMPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BoardDriver::Register();
        driver = BoardDriver::Instance();
        ASSERT_TRUE(driver);
    }
    void TearDown() override { driver->RefuseControls({}); }

    olixtest::TempDataRoot root;
    porttest::DebugLines debug;
    std::shared_ptr<BoardDriver> driver;
};

// The controls each operation must issue on each channel (code, input bytes, output bytes), with
// a driver that refuses `refused`. An answer goes by the kept write where the channel has one, and
// by the plain write where the driver refuses it.
struct ChannelCase {
    int channel;
    std::vector<Call> count, read, write, writeShared, writeAnswer, purge;
    std::vector<uint32_t> refused = {};
};
// The controls of COM3 that a driver with only the board's first controls lacks.
const std::vector<uint32_t> kCom3OwnControls = {0xF00C343C, 0xF00C3440, 0xF00C3444};
const ChannelCase kChannelCases[] = {
    {1, {}, {}, {{0xF00C3434, 0, 4}, {0xF00C3424, 3, 4}}, {{0xF00C3434, 0, 4}, {0xF00C3424, 3, 4}}, {{0xF00C3424, 3, 4}},
     {{0xF00C342C, 4, 0}}},
    {2, {{0xF00C3410, 0, 4}}, {{0xF00C3408, 0, 2}}, {{0xF00C3404, 3, 4}}, {{0xF00C343C, 0, 4}, {0xF00C3404, 3, 4}},
     {{0xF00C3440, 3, 4}}, {{0xF00C341C, 4, 0}}},
    {3, {{0xF00C3414, 0, 4}}, {{0xF00C340C, 0, 2}}, {}, {}, {}, {{0xF00C3420, 4, 0}}},
    {4, {}, {}, {{0xF00C3438, 0, 4}, {0xF00C3428, 3, 4}}, {{0xF00C3438, 0, 4}, {0xF00C3428, 3, 4}}, {{0xF00C3428, 3, 4}},
     {{0xF00C3430, 4, 0}}},
    {2, {{0xF00C3410, 0, 4}}, {{0xF00C3408, 0, 2}}, {{0xF00C3404, 3, 4}}, {{0xF00C343C, 0, 4}, {0xF00C3404, 3, 4}},
     {{0xF00C3440, 3, 4}, {0xF00C3404, 3, 4}}, {{0xF00C341C, 4, 0}}, kCom3OwnControls},
};

bool HostBound(int channel) { return channel == 2 || channel == 3; }

} // namespace

TEST_F(VQMPortTest, EachChannelIssuesExactlyItsOwnControls)
{
    for (const ChannelCase& c : kChannelCases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << ", " << c.refused.size() << " refused");
        driver->RefuseControls(c.refused);
        CVQMPort port;
        ASSERT_TRUE(port.Open(c.channel));
        PtyClient client(BoardDriver::ClientPath(c.channel));
        if (HostBound(c.channel)) {
            ASSERT_TRUE(client.Write("ab"));
            ASSERT_GT(port.WaitForData(10000), 0);
        }
        uint8_t buffer[3] = {};
        auto issued = [&](auto operation) {
            driver->RecordCalls();
            operation();
            return driver->Calls();
        };
        EXPECT_EQ(issued([&] { port.GetRxCount(); }), c.count);
        EXPECT_EQ(issued([&] { EXPECT_EQ(port.Read(buffer, 2), HostBound(c.channel)); }), c.read);
        EXPECT_EQ(issued([&] { EXPECT_EQ(port.Write(buffer, 3), c.channel != 3); }), c.write);
        EXPECT_EQ(issued([&] { EXPECT_EQ(port.WriteShared(buffer, 3), c.channel != 3); }), c.writeShared);
        EXPECT_EQ(issued([&] { EXPECT_EQ(port.WriteAnswer(buffer, 3), c.channel != 3); }), c.writeAnswer);
        EXPECT_EQ(issued([&] { EXPECT_TRUE(port.Purge(15)); }), c.purge);
    }
}

TEST_F(VQMPortTest, BytesTravelBetweenAClientProgramAndThePortInTheChannelsDirectionOnly)
{
    CVQMPort ports[4];
    for (int channel = 1; channel <= 4; ++channel)
        ASSERT_TRUE(ports[channel - 1].Open(channel)); // the driver takes several opens
    for (int channel = 1; channel <= 4; ++channel) {
        SCOPED_TRACE(channel);
        CVQMPort& port = ports[channel - 1];
        PtyClient client(BoardDriver::ClientPath(channel));
        ASSERT_TRUE(client.IsOpen());

        ASSERT_TRUE(client.Write("to service"));
        if (HostBound(channel)) {
            ASSERT_TRUE(olixtest::WaitFor([&] { return port.GetRxCount() == 10; }));
            uint8_t got[10];
            ASSERT_TRUE(port.Read(got, 10));
            EXPECT_EQ(std::string(got, got + 10), "to service");
        } else {
            EXPECT_EQ(port.WaitForData(50), 0);
            EXPECT_EQ(port.GetRxCount(), 0);
        }

        const std::string out = "to client";
        EXPECT_EQ(port.Write(reinterpret_cast<const uint8_t*>(out.data()), 9), channel != 3);
        EXPECT_EQ(client.Read(9, channel != 3 ? 10000 : 50), channel != 3 ? out : "");
    }
}

TEST_F(VQMPortTest, AFullChannelDropsTheBlockWholeAndReportsSuccess)
{
    CVQMPort port;
    ASSERT_TRUE(port.Open(4));
    PtyClient client(BoardDriver::ClientPath(4));
    driver->SetTransmitRoom(4, 200);
    std::vector<uint8_t> block(300, 'x');
    driver->RecordCalls();
    EXPECT_TRUE(port.Write(block.data(), 300));
    EXPECT_EQ(driver->Calls(), (std::vector<Call>{{0xF00C3438, 0, 4}}));
    EXPECT_TRUE(port.Write(reinterpret_cast<const uint8_t*>("ok"), 2));
    EXPECT_EQ(client.Read(2), "ok"); // nothing of the dropped block came first

    // Without a free-space answer the write is attempted; the driver takes only what fits.
    driver->FailFreeSpaceQueries(true);
    driver->RecordCalls();
    EXPECT_FALSE(port.Write(block.data(), 300));
    EXPECT_EQ(driver->Calls(), (std::vector<Call>{{0xF00C3438, 0, 4}, {0xF00C3428, 300, 4}}));
}

// A shared copy leaves the channel's last kilobyte to addressed output: it is refused (and reported
// so) where it would take any of it, on every channel that writes, while an addressed block of the
// same size still reaches the client.
TEST_F(VQMPortTest, ASharedCopyNeverTakesTheLastKilobyteOfAChannel)
{
    struct Case {
        int channel;
        uint32_t room;
        bool shared; // whether a shared copy of 100 bytes is written
    };
    const Case cases[] = {
        {1, 1124, true}, {1, 1123, false}, {2, 1124, true}, {2, 1123, false}, {4, 1124, true}, {4, 1123, false},
    };
    const std::vector<uint8_t> shared(100, 's'), addressed(100, 'a');
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << ", room " << c.room);
        CVQMPort port;
        ASSERT_TRUE(port.Open(c.channel));
        PtyClient client(BoardDriver::ClientPath(c.channel));
        driver->SetTransmitRoom(c.channel, c.room);
        EXPECT_EQ(port.WriteShared(shared.data(), 100), c.shared);
        EXPECT_EQ(client.Read(100, c.shared ? 10000 : 50), c.shared ? std::string(100, 's') : "");
        ASSERT_TRUE(olixtest::WaitFor([&] { return driver->PendingOutput(c.channel) == 0; }));
        EXPECT_TRUE(port.Write(addressed.data(), 100));
        EXPECT_EQ(client.Read(100), std::string(100, 'a'));
        driver->SetTransmitRoom(c.channel, BoardDriver::kTransmitCapacity);
    }
}

// An answer the channel cannot take is held, not dropped: the port takes no request and writes no
// shared copy until its client has read enough for every held answer, which then arrives in order.
// Held answers are passed on as answers: by the kept write, which the driver never drops for its age
// however slowly the client reads, and by the plain write only where the driver refuses the kept one.
TEST_F(VQMPortTest, AnswersAChannelCannotTakeAreHeldAndPassedOnInOrderByItsAnswerWrite)
{
    struct Case {
        std::vector<uint32_t> refused;
        uint32_t carrier; // the write that passes the held answers on
    };
    const Case cases[] = {{{}, 0xF00C3440}, {kCom3OwnControls, 0xF00C3404}};
    const std::vector<uint8_t> first(200, 'a'), second(200, 'b'), third(100, 'c'), shared(10, 's');
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refused.size() << " controls refused");
        driver->RefuseControls(c.refused);
        CVQMPort port;
        ASSERT_TRUE(port.Open(2));
        PtyClient client(BoardDriver::ClientPath(2));
        driver->SetTransmitRoom(2, 250);
        ASSERT_TRUE(port.WriteAnswer(first.data(), 200));
        ASSERT_TRUE(port.WriteAnswer(second.data(), 200));
        ASSERT_TRUE(port.WriteAnswer(third.data(), 100));
        ASSERT_FALSE(port.TakesRequests()) << "nothing was held";
        EXPECT_FALSE(port.WriteShared(shared.data(), 10)) << "a shared copy took a held answer's room";

        // The client reads as the channel frees room for the next held answer.
        driver->RecordCalls();
        std::string read;
        ASSERT_TRUE(olixtest::WaitFor([&] {
            read += client.Read(500 - read.size(), 10);
            return port.TakesRequests();
        }));
        read += client.Read(500 - read.size());
        EXPECT_EQ(read, std::string(200, 'a') + std::string(200, 'b') + std::string(100, 'c'));
        std::set<uint32_t> carriers;
        for (const Call& call : driver->Calls())
            if ((call.inSize == 200 || call.inSize == 100) &&
                std::find(c.refused.begin(), c.refused.end(), call.code) == c.refused.end())
                carriers.insert(call.code);
        EXPECT_EQ(carriers, std::set<uint32_t>{c.carrier}) << "held answers went by another write than answers";
        driver->SetTransmitRoom(2, BoardDriver::kTransmitCapacity);
    }
}

TEST_F(VQMPortTest, AnAnswerPastTheHeldBoundIsRefusedAndAPurgeDropsWhatIsHeld)
{
    CVQMPort port;
    ASSERT_TRUE(port.Open(2));
    driver->SetTransmitRoom(2, 0);
    const std::vector<uint8_t> answer(4096, 'a');
    for (uint32_t held = 0; held < CVQMPort::kHeldAnswers; held += 4096)
        ASSERT_TRUE(port.WriteAnswer(answer.data(), 4096)) << held;
    EXPECT_FALSE(port.WriteAnswer(answer.data(), 1));
    EXPECT_FALSE(port.TakesRequests());
    EXPECT_TRUE(port.Purge(15));
    EXPECT_TRUE(port.TakesRequests());
    EXPECT_TRUE(port.WriteAnswer(answer.data(), 4096)) << "held again: the channel still has no room";
    EXPECT_FALSE(port.TakesRequests());
    driver->SetTransmitRoom(2, BoardDriver::kTransmitCapacity);
}

// Held answers give their room back as they pass: a client that lets answers pile up, then reads
// them all, again and again, is never refused one, however much passed through the port in all.
TEST_F(VQMPortTest, AnswersHeldAndPassedOnRoundAfterRoundAreNeverRefused)
{
    CVQMPort port;
    ASSERT_TRUE(port.Open(2));
    PtyClient client(BoardDriver::ClientPath(2));
    const std::vector<uint8_t> answer(4096, 'a');
    const uint32_t perRound = CVQMPort::kHeldAnswers / 2;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        driver->SetTransmitRoom(2, 0);
        for (uint32_t held = 0; held < perRound; held += 4096)
            ASSERT_TRUE(port.WriteAnswer(answer.data(), 4096)) << held;
        EXPECT_FALSE(port.TakesRequests());
        driver->SetTransmitRoom(2, BoardDriver::kTransmitCapacity);
        size_t read = 0;
        ASSERT_TRUE(olixtest::WaitFor([&] {
            read += client.Read(perRound - read, 10).size();
            return port.TakesRequests();
        }));
        read += client.Read(perRound - read).size();
        EXPECT_EQ(read, perRound);
    }
}

// A client that leaves without reading takes its answers with it, those the port held and those
// waiting in the driver: the next client on the channel hears only what is answered to it.
TEST_F(VQMPortTest, AnswersHeldForAClientThatLeftGoWithIt)
{
    CVQMPort port;
    ASSERT_TRUE(port.Open(2));
    driver->SetTransmitRoom(2, 250);
    const std::vector<uint8_t> old(200, 'o');
    {
        PtyClient leaving(BoardDriver::ClientPath(2));
        ASSERT_TRUE(leaving.IsOpen());
        for (int answer = 0; answer < 4; ++answer)
            ASSERT_TRUE(port.WriteAnswer(old.data(), 200));
        EXPECT_FALSE(port.TakesRequests()) << "the channel took every answer: nothing was held";
    }
    EXPECT_EQ(driver->PendingOutput(2), 0u);
    PtyClient next(BoardDriver::ClientPath(2));
    EXPECT_TRUE(port.TakesRequests());
    ASSERT_TRUE(port.WriteAnswer(reinterpret_cast<const uint8_t*>("new"), 3));
    EXPECT_EQ(next.Read(3), "new");
    EXPECT_TRUE(debug.Contains("CVQMPort: COM3 dropped 3 answers held for a client that left\r\n"));
    driver->SetTransmitRoom(2, BoardDriver::kTransmitCapacity);
}

TEST_F(VQMPortTest, AShortReadIsReportedAndFails)
{
    CVQMPort port;
    ASSERT_TRUE(port.Open(2));
    PtyClient client(BoardDriver::ClientPath(2));
    ASSERT_TRUE(client.Write("0123456789"));
    ASSERT_TRUE(olixtest::WaitFor([&] { return port.GetRxCount() == 10; }));
    driver->ShortenReads(true);
    uint8_t got[10];
    EXPECT_FALSE(port.Read(got, 10));
    EXPECT_TRUE(debug.Contains("GetReceivedBlock fail 10 9"));
}

TEST_F(VQMPortTest, OnlyChannelsOneToFourOpen)
{
    for (int channel : {0, 5, -1}) {
        CVQMPort port;
        EXPECT_FALSE(port.Open(channel));
        EXPECT_EQ(port.WaitForData(0), -1);
        EXPECT_FALSE(port.Write(reinterpret_cast<const uint8_t*>("x"), 1));
    }
}

TEST_F(VQMPortTest, CloseWakesABlockedReaderAtOnce)
{
    CVQMPort port;
    ASSERT_TRUE(port.Open(2));
    std::atomic<int32_t> result{-2};
    std::thread reader([&] { result = port.WaitForData(0xFFFFFFFFu); });
    EXPECT_TRUE(port.Close());
    reader.join();
    EXPECT_LE(result, 0);
    EXPECT_FALSE(port.IsOpen());
}
