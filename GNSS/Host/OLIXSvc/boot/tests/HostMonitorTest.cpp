// The host monitor on its own, over ports that record the answers: scripted transfers on several
// ports with the answers byte for byte, the names and folders it refuses, leaving monitor mode, a
// port beyond the table and an exhausted answer pool.
#include "Host/OLIXSvc/boot/HostMonitorManager.h"

#include "Devices/ModuleFrameEncoder.h"
#include "Devices/PcMonitorPackets.h"
#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Platform/PathMapper.h"
#include "support/SilentComm.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using pcmonitor::Bytes;
using pcmonitor::Command;
using pcmonitor::Data;
using pcmonitor::Footer;
using pcmonitor::Header;
using Clock = std::chrono::steady_clock;

// Ports that record what is sent to them and when, and the restore of remembered settings.
class PortsComm final : public olixtest::SilentComm {
public:
    // One recorded send: the frame bytes are copied at send time, so what the packet holds later
    // cannot change them, and the time lets a test order an answer against a restore.
    struct Sent {
        uint32_t port;
        PacketKind kind;
        Bytes frame;
        Clock::time_point at;
    };

    // Eight ports in the table; the test of ignored ports sends on 8 and 65535, both past its end.
    PortsComm() { m_portCount = 8; }

    // The reference is released after recording unless holdAnswers is set; with it set, the
    // held-answer test sees only 32 answers go out.
    void SendPacket(OLIXPacketOut* packet, uint32_t port) override
    {
        sent.push_back({port, packet->GetKind(), Bytes(packet->GetData(), packet->GetData() + packet->GetLength()),
            Clock::now()});
        if (!holdAnswers)
            packet->References().Release();
    }
    // A port has remembered settings while it has a key in remembered; restoring erases the key,
    // so a second restore returns false, and every restore call is recorded with its time.
    bool HasTemporarySettings(uint32_t port) override { return remembered.count(port) != 0; }
    bool RestoreTemporarySettings(uint32_t port) override
    {
        restored.push_back({port, Clock::now()});
        return remembered.erase(port) != 0;
    }

    bool holdAnswers = false; // a port that never gives its answers back
    std::map<uint32_t, bool> remembered;
    std::vector<std::pair<uint32_t, Clock::time_point>> restored;
    std::vector<Sent> sent;
};

// The first three payload bytes of an answer: the answered id, its subId and the success flag.
struct Ack {
    uint8_t id, subId, success;
    bool operator==(const Ack&) const = default;
};

class HostMonitorTest : public testing::Test {
protected:
    void SetUp() override { monitor = std::make_unique<CHostMonitorManager>(comm, *CPellowHostManager::GetInstance()); }
    // The monitor is destroyed before the singletons it was built from are deleted.
    void TearDown() override
    {
        monitor.reset();
        CPellowHostManager::DeleteInstance();
        CConfigManager::DeleteInstance();
    }

    // A monitor made again after "Config.txt" gave `lines`.
    void Configure(const std::string& lines)
    {
        // The old monitor and the configuration singleton go first, so the monitor made last is
        // built after Config.txt holds the given lines.
        monitor.reset();
        fs::create_directories(root.Path() / "Windows" / "OLIXData");
        std::ofstream(root.Path() / "Windows" / "OLIXData" / "Config.txt") << lines;
        CConfigManager::DeleteInstance();
        monitor = std::make_unique<CHostMonitorManager>(comm, *CPellowHostManager::GetInstance());
    }

    // One packet as the packet manager hands it over: parsed by the pool, from `port`.
    void Send(uint32_t port, uint32_t id, uint32_t subId, const Bytes& payload)
    {
        // Fills a raw packet as received and lets the pool parse it; the monitor handles it at
        // once, so its answer is already in comm.sent when Send returns, and the parsed packet is
        // released afterwards.
        auto raw = std::make_unique<OLIXRawPacket>();
        raw->id = id;
        raw->subId = subId;
        raw->length = static_cast<uint32_t>(payload.size());
        std::copy(payload.begin(), payload.end(), raw->data);
        COLIXPacketBase* packet = pool.ParsePacket(*raw);
        // An ASSERT in this helper returns only from Send; packets the pool must refuse are parsed
        // directly in the malformed-packet test instead.
        ASSERT_NE(packet, nullptr) << id << "/" << subId;
        packet->MarkAsMonitorPacket();
        packet->SetSourcePort(port);
        monitor->HandleMonitorPacket(*packet);
        packet->Release();
    }

