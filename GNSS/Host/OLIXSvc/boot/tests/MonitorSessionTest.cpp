// The monitor session against the virtual module's boot monitor, started by a real script download.
#include "BootFixture.h"
#include "BootImages.h"
#include "Devices/VirtualFlash.h"
#include "Host/OLIXSvc/boot/MonitorSession.h"

#include <cstdio>
#include <utility>

namespace {

using boottest::Image;
using devices::VirtualBootMonitor;

constexpr uint32_t kDdr = VirtualBootMonitor::kDdrBase;
constexpr uint32_t kSram = VirtualBootMonitor::kSramBase;
// A flash may wait up to 240 s for the monitor; AStopRequestEndsTheWaitForALongFlash needs a stop
// to end that wait far sooner.
constexpr uint32_t kFlashTimeoutMs = 240000;

class MonitorSessionTest : public boottest::BootFixture {
protected:
    // Closes the session's link at teardown, whatever state a test left it in, before the base
    // fixture's destructor runs.
    ~MonitorSessionTest() override { session.CloseLink(); }

    // Starts the monitor with `faults` and connects a session to it.
    uint32_t Connect(VirtualBootMonitor::Faults faults = {})
    {
        // Restarts the module from power-off with the given faults, so each call is a fresh
        // power-on. It returns the session's memory report result: 0 on success, 1 when replies
        // are corrupted, 99 if the monitor never started.
        module->PowerOff();
        module->SetMonitorFaults(faults);
        session.CloseLink();
        if (!StartMonitor())
            return 99;
        EXPECT_TRUE(session.Open(&port, LogSink(), [this](uint32_t stage, uint32_t percent) { OnProgress(stage, percent); },
                                 BootStop(&stop)));
        return session.GetMemoryReport();
    }

    // Records each (stage, percent) under the lock and sets stop once the count reaches
    // stopAtProgress; a value of 0 never stops.
    void OnProgress(uint32_t stage, uint32_t percent)
    {
        std::lock_guard<std::mutex> guard(progressLock);
        progress.emplace_back(stage, percent);
        if (stopAtProgress && progress.size() == stopAtProgress)
            stop = true;
    }

    CMonitorSession session;
    std::atomic<bool> stop{false};
    std::mutex progressLock;
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    size_t stopAtProgress = 0;
};

TEST_F(MonitorSessionTest, AFlashedApplicationIsInTheModulesFlashAtTheNextPowerOn)
{
    ASSERT_EQ(Connect(), 0u);
    EXPECT_TRUE(Logged("PM:SRAM: 0x80000000 0x20000"));
    EXPECT_TRUE(Logged("PM:DDR:  0xC0000000 0x4000000"));
    // 40000 bytes go out as 16384 + 16384 + 7232, each staged from 0xC0000000 although the header
    // loads at 0xC0100000. Progress 40 and 81 are 16384 and 32768 out of 40000, truncated.
    const auto image = Image(40000, kDdr + 0x100000);
    EXPECT_EQ(session.FlashImage(nullptr, image.data(), 40000, true, 0x1000000, kFlashTimeoutMs), 0u);

    // Staged at the start of DDR (not at its load address), at the raised speed, in three frames.
    for (const char* line : {"PM:Flashing image of size 40000 to 0x01000000", "PM:Changing monitor baudrate to 923076",
                             "PM:SpeedUpMonitor Result 0", "PM:Status: App 0x4E 0 v0.0.0", "PM:Image Size: 0x00009C40",
                             "PM:SendData: 0xC0000000 16384 OK (0)", "PM:SendData: 0xC0004000 16384 OK (0)",
                             "PM:SendData: 0xC0008000 7232 OK (0)", "PM:Successfully loaded image", "MM:flash programmed",
                             "PM:Successfully flashed image"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(module->Line().PortSettings().BaudRate, CMonitorSession::kMonitorBaud);
    EXPECT_EQ(module->MonitorDataFrames(), 3u);
    // The requests in order are acknowledgement, memory info, speed change, a second
    // acknowledgement, then 0x9F.
    EXPECT_EQ(module->MonitorRequests(), (std::vector<uint8_t>{0x90, 0x9D, 0x99, 0x90, 0x9F}));
    {
        std::lock_guard<std::mutex> guard(progressLock);
        EXPECT_EQ(progress, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {0, 0}, {0, 40}, {0, 81}, {1, 100}, {2, 100}, {3, 0}}));
    }

    // A second Connect powers the module off and on again, so the checks below see what survived
    // the power cycle.
    ASSERT_EQ(Connect(), 0u);
    const FirmwareImageHeader header = boottest::HeaderOf(image);
    // ValidateBootReport compares the header with this connection's boot report; the logged pairs
    // agree, with version 1.2.3 and date 2026/12/14 on both sides.
    EXPECT_EQ(session.ValidateBootReport(header, session.Link()->BootReport().data(), true), 0u);
    EXPECT_TRUE(Logged("PM:CompareApp: (7, 7), (v1.2.3, v1.2.3), (2026, 2026), (12, 12), (14, 14), (12648430, 12648430)"));
    devices::VirtualFlash flash;
    // A VirtualFlash made here reads back the programmed application and its flash address.
    EXPECT_EQ(flash.Application().image, image);
    EXPECT_EQ(flash.Application().flashAddress, 0x1000000u);
}

TEST_F(MonitorSessionTest, ABootLoaderGoesOutInWholeFramesAndItsRemainder)
{
    ASSERT_EQ(Connect(), 0u);
    // 16385 bytes make one full 16384-byte frame and a 1-byte remainder; progress 99 is 16384 out
    // of 16385, truncated.
    const auto loader = Image(16385, kSram);
    EXPECT_EQ(session.LoadImage(nullptr, loader.data(), 16385, kSram, false), 0u);
    EXPECT_TRUE(Logged("PM:SendData: 0x80000000 16384 OK (0)"));
    EXPECT_TRUE(Logged("PM:SendData: 0x80004000 1 OK (0)"));
    EXPECT_TRUE(Logged("PM:Status: BtLdr 0x4E 0 v0.0.0"));
    std::lock_guard<std::mutex> guard(progressLock);
    EXPECT_EQ(progress, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {0, 0}, {0, 99}}));
}

