/*
 * Tests the serial, board and file ports that an endpoint from CCommPort::Make opens from its
 * current PortConfiguration entry. Each fixture test registers the board driver and a virtual
 * serial line named "IUA2:", works inside a temporary data root, and checks the captured log
 * lines. The tests cover open, reconfigure and close, failures logged by kind, and file ports that
 * are replaced, shared or refused. They also check whether a packet is sent through the attached
 * reader or straight to the port, and that closing a file port wakes a blocked waiter.
 */
#include "Host/OLIXSvc/comms/CommPort.h"
#include "Host/OLIXSvc/comms/FilePort.h"
#include "Host/OLIXSvc/comms/InterfaceManager.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"

#include "Devices/BoardDriver.h"
#include "Devices/VirtualSerialLine.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Platform/PathMapper.h"
#include "PortTestSupport.h"
#include "PtyClient.h"
#include "support/RefuseThreads.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Reads the whole file at the mapped platform path in binary mode, so tests compare the exact
// bytes a file port wrote.
std::string FileText(const std::string& platformPath)
{
    std::ifstream in(*plat::MapPath(platformPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CommPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both registrations run before any test body, so opening a configured port finds the
        // board channels and the "IUA2:" line.
        devices::BoardDriver::Register();
        line->RegisterAs("IUA2:");
    }

    void Configure(uint32_t index)
    {
        // Replaces the whole entry, so each loop iteration starts from defaults before the test
        // overrides single fields.
        endpoint->Current() = PortConfiguration::DefaultEntry(index);
    }

    // Members are destroyed in reverse order: endpoint first, then line, log and the data root.
    olixtest::TempDataRoot root;
    LogCapture log;
    std::shared_ptr<devices::VirtualSerialLine> line = devices::VirtualSerialLine::Create();
    std::unique_ptr<CCommEndpoint> endpoint = CCommPort::Make();
};

} // namespace

// Out-of-range indices fall back: baud 200 gives 0, data bits 9 gives 8, and parity 5 gives 0.
TEST(PortTables, IndicesGiveTheLineCodesAndOutOfRangeOnesASoundValue)
{
    EXPECT_EQ(BaudRateOf(0), 0u);
    EXPECT_EQ(BaudRateOf(9), 38400u);
    EXPECT_EQ(BaudRateOf(12), 230400u);
    EXPECT_EQ(BaudRateOf(13), 460800u);
    EXPECT_EQ(BaudRateOf(200), 0u);
    EXPECT_EQ(DataBitsOf(0), 5);
    EXPECT_EQ(DataBitsOf(3), 8);
    EXPECT_EQ(DataBitsOf(9), 8);
    EXPECT_EQ(ParityCodeOf(4), 4);
    EXPECT_EQ(ParityCodeOf(5), 0); // unrecognised parity opens without parity
    EXPECT_EQ(StopBitsCodeOf(0), 0);
    EXPECT_EQ(StopBitsCodeOf(1), 2);
}

TEST_F(CommPortTest, TheModulePortOpensItsSerialLineWithTheTableSettings)
{
    // Default entry 7 is the module port on "IUA2:", at 230400 baud with odd parity.
    Configure(7);
    ASSERT_TRUE(endpoint->Open());
    EXPECT_EQ(line->PortSettings().BaudRate, 230400u);
    EXPECT_EQ(line->PortSettings().Parity, plat::ODDPARITY);
    EXPECT_EQ(log.Count("Port Open IUA2: Result true"), 1u);

    // From the table, baud index 11 opens at 115200 and parity index 5 opens with no parity.
    endpoint->Current().baudIndex = 11;
    endpoint->Current().parityIndex = 5;
    EXPECT_TRUE(endpoint->Reconfigure());
    EXPECT_EQ(line->PortSettings().BaudRate, 115200u);
    EXPECT_EQ(line->PortSettings().Parity, plat::NOPARITY);

    EXPECT_TRUE(endpoint->Close());
    EXPECT_EQ(log.Count("Port Close IUA2: Result true"), 1u);
    EXPECT_FALSE(line->PortEndOpen());
    // With the port closed, reconfiguring has nothing to apply and fails.
    EXPECT_FALSE(endpoint->Reconfigure());
}

