#include "Host/OLIXSvc/comms/PortMonitor.h"
#include "Host/OLIXSvc/comms/SerialHandler.h"

#include "Devices/VirtualSerialLine.h"
#include "Platform/Intervals.h"
#include "Platform/Thread.h"
#include "Platform/Wait.h"
#include "PortTestSupport.h"
#include "PtyClient.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using porttest::Bytes;
using porttest::ReadExactly;

namespace {

class CountingMonitor : public CPortMonitor {
public:
    bool OnBreakDetected() override
    {
        ++breaks;
        return true;
    }
    std::atomic<int> breaks{0};
};

class SerialHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        line->RegisterAs("IUA2:");
        ASSERT_TRUE(port.Open(2, 230400, 8, plat::ODDPARITY, plat::ONESTOPBIT, "IUA"));
    }
    void TearDown() override { plat::ClearIntervals(); }

    std::vector<uint8_t> Receive(size_t count)
    {
        EXPECT_TRUE(olixtest::WaitFor([&] { return port.GetRxCount() >= static_cast<int32_t>(count); }));
        std::vector<uint8_t> bytes(count);
        EXPECT_TRUE(port.Read(bytes.data(), static_cast<uint32_t>(count)));
        return bytes;
    }

    void Send(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(line->FarEnd().Write(bytes.data(), static_cast<uint32_t>(bytes.size())),
                  static_cast<int32_t>(bytes.size()));
    }

    olixtest::TempDataRoot root;
    porttest::DebugLines debug;
    std::shared_ptr<devices::VirtualSerialLine> line = devices::VirtualSerialLine::Create();
    CSerialHandler port;
};

} // namespace

TEST(SerialDeviceName, ShortNumbersUseTheColonFormAndLongOnesTheDeviceFolder)
{
    struct Case {
        uint8_t number;
        const char* prefix;
        const char* name;
    } cases[] = {
        {7, "COM", "COM7:"}, {0, "IUA", "IUA0:"}, {9, nullptr, "COM9:"}, {10, "COM", "$device\\COM10"},
        {255, "GNP", "$device\\GNP255"}, {3, "TOOLONGPREFIX", "TOOLONG3:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSerialHandler::MakeDeviceName(c.number, c.prefix), c.name) << int(c.number);
}

TEST_F(SerialHandlerTest, OpenAppliesTheLineSettingsWithoutAnyHandshake)
{
    plat::DCB dcb = line->PortSettings();
    EXPECT_EQ(dcb.BaudRate, 230400u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, plat::ODDPARITY);
    EXPECT_EQ(dcb.StopBits, plat::ONESTOPBIT);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 1u);
    EXPECT_EQ(dcb.fOutxCtsFlow | dcb.fOutxDsrFlow | dcb.fDtrControl | dcb.fOutX | dcb.fInX | dcb.fRtsControl, 0u);
    EXPECT_TRUE(debug.Contains("CSerialHandler::Open\r\n"));

    EXPECT_TRUE(port.Configure(115200, 8, plat::NOPARITY, plat::TWOSTOPBITS));
    dcb = line->PortSettings();
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(dcb.Parity, plat::NOPARITY);
    EXPECT_EQ(dcb.StopBits, plat::TWOSTOPBITS);
}

TEST_F(SerialHandlerTest, OpenOnAnOpenPortChangesNothingAndCloseOnlyOnce)
{
    EXPECT_TRUE(port.Open(2, 9600, 7, plat::EVENPARITY, plat::ONESTOPBIT, "IUA"));
    EXPECT_EQ(line->PortSettings().BaudRate, 230400u);
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Close());
    EXPECT_FALSE(line->PortEndOpen());
    EXPECT_TRUE(debug.Contains("CSerialHandler::Close\r\n"));
    EXPECT_EQ(port.WaitForData(0), -1);
}

TEST_F(SerialHandlerTest, OpenFailsForAnUnknownDeviceOrOneInUse)
{
    CSerialHandler other;
    EXPECT_FALSE(other.Open(2, 9600, 8, 0, 0, "IUA")); // no sharing
    EXPECT_FALSE(other.Open(5, 9600, 8, 0, 0, "NOPE"));
    EXPECT_TRUE(debug.Contains("CSerialHandler::Open Failed 2\r\n"));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(other.Write(Bytes("x").data(), 1));
}