TEST_F(MonitorSessionTest, AnImageWhoseHeaderIsWrongIsRefusedBeforeAnyDataFrame)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        uint32_t size;
        const char* line;
    };
    // Each case spoils one part of a 1000-byte image that loads at the start of DDR, and expects
    // result 2 with its own log line.
    const auto good = Image(1000, kDdr);
    const Case cases[] = {
        {"wrong marker", boottest::ImageWith(good, [](FirmwareImageHeader& h) { h.marker = 0xA9B8C7D7; }), 1000,
         "PM:load: Bad Image"},
        {"empty", good, 0, "PM:load: Bad Image"},
        {"longer than the file", good, 900, "PM:New Image size is larger than the loaded image! 0x000003E8 != 0x00000384"},
        {"start outside RAM", boottest::ImageWith(good, [](FirmwareImageHeader& h) { h.startAddress = 0x10; }), 1000,
         "PM:Invalid Start Address 0x00000010!"},
        {"load outside RAM", boottest::ImageWith(good, [](FirmwareImageHeader& h) { h.loadAddress = 0x90000000; }), 1000,
         "PM:Invalid Load Address 0x90000000!"},
        {"end past DDR", boottest::ImageWith(good, [](FirmwareImageHeader& h) { h.endAddress = kDdr + 0x4000004; }), 1000,
         "PM:Invalid End Address 0xC4000004!"},
        // end - load + 4 would be 0: nothing to send, yet a "loaded" image
        {"end before load", boottest::ImageWith(good, [](FirmwareImageHeader& h) { h.loadAddress = kDdr + 1000; }), 1000,
         "PM:Invalid End Address 0xC00003E4!"},
    };
    ASSERT_EQ(Connect(), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(session.LoadImage(nullptr, c.image.data(), c.size, kDdr, true), 2u);
        EXPECT_TRUE(Logged(c.line));
    }
    // Every refusal happens before any data frame, so the monitor counted none across all cases.
    EXPECT_EQ(module->MonitorDataFrames(), 0u);
    EXPECT_FALSE(Logged("PM:Successfully loaded image"));
}

