// The service killed (SIGKILL) again and again at random points of its start-up, while it rewrites
// its receiver-state files: every file is afterwards the old one or the new one, whole, none is
// lost, the client's saved configuration and port options are never replaced by the defaults, and
// a serial line of the device table, whose link each kill leaves behind, opens again at the next
// start and keeps its PC's descriptor across a receiver restart.
#include "ServiceProcess.h"
#include "ZEMPClient.h"

#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <fstream>
#include <map>
#include <random>

namespace {

using namespace e2etest;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int kKills = 8; // in each place
constexpr char kConfig[] = "COMM_ZEMP_EXTENDED = 0\n";
constexpr float kClientSignalMask = 32.0f; // the default is another
constexpr char kOptionsFile[] = "CommsPortOpt";

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of the folder by name; the temporaries and previous copies of replaces left aside.
std::map<std::string, fs::path> FilesIn(const fs::path& folder)
{
    std::map<std::string, fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".tmp" && entry.path().extension() != ".old")
            files[entry.path().filename().string()] = entry.path();
    }
    return files;
}

// The one module frame the file holds from its first byte to its last; nothing when it holds
// anything else (a cut frame, a second one, garbage).
std::optional<OLIXRawPacket> WholeFrame(const Bytes& bytes)
{
    OLIXPacketParser parser;
    uint32_t consumed = 0;
    const OLIXRawPacket* raw =
        bytes.empty() ? nullptr : parser.ParseData(bytes.data(), static_cast<uint32_t>(bytes.size()), &consumed);
    if (!raw || consumed != bytes.size())
        return std::nullopt;
    return *raw;
}

// The signal mask of a full configuration frame, decoded by the service's own codec; 0 for another frame.
// The receiver-state files: those of the folder that hold a module frame (the client ports' option
// files live beside them).
std::map<std::string, fs::path> StateFiles(const fs::path& folder)
{
    auto files = FilesIn(folder);
    std::erase_if(files, [](const auto& file) { return !WholeFrame(ReadBytes(file.second)); });
    return files;
}

float SignalMaskOf(const OLIXRawPacket& frame)
{
    auto config = std::make_unique<CConfigPacket>();
    return frame.id == 19 && frame.subId == 1 && config->Parse(frame) ? config->GetRecord().signalMask : 0.0f;
}

std::string Describe(const Bytes& bytes)
{
    const auto frame = WholeFrame(bytes);
    if (!frame)
        return std::to_string(bytes.size()) + " bytes, not one whole frame";
    return "frame " + std::to_string(frame->id) + "/" + std::to_string(frame->subId) + ", signal mask " +
           std::to_string(SignalMaskOf(*frame));
}

// Every state file is whole, none has gone, and the configuration is still the client's. In the
// persistent store, whose renames never replace, a replace cut between moving the file aside and
// putting the new one in its place leaves the old one aside ("<name>.old") for the next open to take up.
void ExpectWholeState(const fs::path& folder, const std::map<std::string, fs::path>& saved, bool store)
{
    const auto files = FilesIn(folder);
    for (const auto& [name, path] : saved) {
        if (!files.count(name)) {
            EXPECT_TRUE(store && fs::exists(folder / (name + ".old"))) << name << " is gone";
            continue;
        }
        const auto frame = WholeFrame(ReadBytes(path));
        EXPECT_TRUE(frame) << name << " is not one whole frame";
        if (frame && name == "Cfg") {
            EXPECT_EQ(frame->id, 19u);
            EXPECT_EQ(SignalMaskOf(*frame), kClientSignalMask) << "the client's configuration was replaced";
        }
    }
}

// "CommsPortOpt" holds what it held before the kills (a replace cut in the persistent store leaves
// the old file aside, as above).
void ExpectWholeOptions(const fs::path& folder, const Bytes& saved, bool store)
{
    if (!fs::exists(folder / kOptionsFile)) {
        EXPECT_TRUE(store && fs::exists(folder / (std::string(kOptionsFile) + ".old"))) << kOptionsFile << " is gone";
        return;
    }
    EXPECT_EQ(ReadBytes(folder / kOptionsFile), saved) << kOptionsFile << " is not the client's whole file";
}

