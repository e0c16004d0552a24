// Break mode on one serial client port, on a manual clock: the switch to 9600 8N1 with the status
// frame, each command line's reply and the settings the port comes back with, the time-out, and the
// status text as the answer to a ZEMP version query.
#include "RecordingHost.h"

#include "Host/OLIXSvc/comms/BreakManager.h"
#include "Host/OLIXSvc/comms/BreakMonitorSetting.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/tests/LogLines.h"
#include "Host/OLIXSvc/comms/tests/SampleFrames.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/TextPacket.h"
#include "Platform/ManualClock.h"
#include "Platform/PathMapper.h"
#include "support/SilentComm.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kPort = 5;
// Flow-control value of the normal settings; the break settings have 0 in this last field instead.
constexpr uint32_t kRtsCts = 2;
// The settings every path out of break mode, except monitor mode, must restore.
const CommPortSettings kNormal{3, 9, 3, 0, 0, kRtsCts}; // COM3, 38400 8N1, RTS/CTS

// Ports that keep their settings and protocols and record what is sent to them.
class PortsComm final : public olixtest::SilentComm {
public:
    // One recorded send: the target port, the packet kind and a copy of its bytes.
    struct Sent {
        uint32_t port;
        PacketKind kind;
        std::string bytes;
    };

    // Counts eight ports, so port 5 is among them.
    PortsComm() { m_portCount = 8; }

    // The bytes are copied before the reference is released, since tests read them afterwards.
    void SendPacket(OLIXPacketOut* packet, uint32_t port) override
    {
        sent.push_back({port, packet->GetKind(),
            std::string(reinterpret_cast<const char*>(packet->GetData()), packet->GetLength())});
        packet->References().Release();
    }
    // The comma operator stores, then returns true; reading a port not yet set inserts default
    // settings.
    bool GetPortSettings(uint32_t port, CommPortSettings& s) override { return s = settings[port], true; }
    bool SetPortSettings(uint32_t port, const CommPortSettings& s) override { return settings[port] = s, true; }
    uint32_t GetInputProtocol(uint32_t port) override { return input[port]; }
    uint32_t GetOutputProtocol(uint32_t port) override { return output[port]; }
    bool SetInputProtocol(uint32_t port, uint32_t protocol) override { return input[port] = protocol, true; }
    bool SetOutputProtocol(uint32_t port, uint32_t protocol) override { return output[port] = protocol, true; }
    // Keeps only the last save per port; the monitor-mode case is checked against it after the
    // loop.
    void SaveTemporarySettings(uint32_t port, const CommPortSettings& s, uint32_t in, uint32_t out) override
    {
        temporary[port] = {s, in, out};
    }
    bool ClosePort(uint32_t port) override { return closed.push_back(port), true; }
    // Names the device "COM<n>:" from the stored port number, for example "COM3:" under the normal
    // settings.
    bool GetDeviceName(uint32_t port, char* buffer, size_t size) override
    {
        return std::snprintf(buffer, size, "COM%u:", settings[port].portNumber) > 0;
    }

    std::map<uint32_t, CommPortSettings> settings;
    std::map<uint32_t, uint32_t> input, output;
    struct Temporary {
        CommPortSettings settings;
        uint32_t input, output;
    };
    std::map<uint32_t, Temporary> temporary;
    std::vector<uint32_t> closed;
    std::vector<Sent> sent;
};

// Builds the expected status frame: 0x02, 0x00, 0x6E, a length byte, the text, a checksum byte and
// 0x03. The length is given to the string constructor so the embedded zero byte is kept. Checksum
// example for "AB": 0x6E + 2 + 0x41 + 0x42 = 0xF3.
std::string Frame(const std::string& text)
{
    // The length counts modulo 256, the same as the single length byte.
    uint32_t sum = 0x6E + static_cast<uint8_t>(text.size());
    for (unsigned char c : text)
        sum += c;
    return std::string("\x02\x00\x6E", 3) + char(text.size()) + text + char(sum & 0xFF) + '\x03';
}

class BreakManagerTest : public testing::Test {
protected:
    // Called again by the looping tests for each case. It only resets port 5's settings and
    // protocols, so closed ports, temporary settings and the log carry over from case to case.
    void SetUp() override
    {
        comm.settings[kPort] = kNormal;
        comm.input[kPort] = comm.output[kPort] = eProtocolZEMP;
        // These facts feed the VERSION and SERIAL fields of the expected status text.
        facts.serviceMajor = 2, facts.serviceMinor = 5, facts.serviceMonth = 12, facts.serviceDay = 14;
        facts.serviceYear = 2026, facts.platformVersion = 205, facts.firmwareMonth = 6, facts.firmwareDay = 7;
        facts.firmwareYear = 2015, facts.productCode = 161, facts.serial = "1234567890";
        // The manager is given its own monitor line, so the configuration default, "HOP IN
        // KEEPER", is an unknown command here.
        manager = std::make_unique<CBreakManager>(comm, host, "OPEN SESAME NOW");
        (void)CTimeBase::GetInstance(); // counts from here
    }
    // The manager goes before the time base. Deleting the time base lets the next SetUp count
    // again from elapsed zero.
    void TearDown() override
    {
        manager.reset();
        CTimeBase::DeleteInstance();
        CConfigManager::DeleteInstance();
    }