    // The answers sent since the last call, decoded; every one a monitor packet to its port.
    std::vector<std::pair<uint32_t, Ack>> Answers()
    {
        // Each answer must be a monitor frame with id 17, subId 0 and seven payload bytes, the
        // Ack's three then four zero detail bytes; clearing sent makes each call see only answers
        // that are new.
        std::vector<std::pair<uint32_t, Ack>> answers;
        for (const PortsComm::Sent& sent : comm.sent) {
            EXPECT_EQ(sent.kind, eKindMonitor);
            const auto frame = devices::ReadModuleFrame(sent.frame);
            EXPECT_TRUE(frame && frame->id == 17 && frame->subId == 0 && frame->payload.size() == 7);
            if (frame && frame->payload.size() == 7) {
                EXPECT_EQ(Bytes(frame->payload.begin() + 3, frame->payload.end()), Bytes(4, 0)) << "detail";
                answers.push_back({sent.port, {frame->payload[0], frame->payload[1], frame->payload[2]}});
            }
        }
        comm.sent.clear();
        return answers;
    }

    std::string FileText(const std::string& name) const
    {
        // A missing file reads as an empty string.
        std::ifstream in(root.Path() / "OS_UPG_DIR" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    olixtest::TempDataRoot root;
    LogCapture log;
    PortsComm comm;
    COLIXPacketPool pool;
    std::unique_ptr<CHostMonitorManager> monitor;
};

TEST_F(HostMonitorTest, AnswersAreModuleFramesByteForByte)
{
    Send(4, 250, 0, Header("\\OS_UPG_DIR\\a.bin"));
    Send(4, 250, 1, Data({0x01, 0x02, 0xFF}));
    Send(4, 251, 6, Command(6));
    // Whole frames as the port received them; all three go back to port 4, the port each packet
    // came from.
    const std::vector<Bytes> expected = {
        {0x80, 0x11, 0x00, 0x0E, 0x00, 0xFA, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x34, 0x08, 0x80, 0x01},
        {0x80, 0x11, 0x00, 0x0E, 0x00, 0xFA, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x08, 0x80, 0x01},
        {0x80, 0x11, 0x00, 0x0E, 0x00, 0xFB, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x08, 0x80, 0x01},
    };
    ASSERT_EQ(comm.sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(comm.sent[i].frame, expected[i]) << i;
        EXPECT_EQ(comm.sent[i].port, 4u);
    }
}

// One script across ports 4 and 5: every step's answer (or silence) and log line, then the files.
TEST_F(HostMonitorTest, TransfersOnSeveralPortsFollowTheirHeadersDataAndFooters)
{
    // An empty answer means the step must get no answer at all; logged must appear among the lines
    // that step adds.
    struct Step {
        const char* what;
        uint32_t port, id, subId;
        Bytes payload;
        std::optional<Ack> answer;
        const char* logged; // a line the step logs, or null
    };
    // In this script data answers carry success 0 even when their bytes are written; a new header
    // on a port closes the file it had open, as c.bin shows, and a clean on port 5 also ends port
    // 4's transfer.
    const Step steps[] = {
        {"data before any header", 4, 250, 1, Data({1}), Ack{250, 1, 0},
            "CHostMonitorManager - File Transfer data received without valid header!"},
        {"footer before any header", 4, 250, 2, Footer(0), Ack{250, 2, 0},
            "CHostMonitorManager - File Transfer footer received without valid header!"},
        {"header a on 4", 4, 250, 0, Header("\\OS_UPG_DIR\\a.bin"), Ack{250, 0, 1}, "FILE TRANSFER HEADER"},
        {"header b on 5", 5, 250, 0, Header("b.bin"), Ack{250, 0, 1}, nullptr},
        {"data of a", 4, 250, 1, Data({0x01, 0x02}), Ack{250, 1, 0}, "FILE TRANSFER DATA"},
        {"data of b", 5, 250, 1, Data({0x80, 0x80}), Ack{250, 1, 0}, nullptr},
        {"more data of a", 4, 250, 1, Data({0xFF}), Ack{250, 1, 0}, nullptr},
        {"footer of a, right sum", 4, 250, 2, Footer(258), Ack{250, 2, 1}, "FILE TRANSFER FOOTER"},
        {"footer of b, wrong sum", 5, 250, 2, Footer(257), Ack{250, 2, 0},
            "FILE_TRANSFER_FOOTER: Checksum does not match (256 != 257)"},
        {"data after the footer", 4, 250, 1, Data({9}), Ack{250, 1, 0}, nullptr},
        {"header c on 4", 4, 250, 0, Header("c.bin"), Ack{250, 0, 1}, nullptr},
        {"data of c", 4, 250, 1, Data({7, 7}), Ack{250, 1, 0}, nullptr},
        {"header d closes c", 4, 250, 0, Header("d.bin"), Ack{250, 0, 1}, nullptr},
        {"data of d", 4, 250, 1, Data({5}), Ack{250, 1, 0}, nullptr},
        {"footer of d counts d only", 4, 250, 2, Footer(5), Ack{250, 2, 1}, nullptr},
        {"header e on 4", 4, 250, 0, Header("e.bin"), Ack{250, 0, 1}, nullptr},
        {"header f on 5", 5, 250, 0, Header("f.bin"), Ack{250, 0, 1}, nullptr},
        {"version request", 5, 251, 2, Command(2), Ack{251, 2, 0}, nullptr},
        {"configuration request", 5, 251, 3, Command(3), Ack{251, 3, 0}, nullptr},
        {"unknown command", 5, 251, 7, Command(7), std::nullopt, nullptr},
        {"clean the transfer folder on 5", 5, 251, 4, Command(4, "\\OS_UPG_DIR\\"), Ack{251, 4, 1},
            "HOST_MONITOR: Clean directory (\\OS_UPG_DIR\\)"},
        {"4's transfer ended by 5's clean", 4, 250, 1, Data({1}), Ack{250, 1, 0},
            "CHostMonitorManager - File Transfer data received without valid header!"},
        {"header g after the clean", 4, 250, 0, Header("g.bin"), Ack{250, 0, 1}, nullptr},
        {"data of g", 4, 250, 1, Data({3}), Ack{250, 1, 0}, nullptr},
        {"leave without remembered settings", 4, 251, 6, Command(6), Ack{251, 6, 0}, nullptr},
        {"a packet of another id", 4, 252, 2, {}, std::nullopt, nullptr},
    };
    // One entry per step, checked after it: a.bin after its footer matches 1 + 2 + 255 = 258, and
    // b.bin keeps its 0x80 0x80 although its footer's 257 is refused against 256.
    const std::vector<std::pair<std::string, std::string>> filesAfterSteps[] = {
        {}, {}, {}, {}, {}, {}, {}, {{"a.bin", "\x01\x02\xFF"}}, {{"b.bin", "\x80\x80"}}, {}, {}, {}, {{"c.bin", "\x07\x07"}},
        {}, {{"d.bin", "\x05"}}, {}, {}, {}, {}, {}, {}, {}, {}, {{"g.bin", "\x03"}}, {}, {},
    };
    // The two tables must stay the same length, or files would be checked after the wrong step.
    static_assert(std::size(steps) == std::size(filesAfterSteps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.what);
        // Lines are counted before the step, so only lines this step logs can match.
        const size_t linesBefore = log.Lines().size();
        Send(step.port, step.id, step.subId, step.payload);
        const auto answers = Answers();
        if (step.answer) {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].first, step.port);
            EXPECT_TRUE(answers[0].second == *step.answer) << int(answers[0].second.success);
        } else {
            EXPECT_TRUE(answers.empty());
        }
        if (step.logged) {
            bool found = false;
            const auto messages = log.Messages();
            for (size_t n = linesBefore; n < messages.size(); ++n)
                found = found || messages[n] == step.logged;
            EXPECT_TRUE(found) << step.logged;
        }
        for (const auto& [name, content] : filesAfterSteps[i])
            EXPECT_EQ(FileText(name), content) << name;
    }
    // The clean emptied the folder, so only what came after it is left.
    std::vector<std::string> left;
    // e.bin and f.bin, opened before the clean, are gone with the earlier files; g.bin came after
    // it.
    for (const auto& entry : fs::directory_iterator(root.Path() / "OS_UPG_DIR"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"g.bin"});
}