// The client's configuration as the port answers it.
bool AnswersTheClientsConfiguration(ZEMPClient& zemp)
{
    return zemp.Ask(ClassicZEMPRequest(0x2C, {}), 0x4C, [](const zempcheck::DecodedReport& report) {
        zempcheck::FieldReader fields(report.payload);
        fields.U8();  // dynamics
        fields.F32(); // elevation mask
        return fields.F32() == kClientSignalMask;
    }).has_value();
}

// The files' times of their last write.
std::vector<fs::file_time_type> WriteTimes(const fs::path& folder)
{
    std::vector<fs::file_time_type> times;
    for (const auto& [name, path] : FilesIn(folder)) {
        std::error_code ec;
        const auto time = fs::last_write_time(path, ec);
        if (!ec)
            times.push_back(time);
    }
    return times;
}

// How many files were written after the newest write of `before` (the file system's clock is
// coarser than the host's, so the files themselves mark the start).
size_t RewrittenSince(const fs::path& folder, const std::vector<fs::file_time_type>& before)
{
    const auto newest = before.empty() ? fs::file_time_type::min() : *std::max_element(before.begin(), before.end());
    const auto now = WriteTimes(folder);
    return std::count_if(now.begin(), now.end(), [&](auto time) { return time > newest; });
}

// Run on the ordinary file system, and on a board that keeps the state files in its persistent store.
class StateFilesKill : public testing::TestWithParam<bool> {};