TEST_F(MonitorSessionTest, EachMonitorFaultEndsTheFlashWithItsCode)
{
    struct Case {
        const char* name;
        VirtualBootMonitor::Faults faults;
        uint32_t result;
        const char* line;
        uint32_t dataFrames;
    };
    // The frame count includes the failing frame: with loss after one frame, the second, at
    // 0xC0004000, is attempted and fails with 1.
    const Case cases[] = {
        {"flash fails", {.flashFails = true}, 2, "PM:Failed RequestFlashApp! (2)", 3},
        {"no flash", {.noFlash = true}, 2, "PM:Flash not available", 0},
        {"link lost mid-image", {.dataFramesBeforeLoss = 1}, 1, "PM:SendData: 0xC0004000 16384 Failed (1)", 2},
    };
    const auto image = Image(40000, kDdr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Connect(c.faults), 0u);
        EXPECT_EQ(session.FlashImage(nullptr, image.data(), 40000, true, 0x1000000, kFlashTimeoutMs), c.result);
        EXPECT_TRUE(Logged(c.line));
        EXPECT_EQ(module->MonitorDataFrames(), c.dataFrames);
    }
    devices::VirtualFlash flash;
    // No case leaves a valid application in flash.
    EXPECT_FALSE(flash.Application().valid);
}

TEST_F(MonitorSessionTest, CorruptedRepliesTimeTheConnectionOut)
{
    EXPECT_EQ(Connect({.corruptReply = true}), 1u);
}

TEST_F(MonitorSessionTest, AStopRequestIsHonouredAtTheNextBlock)
{
    ASSERT_EQ(Connect(), 0u);
    const auto image = Image(5 * 16384, kDdr);
    // The third callback sets stop; two blocks reach the monitor, and the third, at 0xC0008000, is
    // refused with result 1.
    stopAtProgress = 3; // (0, 0) before the speed change, then one per block sent
    EXPECT_EQ(session.FlashImage(nullptr, image.data(), 5 * 16384, true, 0x1000000, kFlashTimeoutMs), 1u);
    EXPECT_EQ(module->MonitorDataFrames(), 2u);
    EXPECT_TRUE(Logged("PM:SendData: 0xC0008000 16384 Failed (1)"));
}

TEST_F(MonitorSessionTest, AStopRequestEndsTheWaitForALongFlash)
{
    // flashBlockMs holds the monitor in its flash step for 60 s.
    ASSERT_EQ(Connect({.flashBlockMs = 60000}), 0u);
    const auto image = Image(16384, kDdr);
    const auto start = std::chrono::steady_clock::now();
    // Stopped once the flash request is on its way, while the monitor is still programming.
    std::thread stopper([this] {
        (void)olixtest::WaitFor([this] { return module->MonitorRequests().size() == 5; });
        stop = true;
    });
    EXPECT_EQ(session.FlashImage(nullptr, image.data(), 16384, true, 0x1000000, kFlashTimeoutMs), 1u);
    stopper.join();
    // Finishing under 30 s shows that the wait ended on the stop, not on the monitor's 60 s block
    // or the 240 s timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(MonitorSessionTest, ABootedImageRunsAndTheLinkLetsGo)
{
    ASSERT_EQ(Connect(), 0u);
    const auto image = Image(20000, kDdr + 0x200000);
    // The image goes through a temporary file, rewound so that BootImage reads it from its first
    // byte.
    std::FILE* file = std::tmpfile();
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), file), image.size());
    std::rewind(file);
    EXPECT_EQ(session.BootImage(file, nullptr, 20000, 0x1000000), 0u);
    std::fclose(file);
    EXPECT_TRUE(Logged("PM:Booting image at 0xC0200000/0x01000000"));
    EXPECT_TRUE(Logged("PM:Successfully booted image"));
    EXPECT_FALSE(session.Link()->IsConnected());
    // The module leaves the monitor and reaches its running state on its own, so the check polls.
    EXPECT_TRUE(olixtest::WaitFor([&] { return module->CurrentState() == devices::VirtualModuleBoot::State::eRunning; }));
}

// Each region, as the memory report gives it, reaches from its base to its end address inclusive.
TEST_F(MonitorSessionTest, AnAddressIsInRamFromARegionsBaseToItsEnd)
{
    constexpr uint32_t kSramEnd = kSram + VirtualBootMonitor::kSramSize;
    constexpr uint32_t kDdrEnd = kDdr + VirtualBootMonitor::kDdrSize;
    // Before any memory report, every address is refused with 2.
    EXPECT_EQ(session.IsInRam(kSram), 2u) << "no memory report yet";
    ASSERT_EQ(Connect(), 0u);
    const std::pair<uint32_t, uint32_t> cases[] = {
        {kSram - 1, 2}, {kSram, 0}, {kSramEnd, 0}, {kSramEnd + 1, 2},
        {kDdr - 1, 2},  {kDdr, 0},  {kDdrEnd, 0},  {kDdrEnd + 1, 2},
    };
    for (const auto& [address, result] : cases)
        EXPECT_EQ(session.IsInRam(address), result) << std::hex << address;
}

