// The module's own reports: debug strings and error dumps in the log (golden text), a fatal error
// that restarts the receiver, and the performance histogram and timers in "BMHist.txt".
#include "ChainFixture.h"

#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "support/WaitFor.h"

#include <cstring>
#include <string>

namespace controltest {
namespace {

// Adds the readers these tests need to the chain fixture: a slice of the captured log, the
// BMHist.txt text, and performance reports taken from the pool with their record cleared.
class ModuleDiagnostics : public ChainFixture {
protected:
    // The lines at `level` and above, from the first one containing `first` on.
    std::vector<LogCapture::Line> LinesFrom(const std::string& first, uint32_t level)
    {
        std::vector<LogCapture::Line> lines;
        // Once the first match is in, later lines need only the level, so an error's follow-up
        // lines (dump header and rows) are kept even though they lack the text; an empty result
        // means the text was never logged at that level.
        for (const LogCapture::Line& line : log.Lines())
            if (line.level >= level && (!lines.empty() || line.text.find(first) != std::string::npos))
                lines.push_back(line);
        return lines;
    }

    static std::string BMHistPath()
    {
        // Built on each call from the configuration's log folder, so it follows that setting
        // rather than a fixed path.
        return std::string(CConfigManager::GetInstance()->m_LogFileDir.Value()) + "\\BMHist.txt";
    }

    static std::string ReadBMHist()
    {
        CFileObject* file = OpenPooledFile(BMHistPath().c_str(), "rb", 0);
        // "(none)" marks a file that could not be opened, kept apart from a file that exists but
        // is empty.
        if (!file)
            return "(none)";
        std::string text;
        char buffer[512];
        // Reads 512 bytes at a time until Read gives zero or less: an 1100-byte file takes reads
        // of 512, 512 and 76.
        for (int32_t n; (n = file->Read(buffer, sizeof buffer, 0)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        (void)file->Close();
        return text;
    }

    CPerformancePacket* Performance(uint32_t subId)
    {
        auto* report = Take<CPerformancePacket>(29, 0);
        // Cleared so nothing from the pooled packet's earlier use reaches the file; the subId
        // picks the report, 0 histogram and 1 timers, while the last test shows 2 writes nothing.
        report->GetRecord() = PerformanceRecord{};
        report->SetSubId(subId);
        return report;
    }
};

TEST_F(ModuleDiagnostics, DebugStringsAreLoggedForTheDiagnosticLogEvenWithoutTrace)
{
    StartChain();
    Manager().ToggleTrace();
    auto* line = Take<CDebugStringPacket>(34, 1);
    line->GetRecord() = DebugStringRecord{};
    // 9 is the length of "acq: 9 sv" without its terminator.
    std::strcpy(line->GetRecord().text, "acq: 9 sv");
    line->GetRecord().textLength = 9;
    const std::string expected = "OLX_DBG: " + DescriptionOf(*line);
    Inject(*line);
    // The manager's thread writes the line, so wait for it before slicing the log from it.
    ASSERT_TRUE(log.WaitFor(expected));
    const auto lines = LinesFrom(expected, eReportDiag);
    EXPECT_EQ(lines[0].level, eReportDiag);
    EXPECT_EQ(LogCapture::Message(lines[0].text), expected);
}

TEST_F(ModuleDiagnostics, ErrorDataIsDumpedTenBytesALineWithoutPrefix)
{
    StartChain();
    auto* error = Take<CErrorPacket>(27, 0);
    ErrorRecord& record = error->GetRecord() = ErrorRecord{};
    record.kind = 2;
    record.dataLength = 25;
    // i * 11 kept in a byte: i 23 gives 253 (fd), i 24 gives 264, which wraps to 8, the last byte
    // of the dump.
    for (uint8_t i = 0; i < 25; ++i)
        record.data[i] = static_cast<uint8_t>(i * 11);
    const std::string description = DescriptionOf(*error);
    Inject(*error);
    ASSERT_TRUE(Settle());

    const auto lines = LinesFrom(description, eReportError);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0].level, eReportError);
    EXPECT_EQ(LogCapture::Message(lines[1].text), "Error Data Dump of 25 bytes (hex):");
    EXPECT_EQ(lines[1].level, eReportError);
    // 25 bytes at ten a row give rows of 10, 10 and 5, each byte as two lower-case hex digits
    // followed by a space.
    const char* dump[] = {"00 0b 16 21 2c 37 42 4d 58 63 ", "6e 79 84 8f 9a a5 b0 bb c6 d1 ", "dc e7 f2 fd 08 "};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[2 + i].level, eReportErrorRaw);
        // rfind at position 0 returning 0 tests for a prefix: the row starts with the bytes
        // themselves, with no time stamp ahead of them.
        EXPECT_EQ(lines[2 + i].text.rfind(dump[i], 0), 0u) << lines[2 + i].text; // no time prefix
    }
    EXPECT_FALSE(log.Contains("Fatal error"));