// Packets the decoder refuses never reach the monitor: logged, unanswered, and the transfer under
// way on the port goes on as if they had not come.
TEST_F(HostMonitorTest, MalformedPacketsAreRefusedBeforeTheMonitorAndLeaveTheTransferAlone)
{
    Send(4, 250, 0, Header("a.bin"));
    Send(4, 250, 1, Data({1, 2}));
    Bytes longName = Header(std::string(127, 'n'));
    Bytes overCount = Data(Bytes(10, 7));
    // The count's two little-endian bytes 0x03, 0x10 give 0x1003 = 4099.
    overCount[0] = 0x03, overCount[1] = 0x10; // 4099 bytes announced
    struct Case {
        const char* name;
        uint32_t id, subId;
        Bytes payload;
    };
    const Case cases[] = {
        {"header cut short", 250, 0, [] { Bytes p = Header("b.bin"); p.pop_back(); return p; }()},
        {"header too long", 250, 0, [] { Bytes p = Header("b.bin"); p.push_back(0); return p; }()},
        {"header name of 128", 250, 0, longName},
        {"data count above the payload", 250, 1, {5, 0, 1, 2}},
        {"data count below the payload", 250, 1, {1, 0, 1, 2}},
        {"data count above 4098", 250, 1, overCount},
        {"data without its count", 250, 1, {1}},
        {"footer cut short", 250, 2, {1, 2, 3}},
        {"footer too long", 250, 2, {1, 2, 3, 4, 5}},
        {"unknown transfer stage 3", 250, 3, {}},
        {"unknown transfer stage 63", 250, 63, Footer(3)},
        {"command text cut short", 251, 0, {0, 5, 'a'}},
        {"command without its text", 251, 4, {4}},
    };
    // The pool is called directly rather than through Send, which would stop the test on the null
    // each case must give; every refusal logs its id and subId.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raw = std::make_unique<OLIXRawPacket>();
        raw->id = c.id;
        raw->subId = c.subId;
        raw->length = static_cast<uint32_t>(c.payload.size());
        std::copy(c.payload.begin(), c.payload.end(), raw->data);
        EXPECT_EQ(pool.ParsePacket(*raw), nullptr);
        EXPECT_TRUE(log.Contains("Failed to parse OLIX packet: " + std::to_string(c.id) + "/" + std::to_string(c.subId)));
    }
    // Only the header and first data of a.bin were answered.
    EXPECT_EQ(comm.sent.size(), 2u); // the two answers before the bad packets
    Send(4, 250, 1, Data({3}));
    // Footer 6 is 1 + 2 + 3, the bytes sent before and after the refused packets.
    Send(4, 250, 2, Footer(6));
    EXPECT_TRUE(Answers().back().second == (Ack{250, 2, 1}));
    EXPECT_EQ(FileText("a.bin"), "\x01\x02\x03");
    // No refused header created a file, so a.bin is the folder's only entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path() / "OS_UPG_DIR"), fs::directory_iterator()), 1);
}