TEST_F(SerialHandlerTest, ReceivedBytesWakeTheReaderInArrivalOrder)
{
    Send(Bytes("hello "));
    Send(Bytes("world"));
    ASSERT_TRUE(olixtest::WaitFor([&] { return port.GetRxCount() == 11; }));
    EXPECT_EQ(port.WaitForData(0), 11);
    std::vector<uint8_t> got(20, 0);
    EXPECT_TRUE(port.Read(got.data(), 20)); // more than held: delivers what it holds
    got.resize(11);
    EXPECT_EQ(got, Bytes("hello world"));
    EXPECT_EQ(port.WaitForData(0), 0);
}

TEST_F(SerialHandlerTest, AFullRingKeepsTheOldestBytes)
{
    std::vector<uint8_t> bytes(6000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    for (size_t at = 0; at < bytes.size(); at += 1000)
        Send(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 1000));
    ASSERT_TRUE(olixtest::WaitFor([&] { return port.GetRxCount() == 5120; }));
    std::vector<uint8_t> got(5120);
    ASSERT_TRUE(port.Read(got.data(), 5120));
    EXPECT_EQ(got, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5120));
}

// A reader that takes its bytes later than they come (its client asks faster than it reads) loses
// none: what the ring cannot hold waits in the line. The line is made to hold more than the ring
// before anything is read, so every read of the line meets a ring with little room.
TEST_F(SerialHandlerTest, BytesPastAFullRingWaitInTheLineUntilTheReaderTakesMore)
{
    std::vector<uint8_t> bytes(2 * CReceiveRing::kSize); // the ring's, then the line's input queue
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    Send(bytes);
    ASSERT_TRUE(olixtest::WaitFor([&] { return port.GetRxCount() == static_cast<int32_t>(CReceiveRing::kSize); }));
    std::vector<uint8_t> got;
    while (got.size() < bytes.size() && olixtest::WaitFor([&] { return port.GetRxCount() > 0; })) {
        std::vector<uint8_t> piece(std::min<size_t>(port.GetRxCount(), 1000));
        ASSERT_TRUE(port.Read(piece.data(), static_cast<uint32_t>(piece.size())));
        got.insert(got.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(got, bytes);
}

// A client whose reader holds back (its output is full) can still take the port over: the break
// is seen while the ring is full and the line holds more, and reported once.
TEST_F(SerialHandlerTest, ABreakIsSeenWhileTheRingIsFull)
{
    CountingMonitor monitor;
    EXPECT_TRUE(port.SetPortMonitor(&monitor));
    const std::vector<uint8_t> bytes(CReceiveRing::kSize + 100, 'r');
    Send(bytes);
    ASSERT_TRUE(olixtest::WaitFor([&] { return port.GetRxCount() == static_cast<int32_t>(CReceiveRing::kSize); }));
    line->InjectBreak();
    ASSERT_TRUE(olixtest::WaitFor([&] { return monitor.breaks == 1; }));
    std::vector<uint8_t> got(CReceiveRing::kSize);
    ASSERT_TRUE(port.Read(got.data(), CReceiveRing::kSize));
    EXPECT_EQ(Receive(100), std::vector<uint8_t>(100, 'r'));
    Send(Bytes("after"));
    EXPECT_EQ(Receive(5), Bytes("after"));
    EXPECT_EQ(monitor.breaks, 1) << "the break's event reported it again";
}

TEST_F(SerialHandlerTest, PurgeEmptiesTheRingAndTheReaderWaitsForNewBytes)
{
    Send(Bytes("stale"));
    ASSERT_TRUE(olixtest::WaitFor([&] { return port.GetRxCount() == 5; }));
    EXPECT_TRUE(port.Purge(CSerialHandler::kPurgeAll));
    EXPECT_EQ(port.WaitForData(20), 0);
    Send(Bytes("new"));
    EXPECT_EQ(Receive(3), Bytes("new"));
}

TEST_F(SerialHandlerTest, ABreakIsReportedToTheMonitorOnce)
{
    CountingMonitor monitor;
    EXPECT_TRUE(port.SetPortMonitor(&monitor));
    line->InjectBreak();
    ASSERT_TRUE(olixtest::WaitFor([&] { return monitor.breaks == 1; }));
    EXPECT_EQ(debug.Count("BREAK DETECTED!! \r\n"), 1u);
    Send(Bytes("after")); // reading goes on after a break
    EXPECT_EQ(Receive(5), Bytes("after"));
    EXPECT_EQ(monitor.breaks, 1);
}

TEST_F(SerialHandlerTest, ALineErrorThatCanBeClearedKeepsThePortReading)
{
    line->InjectLineError(plat::CE_RXPARITY);
    Send(Bytes("ok"));
    EXPECT_EQ(Receive(2), Bytes("ok"));
}

TEST_F(SerialHandlerTest, AnUnreadableErrorStateEndsReadingButThePortStaysOpen)
{
    line->FailStatus(true);
    line->InjectLineError();
    Send(Bytes("lost"));
    EXPECT_EQ(port.WaitForData(200), 0);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.Close());
    // Opened again, the port reads once more.
    line->FailStatus(false);
    ASSERT_TRUE(port.Open(2, 230400, 8, plat::ODDPARITY, plat::ONESTOPBIT, "IUA"));
    Send(Bytes("back"));
    EXPECT_EQ(Receive(4), Bytes("back"));
}

TEST_F(SerialHandlerTest, ALineThatCannotTakeABlockLosesEverythingQueuedBehindIt)
{
    plat::SetIntervalMs("SerialWriteTimeout", 20);
    struct Case {
        const char* name;
        uint32_t secondLimit;
        std::string expected;
    } cases[] = {
        {"short", 3, "first|sec"},
        {"stalled", devices::VirtualSerialLine::kStall, "first|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line->HoldWrites(true);
        line->ScriptWrites({100, c.secondLimit});
        ASSERT_TRUE(port.Write(Bytes("first|").data(), 6));
        ASSERT_TRUE(line->WaitForHeldWrite(10000));
        ASSERT_TRUE(port.Write(Bytes("second|").data(), 7));
        ASSERT_TRUE(port.Write(Bytes("third|").data(), 6));
        line->ReleaseOneWrite();
        ASSERT_TRUE(line->WaitForHeldWrite(10000)); // the second block is on its way
        line->ReleaseOneWrite();
        EXPECT_EQ(ReadExactly(line->FarEnd(), c.expected.size()), Bytes(c.expected));
        // The third block is never tried: no further write reaches the driver.
        EXPECT_FALSE(line->WaitForHeldWrite(200));
        line->HoldWrites(false);
    }
}

TEST_F(SerialHandlerTest, WritesOfManyThreadsReachTheLineWhole)
{
    constexpr int kThreads = 8, kBlocks = 100;
    ASSERT_TRUE(plat::SetupComm(&line->FarEnd(), kThreads * kBlocks * 16, 0)); // the reader lags behind
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int b = 0; b < kBlocks; ++b) {
                std::vector<uint8_t> block(16, static_cast<uint8_t>('A' + t));
                block.back() = '\n';
                while (!port.Write(block.data(), static_cast<uint32_t>(block.size())))
                    std::this_thread::yield(); // the budget is full for a moment
            }
        });
    }
    std::vector<uint8_t> got = ReadExactly(line->FarEnd(), kThreads * kBlocks * 16);
    for (std::thread& w : writers)
        w.join();
    ASSERT_EQ(got.size(), size_t(kThreads * kBlocks * 16));
    int perThread[kThreads] = {};
    for (size_t at = 0; at < got.size(); at += 16) {
        uint8_t tag = got[at];
        ASSERT_GE(tag, 'A');
        ASSERT_LT(tag, 'A' + kThreads);
        for (size_t i = 0; i < 15; ++i)
            ASSERT_EQ(got[at + i], tag) << "block at " << at << " is interleaved";
        ++perThread[tag - 'A'];
    }
    for (int count : perThread)
        EXPECT_EQ(count, kBlocks);
}