    // Without data only the description is logged.
    auto* bare = Take<CErrorPacket>(27, 0);
    bare->GetRecord() = ErrorRecord{};
    bare->GetRecord().kind = 2;
    Inject(*bare);
    ASSERT_TRUE(Settle());
    // Still one: the second error, with no data, adds no dump header.
    EXPECT_EQ(log.CountContaining("Error Data Dump"), 1u);
}

TEST_F(ModuleDiagnostics, FatalErrorResetsTheReceiverAndStartsTheModuleAgain)
{
    StartChain();
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);
    // The number of commands before the error, so the checks below look only at what came after
    // it.
    const size_t firstRun = module->Commands().size();

    // As the command sender reports a command that failed: fatal, with text instead of data.
    auto* error = Take<CErrorPacket>(27, 0);
    ErrorRecord& record = error->GetRecord() = ErrorRecord{};
    record.kind = ErrorRecord::kKindFatal;
    record.textFlag = 1;
    record.dataLength = 45;
    std::memcpy(record.data, "Command 204 failed after five sends, giving up", 45);
    const std::string description = DescriptionOf(*error);
    Inject(*error);
    ASSERT_TRUE(log.WaitFor("CReceiverStateManager:: OLIX Fatal error -> Resetting receiver"));
    EXPECT_TRUE(olixtest::Logged(log, description));
    EXPECT_FALSE(log.Contains("Error Data Dump"));
    // The command list grows on another thread, so wait until a command after the error has
    // arrived before reading the first one.
    ASSERT_TRUE(olixtest::WaitFor([&] { return !WithoutKeepAlive(module->Commands(), firstRun).empty(); }));
    EXPECT_EQ(WithoutKeepAlive(module->Commands(), firstRun).front(), 210);
    // Exactly one reset request, made without clearing the state.
    EXPECT_EQ(host.Resets(), std::vector<bool>{false});
    EXPECT_EQ(HostState(), eREQUEST_PLATFORM);

    // The module's next packet starts everything again, first-packet set-up included.
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);
    const auto commands = WithoutKeepAlive(module->Commands(), firstRun);
    // Skips the first command after the error and takes the next three, which must repeat the
    // first-packet set-up.
    const std::vector<uint8_t> again(commands.begin() + 1, commands.begin() + 4);
    EXPECT_EQ(again, (std::vector<uint8_t>{114, 117, 207}));
}

TEST_F(ModuleDiagnostics, PerformanceReportsAppendToBMHist)
{
    StartChain();
    // Without its folder the file cannot be opened: the report is dropped.
    Inject(*Performance(0));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ReadBMHist(), "(none)");
    // The folder is made only after the dropped report, so the next reports can open the file.
    ASSERT_TRUE(CreateFolder(CConfigManager::GetInstance()->m_LogFileDir.Value(), 0));

    auto* histogram = Performance(0);
    histogram->GetRecord().histogram.binCount = 4;
    const uint32_t bins[] = {0, 17, 4096, 3};
    std::copy(std::begin(bins), std::end(bins), histogram->GetRecord().histogram.bins);
    Inject(*histogram);

    auto* timers = Performance(1);
    PerformanceTimers& t = timers->GetRecord().timers;
    t.timeUnit = 1000.0;
    t.timerCount = 2;
    t.timers[0] = {12, 500, 2500, 1250.0, "NavSolve"};
    t.timers[1] = {3, 0, 40, 20.0, "Track"};
    Inject(*timers);
    ASSERT_TRUE(Settle());

    // Each timer name is right-aligned in a 40-character field (4+36, 8+32, 5+35). Values are
    // divided by timeUnit and shown with one decimal: 500 gives 0.5, 2500 gives 2.5, and Track's
    // 40 gives 0.04, shown as 0.0.
    const std::string golden = "<Histogram>\r\n"
                               "0 17 4096 3 \r\n"
                               "</Histogram>\r\n"
                               "<Timer>\r\n" +
                               std::string(36, ' ') + "Name          Num        Min        Max       Mean\r\n" +
                               std::string(32, ' ') + "NavSolve           12        0.5        2.5        1.2\r\n" +
                               std::string(35, ' ') + "Track            3        0.0        0.0        0.0\r\n"
                               "\r\n</Timer>\r\n";
    EXPECT_EQ(ReadBMHist(), golden);

    // Another kind of report leaves the file as it was.
    Inject(*Performance(2));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ReadBMHist(), golden);
}

} // namespace
} // namespace controltest