TEST_F(HostMonitorTest, NamesOutsideTheTransferFolderAreRefused)
{
    fs::create_directories(root.Path() / "elsewhere");
    // Inside the transfer folder, out links to a folder beside it and hard.bin is a second name of
    // outside.txt.
    fs::create_directory_symlink("../elsewhere", root.Path() / "OS_UPG_DIR" / "out");
    std::ofstream(root.Path() / "outside.txt") << "kept";
    fs::create_hard_link(root.Path() / "outside.txt", root.Path() / "OS_UPG_DIR" / "hard.bin");
    struct Case {
        const char* name;
        const char* created; // the file inside the transfer folder, or null when refused
    };
    const Case cases[] = {
        {"a.bin", "a.bin"},
        {"\\OS_UPG_DIR\\b.bin", "b.bin"},
        {"\\os_upg_dir\\c.bin", "c.bin"},
        {"\\Windows\\x.bin", nullptr},
        {"/Windows/x.bin", nullptr},
        {"..\\x.bin", nullptr},
        {"\\OS_UPG_DIR\\..\\x.bin", nullptr},
        {"sub\\..\\..\\x.bin", nullptr},
        {"C:\\x.bin", nullptr},
        {"COM1:", nullptr},
        {"NUL", nullptr},
        {"aux.txt", nullptr},
        {"", nullptr},
        {"\\OS_UPG_DIR\\", nullptr},
        {"out\\x.bin", nullptr}, // a link that leads out of the folder
        {"hard.bin", nullptr},    // a second name of a file outside the folder
        {"HARD.BIN", nullptr},    // the same, as the platform matches names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name gets a full header, one byte of data and a footer of that byte's value; the
        // data answer is not checked.
        Send(4, 250, 0, Header(c.name));
        Send(4, 250, 1, Data({'x'}));
        Send(4, 250, 2, Footer('x'));
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 3u);
        EXPECT_EQ(answers[0].second.success, c.created ? 1 : 0) << "header";
        EXPECT_EQ(answers[2].second.success, c.created ? 1 : 0) << "footer";
        if (c.created) {
            EXPECT_EQ(FileText(c.created), "x");
        } else {
            EXPECT_TRUE(log.Contains(std::string("\"") + c.name + "\"")) << "no line names the refused file";
        }
    }
    // Nothing escaped: no x.bin at the root, nothing through the link, and the hard-linked file
    // keeps its text.
    EXPECT_FALSE(fs::exists(root.Path() / "x.bin"));
    EXPECT_TRUE(fs::is_empty(root.Path() / "elsewhere"));
    std::ifstream outside(root.Path() / "outside.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(outside), {}), "kept");
}