TEST_F(CommPortTest, BoardPortsTakeTheChannelOfTheirPortNumber)
{
    // These channel names are only failure labels, indexed by number - 2; the client path of each
    // channel is number - 1.
    const char* expected[] = {"COM2", "COM3", "COM4", "GNP2"};
    for (uint32_t number = 2; number <= 5; ++number) {
        Configure(0);
        endpoint->Current().portNumber = number;
        ASSERT_TRUE(endpoint->Open());
        // The channel is the one whose client sees the bytes (COM4, input only, takes none).
        porttest::PtyClient client(devices::BoardDriver::ClientPath(static_cast<int>(number - 1)));
        // Port 4 is input only: its write fails, and the client waits just 20 ms for the nothing
        // it should get.
        const bool writes = number != 4;
        EXPECT_EQ(endpoint->GetPort()->Write(reinterpret_cast<const uint8_t*>("hi"), 2), writes) << expected[number - 2];
        EXPECT_EQ(client.Read(2, writes ? 10000 : 20), writes ? "hi" : "") << expected[number - 2];
    }
    EXPECT_EQ(log.Count("Port Open COM5: Result true"), 1u);
}

TEST_F(CommPortTest, OpenFailuresAreLoggedByKind)
{
    // Each case changes type, number and prefix on default entry 0, then expects these exact
    // messages, with the first one at the given level.
    struct Case {
        uint32_t type, number;
        const char* prefix;
        std::vector<std::string> lines;
        uint32_t level;
    } cases[] = {
        {ePortTypeRTDX, 3, "COM", {"Invalid port type (2) assigned to port 3", "Port Open COM3: Result false"}, eReportError},
        {ePortTypeNone, 3, "COM", {"Invalid port type (0) assigned to port 3", "Port Open COM3: Result false"}, eReportError},
        {ePortTypeGPSer2, 6, "COM", {"Port Open COM6: Result false"}, eReportInfo},
        {ePortTypeSerial, 4, "NOPE", {"Port Open failed (2)", "Port Open NOPE4: Result false"}, eReportInfo},
    };
    for (const Case& c : cases) {
        LogCapture captured;
        Configure(0);
        endpoint->Current().portType = c.type;
        endpoint->Current().portNumber = c.number;
        // snprintf cuts the prefix to fit kDevicePrefixSize and always terminates it.
        std::snprintf(endpoint->Current().devicePrefix, kDevicePrefixSize, "%s", c.prefix);
        EXPECT_FALSE(endpoint->Open());
        EXPECT_EQ(endpoint->GetPort(), nullptr);
        EXPECT_EQ(captured.Messages(), c.lines);
        // front() needs at least one captured line; every case lists at least one.
        EXPECT_EQ(captured.Lines().front().level, c.level);
    }
}

// The kernel refuses the port's threads in a child process; the log names the cause instead of
// reporting a failure with no error.
TEST_F(CommPortTest, APortWhoseThreadsCannotStartLogsWhy)
{
    // The threadsafe style re-runs the test binary for the child, so the refused threads never
    // affect this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Configure(7);
    auto openWithoutThreads = [&] {
        if (!olixtest::RefuseNewThreads())
            std::_Exit(2);
        LogCapture captured;
        const bool opened = endpoint->Open();
        const bool logged = captured.Messages() ==
                            std::vector<std::string>{"Port Open failed (14)", "Port Open IUA2: Result false"};
        // Exit code 0 means both that the open failed and that exactly the two expected lines were
        // logged. _Exit skips destructors in the child.
        std::_Exit(!opened && logged ? 0 : 1);
    };
    EXPECT_EXIT(openWithoutThreads(), ::testing::ExitedWithCode(0), "");
}

TEST_F(CommPortTest, CloseWithoutAPortSaysNothingAndOpenDetachesTheReader)
{
    // Closing an endpoint that never opened succeeds silently.
    EXPECT_TRUE(endpoint->Close());
    EXPECT_TRUE(log.Messages().empty());

    Configure(3);
    ASSERT_TRUE(endpoint->Open());
    // The reader holds the old port, so the second Open must detach it before closing that port.
    ASSERT_TRUE(endpoint->Reader().AttachPort(endpoint->GetPort(), 3, nullptr)); // as the manager does
    ASSERT_TRUE(endpoint->Open()); // the earlier port object is closed first
    EXPECT_FALSE(endpoint->Reader().IsAttached());
    EXPECT_EQ(log.Count("Port Close GNP5: Result true"), 1u);
    EXPECT_EQ(log.Count("Port Open GNP5: Result true"), 2u);
}

