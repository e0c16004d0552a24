// The host monitor as a PC on a serial cable reaches it: two client ports configured as serial ports
// sit on virtual serial lines whose outside ends are pseudo-terminals; another process sends each a
// line break, the PC sends the monitor line, and then transfers files, sends commands and installs an
// operating-system file set over the wire, each step checked by its acknowledgement frame, the files
// by cmp and the installed store by sha1sum.
#include "PcMonitorClient.h"
#include "SerialClientFixture.h"

#include "Host/OLIXSvc/core/tests/FileSetSupport.h"
#include "Platform/PersistentStore.h"
#include "support/WaitFor.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace controltest {
namespace {

namespace fs = std::filesystem;
using filesettest::RandomBytes;
using filesettest::Sha1Sum;
using pcmonitor::Bytes;

constexpr uint32_t kPortA = 5; // "PORT6"
constexpr uint32_t kPortB = 6; // "PORT7"

class HostMonitorEndToEndTest : public SerialClientFixture {
protected:
    void SetUp() override
    {
        SerialClientFixture::SetUp();
        ASSERT_TRUE(StartWithSerialClients({kPortA, kPortB}));
        fs::create_directories(pcFolder);
    }

    // A line break from another process, then the monitor line once the status frame came.
    void EnterMonitorMode(uint32_t port, porttest::PtyClient& line)
    {
        ASSERT_TRUE(olixtest::WaitFor([&] { return LineBaud(port) == 38400; }));
        ASSERT_TRUE(SendBreakFromOutside(port));
        ASSERT_TRUE(ReadStatusFrame(line)) << "no status frame";
        ASSERT_TRUE(line.Write("HOP IN KEEPER\r\n"));
        EXPECT_EQ(line.Read(23), "ENTERING MONITOR MODE\r\n");
        ASSERT_TRUE(olixtest::WaitFor([&] { return comm->GetInputProtocol(port) == eProtocolMonitor; }));
    }

    // What the PC sent, kept on its side to compare with.
    fs::path PcFile(const std::string& name, const std::string& bytes)
    {
        const fs::path path = pcFolder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static bool SameFiles(const fs::path& a, const fs::path& b)
    {
        return std::system(("cmp -s '" + a.string() + "' '" + b.string() + "'").c_str()) == 0;
    }

    fs::path Transferred(const std::string& name) const { return root.Path() / "OS_UPG_DIR" / name; }

    fs::path pcFolder = root.Path() / "pc";
};

TEST_F(HostMonitorEndToEndTest, TransfersOnTwoPortsWithTheirAnswers)
{
    porttest::PtyClient lineA(FarEnd(kPortA)), lineB(FarEnd(kPortB));
    ASSERT_TRUE(lineA.IsOpen() && lineB.IsOpen());
    EnterMonitorMode(kPortA, lineA);
    EnterMonitorMode(kPortB, lineB);
    PcMonitorClient pcA(lineA), pcB(lineB);

    // Header, data 01 02 FF and the right sum 258, with the answers byte for byte.
    ASSERT_TRUE(pcA.Send(250, 0, pcmonitor::Header("\\OS_UPG_DIR\\a.bin")));
    ASSERT_TRUE(pcA.Send(250, 1, pcmonitor::Data({0x01, 0x02, 0xFF})));
    ASSERT_TRUE(pcA.Send(250, 2, pcmonitor::Footer(258)));
    const Bytes headerAck{0x80, 0x11, 0x00, 0x0E, 0x00, 0xFA, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x34, 0x08, 0x80, 0x01};
    const Bytes dataAck{0x80, 0x11, 0x00, 0x0E, 0x00, 0xFA, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x08, 0x80, 0x01};
    const Bytes footerAck{0x80, 0x11, 0x00, 0x0E, 0x00, 0xFA, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x38, 0x08, 0x80, 0x01};
    for (const Bytes& expected : {headerAck, dataAck, footerAck}) {
        const auto ack = pcA.NextAck();
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->frame, expected);
    }
    EXPECT_TRUE(SameFiles(Transferred("a.bin"), PcFile("a.bin", "\x01\x02\xFF")));

    // A wrong sum is answered 0 and the file stays as written.
    const std::string b = RandomBytes(5000, 1);
    EXPECT_EQ(pcA.SendFile("b.bin", b, pcmonitor::SumOf(b) + 1), 0);
    EXPECT_TRUE(log.WaitFor("FILE_TRANSFER_FOOTER: Checksum does not match"));
    EXPECT_TRUE(SameFiles(Transferred("b.bin"), PcFile("b.bin", b)));