// A refused name is logged with the reason it was refused: a name that is not UTF-8 names no file
// of the store, wherever it points.
TEST_F(HostMonitorTest, ARefusedNameIsLoggedWithItsReason)
{
    struct Case {
        std::string name;
        const char* reason;
    };
    // Each reason is checked inside a line of the form below; "sub\\\\x.bin" holds two backslashes
    // in a row, so the name has an empty part.
    const Case cases[] = {
        {"caf\xE9.bin", "not UTF-8"},
        {"\\OS_UPG_DIR\\caf\xE9.bin", "not UTF-8"},
        {"..\\x.bin", "outside the folder"},
        {"\\Windows\\x.bin", "outside the folder"},
        {"sub\\\\x.bin", "an empty or \".\" part"},
        {"NUL", "a device name"},
        {"a\x01.bin", "a control byte or \":\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Send(4, 250, 0, Header(c.name));
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].second.success, 0);
        EXPECT_TRUE(log.Contains("File name for \\OS_UPG_DIR\\ refused, " + std::string(c.reason) + ": \"" + c.name + "\""));
    }
    // No refused header left a file behind.
    EXPECT_TRUE(fs::is_empty(root.Path() / "OS_UPG_DIR"));
}

// Two ports writing one file would each be told it arrived while it holds both mixed: a header for
// a file another port is transferring is refused, however the name is spelt, and the first transfer
// goes on untouched. Once it ended, the name is free again.
TEST_F(HostMonitorTest, AFileAnotherPortIsTransferringIsRefused)
{
    // Port 4 keeps a.bin open with two bytes for the whole loop.
    Send(4, 250, 0, Header("a.bin"));
    Send(4, 250, 1, Data({1, 2}));
    Answers();
    for (const char* name : {"a.bin", "A.BIN", "\\os_upg_dir\\a.Bin"}) {
        SCOPED_TRACE(name);
        const size_t refusals = log.CountContaining("another port is transferring it");
        // Footer 27 is 9 * 3, the right sum, so its refusal comes from the refused header alone.
        Send(5, 250, 0, Header(name));
        Send(5, 250, 1, Data({9, 9, 9}));
        Send(5, 250, 2, Footer(27));
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 3u);
        EXPECT_EQ(answers[0].second.success, 0) << "header";
        EXPECT_EQ(answers[2].second.success, 0) << "footer";
        EXPECT_EQ(log.CountContaining("another port is transferring it"), refusals + 1);
        EXPECT_TRUE(log.Contains(std::string("\"") + name + "\""));
    }
    // Port 4 finishes with 1 + 2 + 3 = 6, its bytes untouched by port 5's data.
    Send(4, 250, 1, Data({3}));
    Send(4, 250, 2, Footer(6));
    EXPECT_TRUE(Answers().back().second == (Ack{250, 2, 1}));
    EXPECT_EQ(FileText("a.bin"), "\x01\x02\x03");

    // After port 4's footer the name is free; A.BIN rewrites the existing a.bin rather than
    // creating a second file.
    Send(5, 250, 0, Header("A.BIN"));
    Send(5, 250, 1, Data({4}));
    Send(5, 250, 2, Footer(4));
    const auto answers = Answers();
    EXPECT_TRUE(answers.front().second == (Ack{250, 0, 1}));
    EXPECT_TRUE(answers.back().second == (Ack{250, 2, 1}));
    EXPECT_EQ(FileText("a.bin"), "\x04") << "the file of that name, whatever its spelling";
    EXPECT_FALSE(fs::exists(root.Path() / "OS_UPG_DIR" / "A.BIN"));
}