TEST_F(SerialHandlerTest, WritesBeyondTheWriteBudgetAreRefused)
{
    line->HoldWrites(true);
    std::vector<uint8_t> block(4000, 'x');
    ASSERT_TRUE(port.Write(block.data(), 4000));
    ASSERT_TRUE(line->WaitForHeldWrite(10000));
    int accepted = 0;
    while (port.Write(block.data(), 4000))
        ++accepted;
    EXPECT_EQ(accepted, int(CWriteList::kBudget / (4000 + CWriteList::kBlockOverhead)) - 1);
    line->HoldWrites(false);
}

// Answers to the port's own requests have room past the budget that refuses other output: a port
// that took a request must be able to queue its answers while a slow client leaves the budget spent.
TEST_F(SerialHandlerTest, AnswersRunPastTheWriteBudgetByTheirOwnRoomAndNoFurther)
{
    line->HoldWrites(true);
    std::vector<uint8_t> block(4000, 'x');
    ASSERT_TRUE(port.Write(block.data(), 4000));
    ASSERT_TRUE(line->WaitForHeldWrite(10000));
    constexpr uint32_t kCost = 4000 + CWriteList::kBlockOverhead;
    int addressed = 0;
    while (port.Write(block.data(), 4000))
        ++addressed;
    EXPECT_EQ(addressed, int(CWriteList::kBudget / kCost) - 1);
    int answers = 0;
    while (port.WriteAnswer(block.data(), 4000))
        ++answers;
    EXPECT_EQ(answers, int((CWriteList::kBudget + CWriteList::kAnswerOverflow) / kCost) - int(CWriteList::kBudget / kCost));
    line->HoldWrites(false);
}