    // A line break (empty text) or a command line on the port, received now.
    void Line(const std::string& text)
    {
        // An empty text makes a line break; any other text makes a command line.
        auto raw = std::make_unique<OLIXRawPacket>();
        raw->length = static_cast<uint32_t>(text.size());
        text.copy(reinterpret_cast<char*>(raw->data), text.size());
        CBreakPacket packet;
        ASSERT_TRUE(packet.Parse(*raw));
        packet.SetSourcePort(kPort);
        // The receive time comes from the manual clock through the time base, so only AdvanceMs
        // moves it.
        packet.SetReceiveTime(CTimeBase::GetInstance()->GetElapsedSeconds());
        // The same call opens break mode on a break and takes the next line as a command.
        manager->EnterBreakMode(packet, facts);
    }

    // A temporary data folder, so configuration files written by a test stay within it.
    olixtest::TempDataRoot root;
    plat::ManualClock clock;
    ::LogCapture log;
    controltest::RecordingHost host;
    PortsComm comm;
    PortStatusFacts facts;
    std::unique_ptr<CBreakManager> manager;
};

TEST_F(BreakManagerTest, ALineBreakSwitchesThePortAndAnswersWithItsNormalSettings)
{
    clock.AdvanceMs(1000);
    Line("");
    EXPECT_TRUE(olixtest::Logged(log, "Port 5 entering break mode."));
    // Same port number, baud index 7 and flow control 0: the 9600 8N1 break settings. The frame
    // still reports the normal 38400 settings.
    EXPECT_EQ(comm.settings[kPort], (CommPortSettings{3, 7, 3, 0, 0, 0}));
    EXPECT_EQ(comm.input[kPort], eProtocolBreak);
    EXPECT_EQ(comm.output[kPort], eProtocolBreak);
    ASSERT_EQ(comm.sent.size(), 1u);
    EXPECT_EQ(comm.sent[0].port, kPort);
    EXPECT_EQ(comm.sent[0].kind, eKindBreak);
    EXPECT_EQ(comm.sent[0].bytes, Frame("PRODUCT,Brevant-A;PORT,5,38400,38400,8,1,N,T;VERSION,2.05,12/14/26,2.05,6/7/15;"
                                        "COMM,ZEMPv2(I),ZEMPv2(O);SERIAL,1234567890;"));
}