// Links planted inside the transfer folder: a link as the last part of a name would write the file it
// names, and a linked folder gives a file that another port is transferring a second name. Both are
// refused; the files they reach keep their bytes.
TEST_F(HostMonitorTest, ALinkInsideTheFolderNeitherOverwritesNorMergesFiles)
{
    const fs::path folder = root.Path() / "OS_UPG_DIR";
    std::ofstream(folder / "kept.bin") << "kept";
    // alias.bin names kept.bin and linked names the folder real, both links inside the transfer
    // folder.
    fs::create_symlink("kept.bin", folder / "alias.bin");
    fs::create_directories(folder / "real");
    fs::create_directory_symlink("real", folder / "linked");

    Send(4, 250, 0, Header("alias.bin"));
    Send(4, 250, 1, Data({'x'}));
    Send(4, 250, 2, Footer('x'));
    auto answers = Answers();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].second.success, 0) << "header";
    EXPECT_EQ(answers[2].second.success, 0) << "footer";
    EXPECT_EQ(FileText("kept.bin"), "kept");

    Send(4, 250, 0, Header("real\\x.bin"));
    Send(4, 250, 1, Data({1, 2}));
    // real\x.bin and linked\x.bin reach one file, so port 5's header is refused while port 4's
    // transfer is under way.
    Send(5, 250, 0, Header("linked\\x.bin"));
    Send(5, 250, 1, Data({9, 9, 9}));
    Send(5, 250, 2, Footer(27));
    Send(4, 250, 1, Data({3}));
    Send(4, 250, 2, Footer(6));
    answers = Answers();
    // Answers in send order: port 4 header and data, port 5 header, data and footer, then port 4
    // data and footer.
    ASSERT_EQ(answers.size(), 7u);
    EXPECT_EQ(answers[2], (std::pair<uint32_t, Ack>{5, {250, 0, 0}})) << "the second name's header";
    EXPECT_EQ(answers[4], (std::pair<uint32_t, Ack>{5, {250, 2, 0}})) << "the second name's footer";
    EXPECT_EQ(answers[6], (std::pair<uint32_t, Ack>{4, {250, 2, 1}}));
    EXPECT_EQ(FileText("real/x.bin"), "\x01\x02\x03");
}

