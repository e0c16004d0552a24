// Break mode used as a PC on a serial cable would: a client port configured as a serial port sits on
// a virtual serial line whose outside end is a pseudo-terminal; another process sends the line break
// (olix-event break), and this test, as the outside program, reads the status frame and switches the
// port with a command line; and the same client configuring the module and its own port with ZEMP
// requests.
#include "SerialClientFixture.h"

#include "Devices/ModuleConfigPayloads.h"
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Host/OLIXSvc/comms/ReceiveRing.h"
#include "Host/OLIXSvc/comms/tests/SampleFrames.h"
#include "support/WaitFor.h"

namespace controltest {
namespace {

constexpr uint32_t kClientSerialPort = 5; // "PORT6": no role flags, so break mode and settings are the client's

class BreakFromOutsideTest : public SerialClientFixture {
protected:
    void SetUp() override
    {
        SerialClientFixture::SetUp();
        ASSERT_TRUE(StartWithSerialClients({kClientSerialPort}));
    }
};

TEST_F(BreakFromOutsideTest, ABreakFromAnotherProcessTakesTheSerialPortOver)
{
    porttest::PtyClient client(FarEnd(kClientSerialPort));
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(olixtest::WaitFor([&] { return LineBaud(kClientSerialPort) == 38400; }));

    ASSERT_TRUE(SendBreakFromOutside(kClientSerialPort));
    // The ZEMP reports of the start-up may come first; the status frame follows them.
    const auto frame = ReadStatusFrame(client);
    ASSERT_TRUE(frame) << "no status frame";
    const std::string& text = frame->text;
    uint32_t sum = 0x6E + static_cast<uint32_t>(text.size());
    for (unsigned char c : text)
        sum += c;
    EXPECT_EQ(frame->sum, sum & 0xFF);
    EXPECT_EQ(frame->end, '\x03');
    EXPECT_EQ(text.rfind("PRODUCT,Brevant-A;PORT,5,38400,38400,8,1,N,T;VERSION,2.05,12/14/26,", 0), 0u) << text;
    EXPECT_NE(text.find(";COMM,ZEMPv2(I),ZEMPv2(O);SERIAL,1234567890;"), std::string::npos) << text;
    EXPECT_TRUE(log.WaitFor("Port 5 entering break mode."));
    EXPECT_EQ(LineBaud(kClientSerialPort), 9600u);

    ASSERT_TRUE(client.Write("RAPID GUST KRAW LOWGATES\r\n"));
    EXPECT_EQ(client.Read(26), "HIGH SPEED ZEMP IS 38400\r\n");
    EXPECT_TRUE(olixtest::WaitFor([&] { return LineBaud(kClientSerialPort) == 38400; }));
    // The configured settings never changed on the way.
    EXPECT_EQ(PortConfiguration::GetInstance()->Entry(kClientSerialPort)->baudIndex, 9u);
}

// A client that asked much while its line takes nothing leaves the port's output full and its
// reader holding back the requests that fill the receive ring; a break from the PC still takes the
// port over: the line sees it, break mode drops what the old protocol queued, and the status frame
// goes out once the line takes bytes again.
TEST_F(BreakFromOutsideTest, ABreakWhileTheClientsAnswersFillTheOutputBringsTheStatusFrame)
{
    porttest::PtyClient client(FarEnd(kClientSerialPort));
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(olixtest::WaitFor([&] { return LineBaud(kClientSerialPort) == 38400; }));
    Line(kClientSerialPort).HoldWrites(true);
    std::string batch;
    const olixtest::Bytes request = olixtest::ZEMPWire(true, 0x3B, {0, 0}); // every satellite's status
    while (batch.size() < 4 * CReceiveRing::kSize)
        batch.append(request.begin(), request.end());
    ASSERT_TRUE(client.Write(batch));
    CPort* port = ports->Endpoint(kClientSerialPort).GetPort();
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(olixtest::WaitFor([&] { return !port->TakesRequests(); })) << "the answers never filled the output";

    ASSERT_TRUE(SendBreakFromOutside(kClientSerialPort));
    const bool seen = log.WaitFor("Port 5 entering break mode.");
    Line(kClientSerialPort).HoldWrites(false);
    ASSERT_TRUE(seen) << "the break was not seen while the output was full";
    const auto frame = ReadStatusFrame(client);
    ASSERT_TRUE(frame) << "no status frame";
    EXPECT_EQ(frame->text.rfind("PRODUCT,Brevant-A;PORT,5,", 0), 0u) << frame->text;
}

// What any options save would keep for the port: its normal settings all through break mode, and
// the speed a command line chose once the port is back.
TEST_F(BreakFromOutsideTest, BreakModeNeverBecomesThePortsKeptSettings)
{
    porttest::PtyClient client(FarEnd(kClientSerialPort));
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(SendBreakFromOutside(kClientSerialPort));
    ASSERT_TRUE(ReadStatusFrame(client)) << "no status frame";
    ASSERT_TRUE(log.WaitFor("Port 5 entering break mode."));
    ASSERT_TRUE(olixtest::WaitFor([&] { return ports->GetOutputProtocol(kClientSerialPort) == eProtocolBreak; }));
    PortEntry kept = ports->Configured(kClientSerialPort);
    EXPECT_EQ(kept.baudIndex, kBaudIndex38400);
    EXPECT_EQ(kept.inputProtocol, static_cast<uint32_t>(eProtocolZEMP));
    EXPECT_EQ(kept.outputProtocol, static_cast<uint32_t>(eProtocolZEMP));

    ASSERT_TRUE(client.Write("TOP GUSTY KRAW LOWGATES\r\n"));
    EXPECT_EQ(client.Read(26), "MAX SPEED ZEMP IS 115200\r\n");
    // The port is back once its output protocol is.
    EXPECT_TRUE(olixtest::WaitFor([&] { return ports->GetOutputProtocol(kClientSerialPort) == eProtocolZEMP; }));
    kept = ports->Configured(kClientSerialPort);
    EXPECT_EQ(kept.baudIndex, kBaudIndex115200);
    EXPECT_EQ(kept.inputProtocol, static_cast<uint32_t>(eProtocolZEMP));
    EXPECT_EQ(LineBaud(kClientSerialPort), 115200u);
}

TEST_F(BreakFromOutsideTest, AClientOnTheLineConfiguresTheModuleAndItsOwnPort)
{
    porttest::PtyClient client(FarEnd(kClientSerialPort));
    ASSERT_TRUE(client.IsOpen());
    const auto asString = [](const olixtest::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };

    // Position mode 2 reaches the module as configuration byte 60 = 5, and the module echoes it.
    ASSERT_TRUE(client.Write(asString(olixtest::ZEMPWire(true, 0x22, {2}))));
    EXPECT_TRUE(olixtest::WaitFor([&] {
        for (const auto& command : module->Commands()) {
            devices::ConfigPayload config;
            if (command.id == 107 && command.subId == 2 && config.Take(2, command.payload) && config.bytes60to90[0] == 5)
                return true;
        }
        return false;
    }));
    EXPECT_TRUE(log.WaitFor("MiniCfg"));

    // Its own port (255) to 57600 8N1, ZEMP both ways: applied to the line and kept.
    ASSERT_TRUE(client.Write(asString(olixtest::ZEMPWire(true, 0xBC, {255, 10, 10, 3, 0, 0, 0, 2, 2, 0}))));
    EXPECT_TRUE(olixtest::WaitFor([&] { return LineBaud(kClientSerialPort) == 57600; }));
}

} // namespace
} // namespace controltest