// A purge (every attach of the port's reader makes one) empties what came in and leaves the output
// whole: the block on its way and every block queued behind it reach the line, in order.
TEST_F(SerialHandlerTest, APurgeLeavesTheQueuedOutputWhole)
{
    line->HoldWrites(true);
    ASSERT_TRUE(port.Write(Bytes("under way|").data(), 10));
    ASSERT_TRUE(line->WaitForHeldWrite(10000));
    ASSERT_TRUE(port.WriteAnswer(Bytes("answer|").data(), 7));
    ASSERT_TRUE(port.Write(Bytes("last").data(), 4));
    EXPECT_TRUE(port.Purge(CSerialHandler::kPurgeAll));
    line->HoldWrites(false);
    EXPECT_EQ(ReadExactly(line->FarEnd(), 21), Bytes("under way|answer|last"));
}

// Entering break mode drops what the old protocol queued, answers past the budget included, so the
// reply that follows is taken and goes out; a block being written is ended, and the reply is not
// lost with it.
TEST_F(SerialHandlerTest, DroppingTheQueuedOutputForBreakModeLetsTheNextReplyOut)
{
    line->HoldWrites(true);
    std::vector<uint8_t> block(4000, 'x');
    ASSERT_TRUE(port.WriteAnswer(block.data(), 4000));
    ASSERT_TRUE(line->WaitForHeldWrite(10000));
    while (port.WriteAnswer(block.data(), 4000)) {
    }
    ASSERT_FALSE(port.Write(Bytes("reply").data(), 5));
    EXPECT_FALSE(port.TakesRequests());

    port.DropQueuedOutput();
    EXPECT_TRUE(port.TakesRequests());
    ASSERT_TRUE(port.Write(Bytes("reply").data(), 5));
    line->HoldWrites(false);
    EXPECT_EQ(ReadExactly(line->FarEnd(), 5), Bytes("reply"));
    EXPECT_EQ(line->FarEnd().Read(block.data(), 1), 0) << "queued output went out after all";
}

// What was written before a close goes out while the line takes it: a device's last command before
// its port closes must not be lost to the stop.
TEST_F(SerialHandlerTest, WhatWasWrittenBeforeACloseGoesOutWhileTheLineTakesIt)
{
    plat::SetIntervalMs("SerialThreadJoin", 10000); // the line is released long before a stop gives up
    line->HoldWrites(true);
    ASSERT_TRUE(port.Write(Bytes("first").data(), 5));
    ASSERT_TRUE(line->WaitForHeldWrite(10000));
    ASSERT_TRUE(port.Write(Bytes("last").data(), 4));
    std::thread closer([&] { EXPECT_TRUE(port.Close()); });
    ASSERT_TRUE(olixtest::WaitFor([&] { return !port.IsOpen(); }));
    line->HoldWrites(false);
    closer.join();
    EXPECT_EQ(ReadExactly(line->FarEnd(), 9), Bytes("firstlast"));
}