// The folder holds at most TRANSFER_MAX_BYTES: the data packet that would pass it ends its transfer
// (the part written goes), with one line; the other port's transfer and later ones that fit go on.
TEST_F(HostMonitorTest, ATransferPastTheFolderLimitIsEnded)
{
    Configure("TRANSFER_MAX_BYTES = 100\n");
    // The 20 bytes already in the folder count toward the limit of 100.
    std::ofstream(root.Path() / "OS_UPG_DIR" / "there.bin") << std::string(20, 'x');
    Send(4, 250, 0, Header("small.bin"));
    Send(4, 250, 1, Data(Bytes(30, 1)));
    Send(5, 250, 0, Header("large.bin"));
    Send(5, 250, 1, Data(Bytes(40, 1)));
    Send(5, 250, 1, Data(Bytes(11, 1))); // 20 + 30 + 40 + 11 = 101
    // large.bin's transfer ended on the 11 bytes and its part was removed, so this data finds no
    // header and the footer after it is refused.
    Send(5, 250, 1, Data(Bytes(1, 1)));
    Send(5, 250, 2, Footer(41));
    Send(4, 250, 1, Data(Bytes(10, 1)));
    // small.bin holds 30 + 10 = 40 bytes of 1, so its footer sum is 40.
    Send(4, 250, 2, Footer(40));
    const auto answers = Answers();
    // Nine answers: index 6 is port 5's footer and index 8 is port 4's.
    ASSERT_EQ(answers.size(), 9u);
    EXPECT_TRUE(answers[6].second == (Ack{250, 2, 0})) << "large.bin's transfer was ended";
    EXPECT_TRUE(answers[8].second == (Ack{250, 2, 1})) << "small.bin arrived";
    EXPECT_EQ(log.CountContaining("would hold more than 100 bytes"), 1u);
    EXPECT_TRUE(log.Contains("would hold more than 100 bytes: \"large.bin\""));
    EXPECT_TRUE(log.Contains("File Transfer data received without valid header!"));
    EXPECT_FALSE(fs::exists(root.Path() / "OS_UPG_DIR" / "large.bin"));
    EXPECT_EQ(FileText("small.bin"), std::string(40, 1));

    // 60 bytes are taken; a file of exactly the 40 left arrives, the next byte does not fit.
    Send(5, 250, 0, Header("rest.bin"));
    // 20 + 40 + 40 makes exactly 100, which is not more than the limit, so rest.bin arrives with
    // sum 80.
    Send(5, 250, 1, Data(Bytes(40, 2)));
    Send(5, 250, 2, Footer(80));
    EXPECT_TRUE(Answers().back().second == (Ack{250, 2, 1}));
    Send(4, 250, 0, Header("one.bin"));
    // One more byte would make 101, so one.bin's transfer logs the second line.
    Send(4, 250, 1, Data({1}));
    EXPECT_EQ(log.CountContaining("would hold more than 100 bytes"), 2u);
    // Rewriting a file counts its new bytes, not the old ones as well.
    Send(5, 250, 0, Header("rest.bin"));
    // The new 40 bytes replace rest.bin's old 40; counting both would give 140 and refuse it.
    Send(5, 250, 1, Data(Bytes(40, 3)));
    Send(5, 250, 2, Footer(120));
    EXPECT_TRUE(Answers().back().second == (Ack{250, 2, 1}));
}