    // Data and a footer without a header.
    EXPECT_EQ(pcA.Exchange(250, 1, pcmonitor::Data({1})), 0);
    EXPECT_EQ(pcA.Exchange(250, 2, pcmonitor::Footer(1)), 0);

    // The two ports interleave their transfers, each with its own file and sum.
    const std::string c = RandomBytes(3000, 2), d = RandomBytes(2500, 3);
    EXPECT_EQ(pcA.Exchange(250, 0, pcmonitor::Header("c.bin")), 1);
    EXPECT_EQ(pcB.Exchange(250, 0, pcmonitor::Header("d.bin")), 1);
    for (size_t at = 0; at < 3000; at += 500) {
        EXPECT_EQ(pcA.Exchange(250, 1, pcmonitor::Data(Bytes(c.begin() + at, c.begin() + at + 500))), 0);
        if (at < d.size()) {
            EXPECT_EQ(pcB.Exchange(250, 1, pcmonitor::Data(Bytes(d.begin() + at, d.begin() + at + 500))), 0);
        }
    }
    EXPECT_EQ(pcB.Exchange(250, 2, pcmonitor::Footer(pcmonitor::SumOf(d))), 1);
    EXPECT_EQ(pcA.Exchange(250, 2, pcmonitor::Footer(pcmonitor::SumOf(c))), 1);
    EXPECT_TRUE(SameFiles(Transferred("c.bin"), PcFile("c.bin", c)));
    EXPECT_TRUE(SameFiles(Transferred("d.bin"), PcFile("d.bin", d)));

    // A new header closes the previous file, whose bytes stay, and starts a new sum.
    EXPECT_EQ(pcA.Exchange(250, 0, pcmonitor::Header("e.bin")), 1);
    EXPECT_EQ(pcA.Exchange(250, 1, pcmonitor::Data({'e', 'e'})), 0);
    EXPECT_EQ(pcA.SendFile("f.bin", "ff"), 1);
    EXPECT_TRUE(SameFiles(Transferred("e.bin"), PcFile("e.bin", "ee")));
    EXPECT_TRUE(SameFiles(Transferred("f.bin"), PcFile("f.bin", "ff")));

    // A name outside the transfer folder is refused, and nothing is written there.
    EXPECT_EQ(pcA.Exchange(250, 0, pcmonitor::Header("..\\Windows\\x.bin")), 0);
    EXPECT_EQ(pcA.Exchange(250, 1, pcmonitor::Data({'x'})), 0);
    EXPECT_FALSE(fs::exists(root.Path() / "Windows" / "x.bin"));