// A close while the line's client reads nothing ends in the usual waits: the write thread looks at
// its stop while the line does not take more, and the read thread while its ring is full.
TEST_F(SerialHandlerTest, ACloseEndsWhileTheClientReadsNothing)
{
    plat::SetIntervalMs("SerialThreadJoin", 2000); // far longer than a stop takes, far shorter than the queue
    Send(std::vector<uint8_t>(CReceiveRing::kSize + 100, 'r'));
    ASSERT_TRUE(olixtest::WaitFor([&] { return port.GetRxCount() == static_cast<int32_t>(CReceiveRing::kSize); }));
    // At 9600 bits per second the queued output takes about 40 s to cross the line.
    ASSERT_TRUE(port.Configure(9600, 8, plat::NOPARITY, plat::ONESTOPBIT));
    std::vector<uint8_t> block(4000, 'w');
    while (port.Write(block.data(), 4000)) {
    }
    ASSERT_TRUE(port.Close());
    EXPECT_EQ(debug.Count("Thread \"CSerialHandler write\" terminated.\r\n"), 0u);
    EXPECT_EQ(debug.Count("Thread \"CSerialHandler read\" terminated.\r\n"), 0u);
}

TEST_F(SerialHandlerTest, CloseWakesABlockedReaderAtOnce)
{
    std::atomic<int32_t> result{1};
    std::thread reader([&] { result = port.WaitForData(plat::INFINITE); });
    ASSERT_TRUE(port.Close());
    reader.join();
    EXPECT_EQ(result, -1);
}

// A reader that found the port open and only then starts to wait must not sleep on a closed port:
// the wait in WaitForData is a wait on the data event, which stays set from Close to the next Open,
// whatever empties the ring meanwhile.
TEST_F(SerialHandlerTest, AReaderArrivingAfterCloseIsNotPutToSleep)
{
    Send({1, 2, 3});
    Receive(3);
    ASSERT_TRUE(port.Close());
    EXPECT_EQ(plat::WaitForSingleObject(port.GetRxEvent(), 0), plat::WAIT_OBJECT_0);
    port.Purge(CSerialHandler::kPurgeAll);
    EXPECT_EQ(plat::WaitForSingleObject(port.GetRxEvent(), 0), plat::WAIT_OBJECT_0);
    ASSERT_TRUE(port.Open(2, 230400, 8, plat::ODDPARITY, plat::ONESTOPBIT, "IUA"));
    EXPECT_EQ(plat::WaitForSingleObject(port.GetRxEvent(), 0), plat::WAIT_TIMEOUT);
}

// A stream read while it arrives: the reader is woken only while bytes wait (a wake-up that found the
// ring empty would make the interface manager's loop spin until the next byte), and nothing is lost.
TEST_F(SerialHandlerTest, AWokenReaderAlwaysFindsBytes)
{
    constexpr size_t kChunks = 10000, kChunk = 7, kTotal = kChunks * kChunk;
    std::atomic<size_t> received{0};
    std::thread writer([&] {
        const std::vector<uint8_t> chunk(kChunk, 'z');
        for (size_t sent = 0; sent < kTotal; sent += kChunk) {
            while (sent - received > 2048) // stay within the driver's queue: nothing may be lost
                std::this_thread::yield();
            Send(chunk);
        }
    });
    int emptyWakes = 0;
    std::vector<uint8_t> buffer(CReceiveRing::kSize);
    while (received < kTotal) {
        int32_t waiting = port.WaitForData(plat::INFINITE);
        ASSERT_GE(waiting, 0);
        if (waiting == 0) {
            ++emptyWakes;
            continue;
        }
        ASSERT_TRUE(port.Read(buffer.data(), static_cast<uint32_t>(waiting)));
        received += static_cast<size_t>(waiting);
    }
    writer.join();
    EXPECT_EQ(emptyWakes, 0);
}

TEST_F(SerialHandlerTest, AnOutsideProgramCanBeTheFarEndAndBreaksStillArrive)
{
    ASSERT_TRUE(line->LinkFarEnd(root.Path() / "line"));
    porttest::PtyClient client(root.Path() / "line");
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(port.Write(Bytes("to client").data(), 9));
    EXPECT_EQ(client.Read(9), "to client");
    ASSERT_TRUE(client.Write("to port"));
    EXPECT_EQ(Receive(7), Bytes("to port"));

    CountingMonitor monitor;
    port.SetPortMonitor(&monitor);
    line->InjectBreak();
    EXPECT_TRUE(olixtest::WaitFor([&] { return monitor.breaks == 1; }));
}