TEST_F(HostMonitorTest, OnlyTheTransferFolderIsCleaned)
{
    // keep.txt sits outside the folder yet is reachable from inside through the out link.
    const fs::path keep = root.Path() / "Windows" / "sub" / "keep.txt";
    fs::create_directories(keep.parent_path());
    std::ofstream(keep) << "stays";
    fs::create_directory_symlink("../Windows", root.Path() / "OS_UPG_DIR" / "out");
    std::ofstream(root.Path() / "outside.txt") << "kept";
    fs::create_hard_link(root.Path() / "outside.txt", root.Path() / "OS_UPG_DIR" / "hard.bin");
    struct Case {
        const char* path;
        bool cleaned;
    };
    const Case cases[] = {
        {"\\", false},
        {"\\Windows", false},
        {"..", false},
        {"\\OS_UPG_DIR\\..\\Windows", false},
        {"C:\\", false},
        {"\\OS_UPG_DIR\\out", false},
        {"\\OS_UPG_DIR\\out\\sub", false}, // through a link that leads out
        {"\\OS_UPG_DIR\\sub", true},
        {"\\OS_UPG_DIR\\sub\\", true},
        {"\\OS_UPG_DIR", true},
        {"\\os_upg_dir\\", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // sub/old.bin is made again before each case, so whether it is left shows whether that
        // case cleaned.
        fs::create_directories(root.Path() / "OS_UPG_DIR" / "sub");
        std::ofstream(root.Path() / "OS_UPG_DIR" / "sub" / "old.bin") << "old";
        Send(5, 251, 5, Command(5, c.path));
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].second.success, c.cleaned ? 1 : 0);
        EXPECT_EQ(fs::exists(root.Path() / "OS_UPG_DIR" / "sub" / "old.bin"), !c.cleaned);
        // The folder itself stays even when the clean is given the folder's own path.
        EXPECT_TRUE(fs::is_directory(root.Path() / "OS_UPG_DIR"));
        if (!c.cleaned) {
            EXPECT_TRUE(log.Contains(std::string("\"") + c.path + "\"")) << "no line names the refused folder";
        }
        EXPECT_TRUE(fs::exists(keep));
    }
}

TEST_F(HostMonitorTest, LeavingMonitorModeAnswersBeforeThePortChangesBack)
{
    // Port 4 starts with remembered settings, so the leave answers 1 and restores them.
    comm.remembered[4] = true;
    Send(4, 251, 6, Command(6));
    ASSERT_EQ(comm.sent.size(), 1u);
    const auto answeredAt = comm.sent[0].at;
    EXPECT_TRUE(Answers()[0].second == (Ack{251, 6, 1}));
    ASSERT_EQ(comm.restored.size(), 1u);
    EXPECT_EQ(comm.restored[0].first, 4u);
    // The restore comes at least kLeavePauseMs after the answer was sent, so the answer goes out
    // before the port's settings change.
    EXPECT_GE(comm.restored[0].second - answeredAt, std::chrono::milliseconds(CHostMonitorManager::kLeavePauseMs));

    // Settings once restored are gone: a second leave changes nothing.
    Send(4, 251, 6, Command(6));
    EXPECT_TRUE(Answers()[0].second == (Ack{251, 6, 0}));
    EXPECT_EQ(comm.restored.size(), 1u);
}

TEST_F(HostMonitorTest, APortBeyondThePortTableIsIgnored)
{
    // Both ports are at or past the table's 8 entries; two packets on each give four ignore lines,
    // no answers and no file.
    for (uint32_t port : {8u, 65535u}) {
        Send(port, 250, 0, Header("a.bin"));
        Send(port, 251, 4, Command(4, "\\OS_UPG_DIR\\"));
    }
    EXPECT_TRUE(comm.sent.empty());
    EXPECT_EQ(log.CountContaining("beyond the 8 ports ignored"), 4u);
    EXPECT_FALSE(fs::exists(root.Path() / "OS_UPG_DIR" / "a.bin"));
}

TEST_F(HostMonitorTest, WithEveryAnswerHeldThePacketsAreStillHandled)
{
    // No answer is ever released, so the answer pool runs out.
    comm.holdAnswers = true;
    Send(4, 250, 0, Header("a.bin"));
    for (int i = 0; i < 40; ++i)
        Send(4, 250, 1, Data({1}));
    Send(4, 250, 2, Footer(40));
    // Header, 40 data and footer make 42 packets: 32 answers went out and the other 10 logged the
    // error, written as 41 - 32 + 1.
    EXPECT_EQ(comm.sent.size(), 32u);
    EXPECT_EQ(log.Count("Error retrieving free MONITOR OLIXPacketOut!"), 41u - 32u + 1u);
    // The packets were handled although unanswered: all 40 bytes were written and the footer sum
    // of 40 matched.
    EXPECT_EQ(FileText("a.bin"), std::string(40, '\x01'));
    EXPECT_EQ(log.Count("FILE_TRANSFER_FOOTER: Checksum does not match (40 != 40)"), 0u);
}

} // namespace