    // Both ports name one file: the second is refused, and the first arrives whole.
    const std::string g = RandomBytes(2000, 4);
    EXPECT_EQ(pcA.Exchange(250, 0, pcmonitor::Header("g.bin")), 1);
    EXPECT_EQ(pcB.Exchange(250, 0, pcmonitor::Header("\\OS_UPG_DIR\\G.BIN")), 0);
    for (size_t at = 0; at < g.size(); at += 500) {
        EXPECT_EQ(pcA.Exchange(250, 1, pcmonitor::Data(Bytes(g.begin() + at, g.begin() + at + 500))), 0);
        EXPECT_EQ(pcB.Exchange(250, 1, pcmonitor::Data(Bytes(500, 'x'))), 0);
    }
    EXPECT_EQ(pcB.Exchange(250, 2, pcmonitor::Footer(500 * 4 * 'x')), 0);
    EXPECT_EQ(pcA.Exchange(250, 2, pcmonitor::Footer(pcmonitor::SumOf(g))), 1);
    EXPECT_TRUE(SameFiles(Transferred("g.bin"), PcFile("g.bin", g)));
}

TEST_F(HostMonitorEndToEndTest, CommandsAnswerOrStaySilentAndLeavingRestoresThePort)
{
    porttest::PtyClient lineA(FarEnd(kPortA)), lineB(FarEnd(kPortB));
    ASSERT_TRUE(lineA.IsOpen() && lineB.IsOpen());
    EnterMonitorMode(kPortB, lineB);
    EnterMonitorMode(kPortA, lineA);
    PcMonitorClient pcA(lineA), pcB(lineB);
    EXPECT_EQ(LineBaud(kPortA), 9600u);

    EXPECT_EQ(pcA.Exchange(251, 2, pcmonitor::Command(2)), 0);
    EXPECT_EQ(pcA.Exchange(251, 3, pcmonitor::Command(3)), 0);
    // An unknown command is not answered: the next answer is that of the command after it.
    ASSERT_TRUE(pcA.Send(251, 7, pcmonitor::Command(7)));
    EXPECT_EQ(pcA.Exchange(251, 2, pcmonitor::Command(2)), 0);

    // A clean on port B ends port A's transfer; a clean outside the transfer folder is refused.
    EXPECT_EQ(pcA.Exchange(250, 0, pcmonitor::Header("g.bin")), 1);
    EXPECT_EQ(pcB.Exchange(251, 4, pcmonitor::Command(4, "\\OS_UPG_DIR\\")), 1);
    EXPECT_EQ(pcA.Exchange(250, 1, pcmonitor::Data({1})), 0);
    EXPECT_TRUE(log.WaitFor("CHostMonitorManager - File Transfer data received without valid header!"));
    EXPECT_FALSE(fs::exists(Transferred("g.bin")));
    EXPECT_EQ(pcB.Exchange(251, 5, pcmonitor::Command(5, "\\Windows")), 0);
    EXPECT_TRUE(fs::is_directory(root.Path() / "Windows" / "OLIXData"));

    // Port A entered monitor mode last, so its settings are the remembered ones: it leaves, answered
    // while still in monitor mode, and is back at 38400 with ZEMP. Port B has none left to restore.
    EXPECT_EQ(pcA.Exchange(251, 6, pcmonitor::Command(6)), 1);
    EXPECT_TRUE(olixtest::WaitFor([&] { return LineBaud(kPortA) == 38400; }));
    EXPECT_TRUE(olixtest::WaitFor([&] { return comm->GetOutputProtocol(kPortA) == eProtocolZEMP; }));
    EXPECT_EQ(pcB.Exchange(251, 6, pcmonitor::Command(6)), 0);
    EXPECT_EQ(comm->GetOutputProtocol(kPortB), eProtocolMonitor);
}

TEST_F(HostMonitorEndToEndTest, AFileSetSentOverTheWireIsInstalled)
{
    porttest::PtyClient line(FarEnd(kPortA));
    ASSERT_TRUE(line.IsOpen());
    EnterMonitorMode(kPortA, line);
    PcMonitorClient pc(line);

    const std::map<std::string, std::string> set = {
        {"nk.bin", RandomBytes(70000, 4)},
        {"two blocks.bin", RandomBytes(131072, 5)},
        {"small.txt", "small"},
    };
    // The PC makes each ".checksum" with sha1sum on its side and sends it with its file.
    auto sendWithChecksum = [&](const std::string& name, const std::string& bytes, const std::string& digest) {
        EXPECT_EQ(pc.SendFile("\\OS_UPG_DIR\\" + name, bytes), 1) << name;
        EXPECT_EQ(pc.SendFile("\\OS_UPG_DIR\\" + name + ".checksum", digest + "\r\n"), 1) << name;
    };
    const std::string list = "nk.bin\r\ntwo blocks.bin\r\nsmall.txt\r\n";
    for (const auto& [name, bytes] : set)
        sendWithChecksum(name, bytes, Sha1Sum(PcFile(name, bytes)));
    // First with one wrong digest: nothing is installed.
    sendWithChecksum("files.lst", list, Sha1Sum(PcFile("files.lst", list)));
    EXPECT_EQ(pc.SendFile("small.txt.checksum", std::string(40, '0')), 1);
    EXPECT_EQ(pc.Exchange(251, 0, pcmonitor::Command(0, "x")), 0);
    EXPECT_TRUE(log.WaitFor("HOST_MONITOR: OS upgrade (x)"));
    EXPECT_FALSE(fs::exists(plat::PersistentStoreFolder() / "NEW"));

    EXPECT_EQ(pc.SendFile("small.txt.checksum", Sha1Sum(PcFile("small.txt", "small"))), 1);
    EXPECT_EQ(pc.Exchange(251, 0, pcmonitor::Command(0, "\\Elsewhere")), 1);
    std::map<std::string, std::string> installed;
    for (const auto& entry : fs::directory_iterator(plat::PersistentStoreFolder() / "NEW"))
        installed[entry.path().filename().string()] = Sha1Sum(entry.path());
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : set)
        expected[name] = Sha1Sum(PcFile(name, bytes));
    EXPECT_EQ(installed, expected);
}

} // namespace
} // namespace controltest