TEST_F(CommPortTest, AFilePortReplacesItsFileInTheRootFolderAtEachOpen)
{
    // With type File, prefix "Trace" becomes the file "\Trace.bin" in the data root.
    Configure(4);
    endpoint->Current().portType = ePortTypeFile;
    std::snprintf(endpoint->Current().devicePrefix, kDevicePrefixSize, "Trace");
    ASSERT_TRUE(endpoint->Open());
    ASSERT_TRUE(endpoint->GetPort()->Write(reinterpret_cast<const uint8_t*>("first run"), 9));
    EXPECT_EQ(FileText("\\Trace.bin"), "first run");
    ASSERT_TRUE(endpoint->Open());
    EXPECT_EQ(FileText("\\Trace.bin"), "");
    ASSERT_TRUE(endpoint->GetPort()->Write(reinterpret_cast<const uint8_t*>("ab"), 2));
    ASSERT_TRUE(endpoint->GetPort()->Write(reinterpret_cast<const uint8_t*>("cd"), 2));
    EXPECT_EQ(FileText("\\Trace.bin"), "abcd");
    // Writes to a file port count no received bytes.
    EXPECT_EQ(endpoint->GetPort()->GetRxCount(), 0);
}

TEST_F(CommPortTest, ASecondFilePortOfTheSameNameFailsWhileTheFirstHoldsTheFile)
{
    Configure(4);
    endpoint->Current().portType = ePortTypeFile;
    std::snprintf(endpoint->Current().devicePrefix, kDevicePrefixSize, "Trace");
    std::unique_ptr<CCommEndpoint> second = CCommPort::Make();
    // The whole entry is copied, so both endpoints name the same file.
    second->Current() = endpoint->Current();
    ASSERT_TRUE(endpoint->Open());
    ASSERT_TRUE(endpoint->GetPort()->Write(reinterpret_cast<const uint8_t*>("kept"), 4));
    EXPECT_FALSE(second->Open());
    EXPECT_EQ(log.Count("File Open failed (32)"), 1u);
    // The refused open must leave the first holder's bytes untouched.
    EXPECT_EQ(FileText("\\Trace.bin"), "kept") << "the failed open must not replace the file";

    ASSERT_TRUE(endpoint->Close());
    EXPECT_TRUE(second->Open()) << "the file is free once its holder closed it";
    EXPECT_EQ(FileText("\\Trace.bin"), "");
}

TEST_F(CommPortTest, AFilePortOutsideTheDataRootDoesNotOpen)
{
    Configure(4);
    endpoint->Current().portType = ePortTypeFile;
    // The prefix climbs above the data root, so the open is refused.
    std::snprintf(endpoint->Current().devicePrefix, kDevicePrefixSize, "..\\..\\x");
    EXPECT_FALSE(endpoint->Open());
    EXPECT_EQ(log.Count("File Open failed (3)"), 1u);
}

TEST_F(CommPortTest, APacketGoesThroughTheReaderWhenAttachedElseStraightToThePort)
{
    Configure(3);
    ASSERT_TRUE(endpoint->Open());
    porttest::PtyClient client(devices::BoardDriver::ClientPath(4));
    OLIXPacketOut packet(eKindNMEA, true, -1);
    packet.Writer().PutBytes("$GPGGA\r\n", 8);

    // This cast depends on Make returning a CCommPort.
    auto& port = static_cast<CCommPort&>(*endpoint);
    // TryTake takes the one reference that SendPacket gives back, so the packet is free
    // afterwards.
    ASSERT_TRUE(packet.References().TryTake());
    EXPECT_TRUE(port.SendPacket(&packet));
    EXPECT_EQ(client.Read(8), "$GPGGA\r\n");
    EXPECT_TRUE(packet.References().IsFree());
    // With no reader attached, the port writes the bytes itself and the reader's send statistics
    // stay at 0.
    EXPECT_EQ(port.Reader().GetStatistics().send.totalBytes, 0u);

    ASSERT_TRUE(port.Reader().AttachPort(port.GetPort(), 3, nullptr));
    ASSERT_TRUE(packet.References().TryTake());
    EXPECT_TRUE(port.SendPacket(&packet));
    EXPECT_EQ(client.Read(8), "$GPGGA\r\n");
    EXPECT_TRUE(packet.References().IsFree());
    // Once the reader is attached, the same packet goes through it and its 8 bytes are counted
    // there.
    EXPECT_EQ(port.Reader().GetStatistics().send.totalBytes, 8u); // counted by the reader
}

TEST(FilePort, CloseWakesABlockedReaderAtOnce)
{
    olixtest::TempDataRoot root;
    CFilePort port;
    ASSERT_TRUE(port.Open("Wake"));
    // The starting value -2 lies outside the accepted range, so the check fails if the thread
    // never stores a result.
    std::atomic<int32_t> result{-2};
    // The largest timeout makes the wait end only if Close wakes it.
    std::thread reader([&] { result = port.WaitForData(0xFFFFFFFFu); });
    EXPECT_TRUE(port.Close());
    reader.join();
    // Either -1 or 0 is accepted as the woken result; after Close, even a zero wait returns -1.
    EXPECT_GE(result, -1);
    EXPECT_LE(result, 0);
    EXPECT_EQ(port.WaitForData(0), -1);
}