TEST_P(StateFilesKill, EveryFileStaysOldOrNewAndTheClientsConfigurationStays)
{
    olixtest::TempDataRoot root;
    const bool store = GetParam();
    if (store)
        std::ofstream(root.Path() / "platform.txt") << "persistent-store 1\n";
    const fs::path folder = (store ? root.Path() / "persistent-store" : root.Path()) / "Windows" / "OLIXData" / "RxState";
    // PORT6 a ZEMP client port on a line of the device table, as the README sets one up.
    fs::create_directories(root.Path() / "Windows" / "OLIXData");
    std::ofstream(root.Path() / "Windows" / "OLIXData" / "PortConfig.txt")
        << "CONFIG_VERSION = \"1.04\"\nPORT6 = COM 6 Serial ZEMP ZEMP e38400 8 N 1 NoFlowCtrl\n";
    std::ofstream(root.Path() / "devices.txt") << "COM6: line pc/COM6\n";
    const fs::path line = root.Path() / "pc" / "COM6";
    {
        // The client sets its configuration: signal mask 32 (dynamics 4, elevation mask 0.25 rad,
        // PDOP mask 9, PDOP switch 6; big-endian floats), which the module echoes and the service saves.
        ServiceProcess service(root.Path(), kConfig, kMovingSky);
        ASSERT_TRUE(service.StartReceiver());
        ASSERT_TRUE(service.WaitForFix()) << service.Log();
        ZEMPClient zemp(service.ClientPort("COM3"));
        const zempcheck::Bytes set{4, 0x3E, 0x80, 0, 0, 0x42, 0x00, 0, 0, 0x41, 0x10, 0, 0, 0x40, 0xC0, 0, 0};
        ASSERT_TRUE(zemp.Ask(ClassicZEMPRequest(0x2C, set), 0x4C, [](const auto&) { return true; }));
        ASSERT_TRUE(olixtest::WaitFor([&] {
            const auto cfg = WholeFrame(ReadBytes(folder / "Cfg"));
            return cfg && SignalMaskOf(*cfg) == kClientSignalMask;
        })) << Describe(ReadBytes(folder / "Cfg"));
        // The PC on the line moves its own port to 115200 (baud index 11; 8N1, ZEMP both ways), which
        // the service keeps in "CommsPortOpt": the record of port 5 then holds baud index 11.
        ZEMPClient pc(line);
        ASSERT_TRUE(pc.IsOpen());
        ASSERT_TRUE(pc.Send(ClassicZEMPRequest(0xBC, {255, 11, 11, 3, 0, 0, 0, 2, 2, 0})));
        const Bytes port5At115200{5, 0, 0, 0, 11, 0, 0, 0};
        ASSERT_TRUE(olixtest::WaitFor([&] {
            const Bytes options = ReadBytes(folder / kOptionsFile);
            return std::search(options.begin(), options.end(), port5At115200.begin(), port5At115200.end()) != options.end();
        })) << service.Log();
        ASSERT_TRUE(service.Quit());
    }
    const auto saved = StateFiles(folder);
    ASSERT_GT(saved.size(), 20u);
    ExpectWholeState(folder, saved, store);
    const Bytes options = ReadBytes(folder / kOptionsFile);
    ASSERT_FALSE(options.empty());

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "kill points from seed " << seed);
    std::mt19937 random(seed);
    int linksLeft = 0; // kills that left the line's link behind
    for (int kill = 0; kill < kKills && !HasFailure(); ++kill) {
        // The kill comes once this many files have been rewritten: anywhere from before the first
        // rewrite to the end of the burst.
        const size_t rewrites = std::uniform_int_distribution<size_t>(0, saved.size())(random);
        SCOPED_TRACE(testing::Message() << "kill " << kill << " after " << rewrites << " rewrites");
        const auto started = WriteTimes(folder);
        ServiceProcess service(root.Path(), kConfig, kMovingSky);
        ASSERT_TRUE(service.StartReceiver()) << service.Log();
        // The start-up may save fewer files than there are (a packet the module did not send): a kill
        // when it is done is as good as any.
        (void)olixtest::WaitFor([&] { return RewrittenSince(folder, started) >= rewrites; }, std::chrono::seconds(30));
        service.Kill();
        ExpectWholeState(folder, saved, store);
        ExpectWholeOptions(folder, options, store);
        EXPECT_EQ(service.CountInLog("Unable to open remaining ports"), 0u) << "a link left by a kill before";
        linksLeft += fs::is_symlink(line) ? 1 : 0;
    }
    EXPECT_GT(linksLeft, 0) << "no kill came while the line was open";

    // The client's configuration is the one in force after all, on the board channel and on the line.
    ServiceProcess service(root.Path(), kConfig, kMovingSky);
    ASSERT_TRUE(service.StartReceiver());
    ASSERT_TRUE(service.WaitForFix()) << service.Log();
    {
        ZEMPClient zemp(service.ClientPort("COM3"));
        EXPECT_TRUE(AnswersTheClientsConfiguration(zemp)) << service.Log();
    }
    ZEMPClient pc(line);
    ASSERT_TRUE(pc.IsOpen());
    EXPECT_TRUE(AnswersTheClientsConfiguration(pc)) << service.Log();
    EXPECT_EQ(service.CountInLog("Unable to open remaining ports"), 0u);
    EXPECT_TRUE(pc.Ask(ClassicZEMPRequest(0xBC, {255}), 0xBC, [](const zempcheck::DecodedReport& report) {
        return report.payload.size() >= 2 && report.payload[0] == 5 && report.payload[1] == 11;
    })) << "the port's settings are the PC's, not the port configuration's";
    // A restart of the receiver closes and opens its ports; the PC's descriptor on the line stays.
    const size_t runs = service.CountInLog("->eHostRun(Host)");
    ASSERT_TRUE(pc.Send(ClassicZEMPRequest(0x25, {})));
    ASSERT_TRUE(service.WaitForLog("ZEMP command 0x25 Soft Reset")) << service.Log();
    ASSERT_TRUE(service.WaitForLog("->eHostRun(Host)", runs + 1)) << service.Log();
    EXPECT_TRUE(AnswersTheClientsConfiguration(pc)) << service.Log();
    EXPECT_TRUE(service.Quit());
    ExpectWholeState(folder, saved, store);
    ExpectWholeOptions(folder, options, store);
}

INSTANTIATE_TEST_SUITE_P(Places, StateFilesKill, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "PersistentStore" : "FileSystem"; });

} // namespace
