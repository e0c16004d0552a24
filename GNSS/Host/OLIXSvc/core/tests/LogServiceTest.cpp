// The log reaching disk: Config.txt switches, one line per level, the exact line formats.
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ServiceLogs.h"
#include "Host/OLIXSvc/core/TimeBase.h"

#include "LogCapture.h"
#include "LogFilesRoot.h"
#include "LogTestSupport.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include "Platform/ManualClock.h"

#include <limits>
#include <memory>
#include <regex>

namespace {

namespace fs = std::filesystem;
using logtest::CrLfLines;
using logtest::ReadFile;

// The log files open from the start.
class LogFixture : public logtest::LogFilesRoot {
public:
    // Opening the files in the constructor sends every log call of a test to disk until Finish or
    // the destructor closes them.
    explicit LogFixture(const std::string& config) : LogFilesRoot(config) { Start(); }
};

const std::regex kElapsed(R"(\d{4}\.\d{3} )");
// Error-log lines carry the date and time, two spaces, then the same elapsed-seconds field as the
// main log.
const std::regex kStamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  \d{4}\.\d{3} )");

// Each message carries "tag " so that the tests can pick these lines out from the ones the service
// writes itself.
void LogOnePerLevel()
{
    CReporter::LogDiagnostic("tag diag %d", 1);
    CReporter::LogInfo("tag info %s", "two");
    CReporter::LogNotice("tag notice %d", 3);
    CReporter::LogError("tag error %d", 4);
    CReporter::LogErrorRaw("tag raw %d", 5);
}