TEST_F(BreakManagerTest, CommandLinesReplyAndBringThePortBack)
{
    struct Case {
        std::string line, reply;
        CommPortSettings settings;
        uint32_t protocol; // in and out
        bool inBreakMode;
    };
    // Baud indexes 7, 9 and 11 give 9600, 38400 and 115200, each keeping RTS/CTS.
    const CommPortSettings zemp9600{3, 7, 3, 0, 0, kRtsCts}, zemp38400{3, 9, 3, 0, 0, kRtsCts},
        zemp115200{3, 11, 3, 0, 0, kRtsCts}, breakSettings{3, 7, 3, 0, 0, 0};
    // Lines must end in exactly "\r\n": "EXIT BREAK\n" is unknown. Unknown lines and a second
    // break keep break mode. Monitor mode keeps the break settings, and "EXIT BREAK" returns to
    // normal with no reply.
    const Case cases[] = {
        {"KIVOL = LEAP CRUMB VANTAGE\r\n", "GRUNT : GOING TO FLASH MONITOR\r\n  ", kNormal, eProtocolZEMP, false},
        {"NORMAL KRAW QUIETPATHS\r\n", "STANDARD ZEMP ENABLED\r\n  ", zemp9600, eProtocolZEMP, false},
        {"RAPID GUST KRAW LOWGATES\r\n", "HIGH SPEED ZEMP IS 38400\r\n", zemp38400, eProtocolZEMP, false},
        {"TOP GUSTY KRAW LOWGATES\r\n", "MAX SPEED ZEMP IS 115200\r\n", zemp115200, eProtocolZEMP, false},
        {"OPEN SESAME NOW\r\n", "ENTERING MONITOR MODE\r\n", breakSettings, eProtocolMonitor, false},
        {"HOP IN KEEPER\r\n", "Unknown command\r\n", breakSettings, eProtocolBreak, true},
        {"HOP IN QZ PROBE UP\r\n", "ENTERING BT TEST MODE\r\n", kNormal, eProtocolZEMP, false},
        {"EXIT BREAK\r\n", "", kNormal, eProtocolZEMP, false},
        {"EXIT BREAK\n", "Unknown command\r\n", breakSettings, eProtocolBreak, true},
        {"", "Unknown command\r\n", breakSettings, eProtocolBreak, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        clock.AdvanceMs(1000);
        Line("");
        // Drops the status frame, so only the command's reply is counted.
        comm.sent.clear();
        Line(c.line);
        EXPECT_EQ(comm.settings[kPort], c.settings);
        EXPECT_EQ(comm.input[kPort], c.protocol);
        EXPECT_EQ(comm.output[kPort], c.protocol);
        EXPECT_EQ(manager->InBreakMode(kPort), c.inBreakMode);
        if (c.reply.empty()) {
            EXPECT_TRUE(comm.sent.empty());
        } else {
            ASSERT_EQ(comm.sent.size(), 1u);
            // Replies go to every port, not only the port that sent the command.
            EXPECT_EQ(comm.sent[0].port, CCommInterface::kAllPorts);
            EXPECT_EQ(comm.sent[0].bytes, c.reply);
        }
        TearDown();
    }
    // The Bluetooth test closes the port and hands it to the platform; monitor mode keeps the saved
    // settings for the host monitor.
    EXPECT_EQ(comm.closed, std::vector<uint32_t>{kPort});
    // comm outlives each case's SetUp, so a single closed port proves that only the Bluetooth case
    // closed one.
    EXPECT_EQ(comm.temporary[kPort].settings, kNormal);
    EXPECT_EQ(comm.temporary[kPort].input, eProtocolZEMP);
}

TEST_F(BreakManagerTest, NoLineBeginningWithTheMonitorLineIsLogged)
{
    struct Case {
        std::string line;
        bool opensMonitorMode;
    };
    const Case cases[] = {
        {"OPEN SESAME NOW\r\n", true},
        {"OPEN SESAME NOW\n", false},
        {"OPEN SESAME NOW \r\n", false},
        {"OPEN SESAME NOW\r\r\n", false},
        {"OPEN SESAME NOW\t \n", false},
        {" \rOPEN SESAME NOW\r\n", false},
        {"open sesame now\r\n", false},
        {"OPEN SESAME NOWADAYS\r\n", false},
    };
    // The log persists across cases, so the expected count of masked lines grows by one each case.
    size_t masked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        clock.AdvanceMs(1000);
        Line("");
        Line(c.line);
        // Only the exact line opens monitor mode. Other line endings, added blanks, lower case or
        // a longer word stay unknown commands, yet each is still logged masked.
        EXPECT_EQ(comm.input[kPort], c.opensMonitorMode ? eProtocolMonitor : eProtocolBreak);
        EXPECT_EQ(log.Count("Break command: (monitor line)"), ++masked);
        EXPECT_FALSE(olixtest::LoggedPart(log, "SESAME"));
        EXPECT_FALSE(olixtest::LoggedPart(log, "sesame"));
        TearDown();
    }
    // Lines that only share a start with it are logged as they came.
    SetUp();
    clock.AdvanceMs(1000);
    Line("");
    // A prefix of the monitor line does not begin with it, so it is logged verbatim, line ending
    // included.
    Line("OPEN SESAME\r\n");
    EXPECT_TRUE(olixtest::LoggedPart(log, "Break command: OPEN SESAME\r\n"));
}

TEST_F(BreakManagerTest, TheMonitorLineComesFromTheConfigurationAndStaysOutOfTheLog)
{
    EXPECT_EQ(ReadBreakMonitorLine(), "HOP IN KEEPER");
    // The folder must exist first, because an ofstream does not create one.
    ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData"));
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. The value is read without its quotes.
    std::ofstream(*plat::MapPath("\\Windows\\OLIXData\\Config.txt")) << "BREAK_MONITOR_LINE = \"LET ME IN 42\"\n";
    EXPECT_EQ(ReadBreakMonitorLine(), "LET ME IN 42");
    (void)CConfigManager::GetInstance(); // the configuration dump
    EXPECT_FALSE(olixtest::LoggedPart(log, "LET ME IN"));
}