// Running the application and entering JTAG mode both hand the module over: the link lets go.
TEST_F(MonitorSessionTest, RequestsThatHandTheModuleOverEndTheLink)
{
    // Each request gets a fresh connection, since each one ends the link.
    const std::pair<MonitorRequest, uint32_t> requests[] = {{eRequestRunApp, 0}, {eRequestJTagMode, 0}};
    for (const auto& [request, parameter] : requests) {
        ASSERT_EQ(Connect(), 0u) << request;
        EXPECT_EQ(session.Link()->Command(request, 2000, parameter), 0u) << request;
        EXPECT_FALSE(session.Link()->IsConnected()) << request;
    }
    ASSERT_EQ(Connect(), 0u);
    EXPECT_EQ(session.Link()->Command(eRequestSyncAck, 2000), 0u);
    EXPECT_TRUE(session.Link()->IsConnected()) << "an acknowledgement keeps the link";
}

TEST_F(MonitorSessionTest, BoardTablesAreFetchedByNumber)
{
    // Board table 2 is set to three bytes before the module powers on.
    module->SetBoardTable(2, {9, 8, 7});
    ASSERT_EQ(Connect(), 0u);
    MonitorFrame reply;
    uint32_t length = 99;
    EXPECT_EQ(session.QueryBoardTable(2, &reply, &length), 0u);
    EXPECT_EQ(length, 3u);
    // The reply payload is the table number, then the length 3 as two bytes low byte first, then
    // the table's bytes.
    EXPECT_EQ(reply.payload, (std::vector<uint8_t>{2, 3, 0, 9, 8, 7}));
    session.CloseLink();
    // With the link closed, the query fails with 3 and reports length 0.
    EXPECT_EQ(session.QueryBoardTable(2, &reply, &length), 3u);
    EXPECT_EQ(length, 0u);
}

// One boot report check: which half of the report is used, the status letter put there, a change
// to the header and the expected result.
struct ReportCase {
    const char* name;
    bool application;
    char state;
    void (*change)(FirmwareImageHeader&);
    uint32_t result;
};

TEST(MonitorSessionReport, TheBootReportMatchesAHeaderOnlyWhenEveryComparedFieldIsEqual)
{
    const FirmwareImageHeader header = boottest::HeaderOf(Image(1024, kDdr));
    // The report of a module holding exactly this image as application and boot loader.
    std::vector<uint8_t> report{'A', 7, 0, 3, 0, 2, 1, 0xEA, 0x07, 12, 0, 14, 0, 0xEE, 0xFF, 0xC0, 0, 'A', 7, 0, 3, 0, 2, 1};
    const ReportCase cases[] = {
        {"application equal", true, 'A', [](FirmwareImageHeader&) {}, 0},
        {"application not valid", true, 'N', [](FirmwareImageHeader&) {}, 2},
        {"identifier", true, 'A', [](FirmwareImageHeader& h) { h.identifier = 8; }, 2},
        {"version", true, 'A', [](FirmwareImageHeader& h) { h.version = 0x01020004; }, 2},
        {"date 3", true, 'A', [](FirmwareImageHeader& h) { h.date3 = 15; }, 2},
        {"value", true, 'A', [](FirmwareImageHeader& h) { h.value = 1; }, 2},
        {"marker", true, 'A', [](FirmwareImageHeader& h) { h.marker = 0; }, 2},
        {"boot loader equal", false, 'A', [](FirmwareImageHeader&) {}, 0},
        {"boot loader version", false, 'A', [](FirmwareImageHeader& h) { h.version = 0x02020003; }, 2},
        {"boot loader cannot start from flash", false, 'H', [](FirmwareImageHeader&) {}, 5},
    };
    for (const ReportCase& c : cases) {
        CMonitorSession session;
        FirmwareImageHeader changed = header;
        c.change(changed);
        std::vector<uint8_t> r = report;
        // Puts the case's status letter at index 0 for the application, or at 17 for the boot
        // loader.
        r[c.application ? 0 : 17] = static_cast<uint8_t>(c.state);
        EXPECT_EQ(session.ValidateBootReport(changed, r.data(), c.application), c.result) << c.name;
    }
}

} // namespace