// The main log takes info, notice and error with the elapsed field, and the raw line bare. Only
// the diagnostic line goes to DiagLog. ErrorLog gets the error line, with date and elapsed time,
// and the raw line.
TEST(LogService, OneLinePerLevelReachesEachFile)
{
    LogFixture f("LOG_FILE_ENABLE = 1\r\nDIAG_ENABLE = 1\r\n");
    LogOnePerLevel();
    f.Finish();

    ASSERT_TRUE(fs::exists(f.LogDir() / "Log_0_0.txt"));
    auto main = f.Tagged("Log_0_0.txt", "tag ");
    ASSERT_EQ(main.size(), 4u);
    EXPECT_TRUE(std::regex_match(main[0], std::regex(R"(\d{4}\.\d{3} tag info two)")));
    EXPECT_TRUE(std::regex_match(main[1], std::regex(R"(\d{4}\.\d{3} tag notice 3)")));
    EXPECT_TRUE(std::regex_match(main[2], std::regex(R"(\d{4}\.\d{3} tag error 4)")));
    EXPECT_EQ(main[3], "tag raw 5");

    // DiagLog is read whole rather than filtered by tag, so this also proves nothing else is
    // written there.
    auto diag = CrLfLines(ReadFile(f.LogDir() / "DiagLog.txt"));
    ASSERT_EQ(diag.size(), 1u);
    EXPECT_TRUE(std::regex_match(diag[0], std::regex(R"(\d{4}\.\d{3} tag diag 1)")));

    auto error = f.Tagged("ErrorLog.txt", "tag ");
    ASSERT_EQ(error.size(), 2u);
    EXPECT_TRUE(std::regex_match(error[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  \d{4}\.\d{3} tag error 4)")));
    EXPECT_EQ(error[1], "tag raw 5");
    // Every file ends with a whole line.
    for (const char* name : {"Log_0_0.txt", "DiagLog.txt", "ErrorLog.txt"}) {
        std::string text = ReadFile(f.LogDir() / name);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    }
}

struct RoutingCase {
    const char* name;
    const char* config;
    bool mainLog;
    bool diagLog;
    size_t mainLines;
    size_t diagLines;
};

// Only DIAG_ENABLE = 1 creates DiagLog, and a value of 2 acts like 0. With LOG_FILE_ENABLE = 0
// neither file appears, whatever DIAG_ENABLE says.
const RoutingCase kRouting[] = {
    {"logs_off_only_error_log", "LOG_FILE_ENABLE = 0\nDIAG_ENABLE = 1\n", false, false, 0, 0},
    {"diag_off_no_diag_file", "LOG_FILE_ENABLE = 1\nDIAG_ENABLE = 0\n", true, false, 4, 0},
    {"diag_two_no_diag_file", "LOG_FILE_ENABLE = 1\nDIAG_ENABLE = 2\n", true, false, 4, 0},
    {"diag_one", "LOG_FILE_ENABLE = 1\nDIAG_ENABLE = 1\n", true, true, 4, 1},
};

class Routing : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(Routing, LinesGoWhereTheSwitchesSay)
{
    const RoutingCase& c = GetParam();
    LogFixture f(c.config);
    LogOnePerLevel();
    f.Finish();
    EXPECT_EQ(fs::exists(f.LogDir() / "Log_0_0.txt"), c.mainLog);
    EXPECT_EQ(fs::exists(f.LogDir() / "DiagLog.txt"), c.diagLog);
    if (c.mainLog) {
        EXPECT_EQ(f.Tagged("Log_0_0.txt", "tag ").size(), c.mainLines);
    }
    if (c.diagLog) {
        EXPECT_EQ(f.Tagged("DiagLog.txt", "tag ").size(), c.diagLines);
    }
    // The error and raw lines reach ErrorLog under every combination of switches.
    EXPECT_EQ(f.Tagged("ErrorLog.txt", "tag ").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(LogService, Routing, ::testing::ValuesIn(kRouting),
                         [](const auto& info) { return std::string(info.param.name); });

// The time base is deleted first so that the instance made next starts from the manual clock. The
// SYSTEMTIME {2014, 11, 3, 12, 10, 20, 30, 0} is 2014-11-12 10:20:30. Advancing the steady clock
// by 12.345 s gives the elapsed field "0012.345".
TEST(LogService, ErrorLineAtAKnownTime)
{
    CTimeBase::DeleteInstance();
    plat::SYSTEMTIME when{2014, 11, 3, 12, 10, 20, 30, 0};
    plat::FileTime utc = 0;
    ASSERT_TRUE(plat::SystemTimeToFileTime(when, utc));
    plat::ManualClock clock(utc);
    CTimeBase::GetInstance(); // the stopwatch starts now, before any thread of the log can read it
    {
        LogFixture f("LOG_FILE_ENABLE = 1\n");
        clock.AdvanceMs(0);
        clock.AdvanceSteadyNs(12'345'000'000ull);
        CReporter::LogError("tag boom");
        CReporter::LogErrorRaw("tag raw");
        f.Finish();
        EXPECT_EQ(f.Tagged("Log_0_0.txt", "tag "), (std::vector<std::string>{"0012.345 tag boom", "tag raw"}));
        EXPECT_EQ(f.Tagged("ErrorLog.txt", "tag "),
                  (std::vector<std::string>{"2014-11-12 10:20:30  0012.345 tag boom", "tag raw"}));
    }
    // The time base is deleted while the manual clock it started from still exists, so no later
    // test reuses it.
    CTimeBase::DeleteInstance();
}

// A 300-character message must fit a 255-byte record, cut so that CR LF still ends it. The
// listener sees 255 bytes including CR LF. In the main log that leaves 253, with the 9-byte
// elapsed field taking room from the message.
TEST(LogService, LongLinesAreCutAndKeepTheirLineEnd)
{
    LogFixture f("LOG_FILE_ENABLE = 1\n");
    LogCapture capture;
    std::string message = "tag " + std::string(296, 'x');
    CReporter::LogError("%s", message.c_str());
    f.Finish();

    auto lines = capture.Lines();
    auto it = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.text.find("tag ") != std::string::npos; });
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(it->text.size(), 255u);
    EXPECT_EQ(it->text.substr(253), "\r\n");

    auto main = f.Tagged("Log_0_0.txt", "tag ");
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0].size(), 253u);
    std::string error = ReadFile(f.LogDir() / "ErrorLog.txt");
    size_t at = error.find("tag ");
    ASSERT_NE(at, std::string::npos);
    size_t lineStart = error.rfind("\r\n", at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 2;
    size_t lineEnd = error.find("\r\n", at);
    ASSERT_NE(lineEnd, std::string::npos);
    // The error line's longer date prefix leaves even less room for the message, yet the total is
    // still 255.
    EXPECT_EQ(lineEnd + 2 - lineStart, 255u); // the date, the cut line and CR LF fill the record
}

TEST(LogService, MainLogAppendsWhenTheTestToolIsPresent)
{
    logtest::LogFilesRoot f("LOG_FILE_ENABLE = 1\n");
    fs::create_directories(f.LogDir());
    // The first round runs without the tool file, so the main log starts over and "earlier" is
    // gone. The second round creates the file in Windows first, and the earlier content then stays
    // at the front.
    for (bool tool : {false, true}) {
        if (tool)
            std::ofstream(f.root.Path() / "Windows" / "Quellbench.exe") << "x";
        std::ofstream(f.LogDir() / "Log_0_0.txt", std::ios::binary) << "earlier\r\n";
        f.Start();
        CReporter::LogInfo("tag now");
        f.Finish();
        EXPECT_EQ(ReadFile(f.LogDir() / "Log_0_0.txt").rfind("earlier\r\n", 0) == 0, tool);
    }
}

// Holding the reporter stops it draining, so 130 lines overflow its queue. After release the loss
// must be printed to stdout exactly once, which the search for a second occurrence after the first
// checks.
TEST(LogService, LostCopiesAreReportedOnceAfterDraining)
{
    olixtest::TempDataRoot root;
    CReporter* log = CReporter::GetInstance();
    testing::internal::CaptureStdout();
    log->Hold(true);
    for (int i = 0; i < 130; ++i)
        CReporter::LogInfo("line %d", i);
    EXPECT_TRUE(log->HasLostCopies());
    log->Hold(false);
    EXPECT_TRUE(logtest::WaitFor([&] { return !log->HasLostCopies(); }));
    std::string out = testing::internal::GetCapturedStdout();
    size_t first = out.find("Reporter Queue Full: message(s) lost.\r\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("Reporter Queue Full", first + 1), std::string::npos);
}

// The name is the GPS week and the whole seconds of week, so 296430.9 names second 296430. A
// second Open with a name leaves the open file alone.
TEST(LogService, NamesFollowGpsTimeAndRotate)
{
    olixtest::TempDataRoot root;
    auto manager = std::make_unique<CFileManager>();
    CLogFile* file = manager->CreateFile(eFileTextWrite);
    ASSERT_NE(file, nullptr);
    CTimeBase::GetInstance()->SetWeekTime(296430.9, 1818, 0.0);
    ASSERT_TRUE(file->Open("\\Logs", nullptr));
    EXPECT_STREQ(file->FileName(), "Log_1818_296430.txt");
    EXPECT_TRUE(file->Open("\\Logs", "Other.txt")); // already open: nothing changes
    EXPECT_STREQ(file->FileName(), "Log_1818_296430.txt");

    // 66354 - 65536 = 818. With a rotation interval of 0 a later write switches to the new name,
    // and WaitFor keeps writing until it does.
    CTimeBase::GetInstance()->SetWeekTime(296500.2, 66354, 0.0); // the name keeps the low 16 bits
    file->SetRotationInterval(0);
    ASSERT_TRUE(logtest::WaitFor([&] {
        file->WriteText("tick\r\n");
        return std::string(file->FileName()) == "Log_818_296500.txt";
    }));
    file->WriteText("after\r\n");
    // Destroying the manager closes the files and writes out what is queued, so both can be read
    // back.
    manager.reset();
    fs::path logs = root.Path() / "Logs";
    EXPECT_NE(ReadFile(logs / "Log_1818_296430.txt").find("tick\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(logs / "Log_818_296500.txt").find("after\r\n"), std::string::npos);
    CTimeBase::DeleteInstance();
}

struct NameCase {
    const char* name;
    double timeOfWeek;
    const char* fileName;
};

// A time of week outside the week, or none at all, names second 0.
const NameCase kNames[] = {
    {"whole_seconds", 296430.9, "Log_1818_296430.txt"},
    {"start_of_week", 0.0, "Log_1818_0.txt"},
    {"last_second", 604799.99, "Log_1818_604799.txt"},
    {"end_of_week", 604800.0, "Log_1818_0.txt"},
    {"negative", -3.0, "Log_1818_0.txt"},
    {"huge", 1e300, "Log_1818_0.txt"},
    {"infinite", std::numeric_limits<double>::infinity(), "Log_1818_0.txt"},
    {"not_a_number", std::numeric_limits<double>::quiet_NaN(), "Log_1818_0.txt"},
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, CarryTheWeekAndTheWholeSecondsOfTheWeek)
{
    olixtest::TempDataRoot root;
    auto manager = std::make_unique<CFileManager>();
    CLogFile* file = manager->CreateFile(eFileTextWrite);
    CTimeBase::GetInstance()->SetWeekTime(GetParam().timeOfWeek, 1818, 0.0);
    // MakeFileName only builds the name from the time base, without opening any file.
    file->MakeFileName("Log", ".txt");
    EXPECT_STREQ(file->FileName(), GetParam().fileName);
    manager.reset(); // its writer thread reads the time base until it has ended
    CTimeBase::DeleteInstance();
}

INSTANTIATE_TEST_SUITE_P(LogService, FileNames, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