// The time base's first instant is a time like any other: a break then opens break mode, and the
// next line is its command.
TEST_F(BreakManagerTest, ABreakAtTheTimeBasesFirstInstantOpensBreakMode)
{
    // No AdvanceMs: the break arrives at elapsed zero.
    Line("");
    EXPECT_TRUE(manager->InBreakMode(kPort));
    comm.sent.clear();
    Line("EXIT BREAK\r\n");
    EXPECT_FALSE(manager->InBreakMode(kPort));
    EXPECT_TRUE(comm.sent.empty()) << "the exit line was taken for another break";
    EXPECT_EQ(comm.settings[kPort], kNormal);
    EXPECT_EQ(comm.input[kPort], eProtocolZEMP);
}

// The first break comes at 1 s. At 5.9 s, 4.9 s after it, break mode holds. At 6.01 s, 5.01 s
// after it, break mode ends. Had the second break at 3 s reset the time, only 3.01 s would have
// passed.
TEST_F(BreakManagerTest, BreakModeEndsFiveSecondsAfterTheBreakWhateverCame)
{
    clock.AdvanceMs(1000);
    Line("");
    clock.AdvanceMs(2000);
    Line("");  // a second break is an unknown command and does not extend the time
    clock.AdvanceMs(2900);
    manager->CheckTimeout();
    EXPECT_TRUE(manager->InBreakMode(kPort));
    EXPECT_FALSE(olixtest::Logged(log, "CBreakManager->Break time out"));
    clock.AdvanceMs(110);
    manager->CheckTimeout();
    EXPECT_FALSE(manager->InBreakMode(kPort));
    EXPECT_TRUE(olixtest::Logged(log, "CBreakManager->Break time out"));
    EXPECT_EQ(comm.settings[kPort], kNormal);
    EXPECT_EQ(comm.input[kPort], eProtocolZEMP);
}

TEST_F(BreakManagerTest, VersionQueryIsAnsweredOnceTheModuleIsKnown)
{
    // Each query is marked handled, whether or not a reply is sent.
    auto query = [&](const olixtest::Bytes& payload) {
        CZEMPPacket request;
        EXPECT_TRUE(request.ParseFraming(*olixtest::ZEMPRecord(true, 0x1F, payload), true));
        request.SetSourcePort(kPort);
        manager->ReplyPortStatus(request, facts);
        EXPECT_TRUE(request.IsHandled());
    };
    comm.input[kPort] = eProtocolDetect; // detection settled on ZEMP: shown as ZEMP both ways
    // A platform version of 0 means the module is not yet known, so no reply is sent.
    facts.platformVersion = 0;
    query({});
    EXPECT_TRUE(comm.sent.empty());
    facts.platformVersion = 205;
    // A non-empty payload gets no reply, even once the module is known.
    query({0, 1});
    EXPECT_TRUE(comm.sent.empty());
    query({});
    ASSERT_EQ(comm.sent.size(), 1u);
    EXPECT_EQ(comm.sent[0].kind, eKindZEMP);
    const std::string& frame = comm.sent[0].bytes;
    EXPECT_EQ(frame.substr(0, 3), "\x80\x45\x01");
    EXPECT_NE(frame.find("COMM,ZEMPv2(I),ZEMPv2(O);"), std::string::npos);
    EXPECT_EQ(frame.substr(frame.size() - 2), "\x80\x01");
}

} // namespace

TEST_F(BreakManagerTest, AVersionQueryInBreakModeKeepsThePortsNormalSettings)
{
    clock.AdvanceMs(1000);
    Line("");
    // Baud index 7 confirms the port is on its break settings when the query arrives.
    ASSERT_EQ(comm.settings[kPort].baudIndex, 7u);
    ASSERT_EQ(comm.input[kPort], eProtocolBreak);
    comm.sent.clear();
    CZEMPPacket request;
    ASSERT_TRUE(request.ParseFraming(*olixtest::ZEMPRecord(true, 0x1F, {}), true));
    request.SetSourcePort(kPort);
    manager->ReplyPortStatus(request, facts);
    ASSERT_EQ(comm.sent.size(), 1u);
    // The reply shows the normal 38400 settings and ZEMP, not break mode's 9600 and break
    // protocol.
    EXPECT_NE(comm.sent[0].bytes.find("PORT,5,38400,38400,8,1,N,T;"), std::string::npos) << "the normal settings";
    EXPECT_NE(comm.sent[0].bytes.find("COMM,ZEMPv2(I),ZEMPv2(O);"), std::string::npos);

    // Leaving break mode restores the baud index and flow control that break mode had replaced.
    Line("EXIT BREAK\r\n");
    const CommPortSettings& back = comm.settings[kPort];
    EXPECT_EQ(back.baudIndex, kNormal.baudIndex);
    EXPECT_EQ(back.flowControl, kNormal.flowControl);
    EXPECT_EQ(comm.input[kPort], eProtocolZEMP);
    EXPECT_EQ(comm.output[kPort], eProtocolZEMP);
}
