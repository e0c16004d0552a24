// What keeps the error log bounded whatever a client makes the service fail at: identical error
// lines in a burst reach the files once with their count, so does a burst of log record shortages,
// and "ErrorLog.txt" rolls to
// "ErrorLog.old.txt" at the size that Config.txt's ERROR_LOG_MAX_KB sets.
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ServiceLogs.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Platform/ManualClock.h"

#include "LogCapture.h"
#include "LogFilesRoot.h"
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The log files with the main log on, and a manual clock for the time base.
class LogFiles : public logtest::LogFilesRoot {
public:
    explicit LogFiles(const std::string& config) : LogFilesRoot("LOG_FILE_ENABLE = 1\n" + config)
    {
        CTimeBase::DeleteInstance();
        (void)CTimeBase::GetInstance(); // counts from the manual clock's start
    }
    ~LogFiles()
    {
        Finish(); // the writer reads the time base until it has ended
        CTimeBase::DeleteInstance();
    }
    // The error log has a pool of four records: a burst larger than that loses lines, so each line
    // waits until the writer gave every record back.
    void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        char message[256];
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        CReporter::LogError("%s", message);
        WaitForErrorLog();
    }
    void WaitForErrorLog() const
    {
        const auto& pool = manager->GetReservedTextPool();
        ASSERT_TRUE(logtest::WaitFor([&] { return pool.FreeCount() == pool.Size(); }));
    }
    // The messages of a log file's lines that carry `tag`, without their date and seconds fields.
    std::vector<std::string> Messages(const std::string& file, const std::string& tag = "tag") const
    {
        static const std::regex fields(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  )?\d{4}\.\d{3} )");
        std::vector<std::string> out;
        for (const std::string& line : Tagged(file, tag))
            out.push_back(std::regex_replace(line, fields, "", std::regex_constants::format_first_only));
        return out;
    }

    plat::ManualClock clock;
};

struct Step {
    uint32_t atMs; // since the start of the case
    char level;    // 'e' error, 'r' raw error, 'i' info
    const char* message;
};

struct RepeatCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> errorLog; // what "ErrorLog.txt" holds at the end of the run
};

const RepeatCase kRepeats[] = {
    {"repeats_within_a_second_are_counted",
     {{0, 'e', "tag A"}, {200, 'e', "tag A"}, {999, 'e', "tag A"}},
     {"tag A", "Repeated 2 more times: tag A"}},
    {"a_different_line_reports_the_count_first",
     {{0, 'e', "tag A"}, {100, 'e', "tag A"}, {200, 'e', "tag B"}, {300, 'e', "tag A"}},
     {"tag A", "Repeated 1 more times: tag A", "tag B", "tag A"}},
    {"after_the_second_the_line_is_written_again",
     {{0, 'e', "tag A"}, {500, 'e', "tag A"}, {1000, 'e', "tag A"}, {1500, 'e', "tag A"}, {2100, 'e', "tag A"}},
     {"tag A", "Repeated 1 more times: tag A", "tag A", "Repeated 1 more times: tag A", "tag A"}},
    {"lines_of_other_levels_leave_the_count_running",
     {{0, 'e', "tag A"}, {100, 'i', "tag info"}, {200, 'e', "tag A"}},
     {"tag A", "Repeated 1 more times: tag A"}},
    {"the_same_text_raw_is_another_line",
     {{0, 'e', "tag A"}, {100, 'r', "tag A"}, {200, 'r', "tag A"}},
     {"tag A", "tag A", "Repeated 1 more times: tag A"}},
    {"a_single_line_has_no_count", {{0, 'e', "tag A"}}, {"tag A"}},
};

class RepeatedErrors : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatedErrors, ReachTheFilesOnceWithTheirCount)
{
    const RepeatCase& c = GetParam();
    LogFiles f("");
    f.Start();
    LogCapture capture;
    uint32_t now = 0;
    for (const Step& step : c.steps) {
        f.clock.AdvanceMs(step.atMs - now);
        now = step.atMs;
        if (step.level == 'e')
            CReporter::LogError("%s", step.message);
        else if (step.level == 'r')
            CReporter::LogErrorRaw("%s", step.message);
        else
            CReporter::LogInfo("%s", step.message);
        f.WaitForErrorLog();
    }
    f.Finish();
    EXPECT_EQ(f.Messages("ErrorLog.txt"), c.errorLog);
    // The main log holds the same error lines, among the others.
    std::vector<std::string> mainErrors;
    for (const std::string& message : f.Messages("Log_0_0.txt")) {
        if (message != "tag info")
            mainErrors.push_back(message);
    }
    EXPECT_EQ(mainErrors, c.errorLog);
    // The listener is no file: it sees every line.
    size_t logged = 0;
    for (const std::string& message : capture.Messages())
        logged += message.rfind("tag", 0) == 0;
    EXPECT_EQ(logged, c.steps.size());
}

INSTANTIATE_TEST_SUITE_P(LogService, RepeatedErrors, ::testing::ValuesIn(kRepeats),
                         [](const auto& info) { return std::string(info.param.name); });

// A client's flood of ZEMP 0x75 set forms, each logging its configuration line to the main log, takes
// the main log's text records faster than the file writer gives them back: the pool runs short again
// and again, a record coming back now and then, for as long as the flood lasts. Here the test holds
// the records the writer has not given back yet, and the manual clock stands for the flood's time.
class TextRecordFlood {
public:
    explicit TextRecordFlood(LogFiles& files) : m_files(files), m_pool(files.manager->GetTextPool()) {}
    ~TextRecordFlood() { GiveBack(); }

    // Every record is taken but those the writer still has; those are taken once it gives them back.
    void Hold()
    {
        ASSERT_TRUE(logtest::WaitFor([&] { return m_pool.FreeCount() + m_held.size() == m_pool.Size(); }));
        for (size_t free = m_pool.FreeCount(); free > 0; --free) // a take more would be a shortage
            m_held.push_back(m_pool.Take());
    }
    void GiveBack()
    {
        for (CTextRecord* record : m_held)
            record->Release();
        m_held.clear();
    }
    // `steps` of 100 ms: one record comes back and a configuration line takes it, then `refused`
    // lines find the pool empty.
    void Flood(int steps, int refused)
    {
        for (int step = 0; step < steps; ++step) {
            m_held.back()->Release();
            m_held.pop_back();
            CReporter::LogInfo("ZEMP 0x75 OLIX 107: 15.0 0.0 6 60 %d", step);
            Hold();
            for (int i = 0; i < refused; ++i)
                CReporter::LogInfo("ZEMP 0x75 OLIX 107: 15.0 0.0 6 60 %d", step);
            m_files.WaitForErrorLog();
            m_files.clock.AdvanceMs(100);
        }
    }

private:
    LogFiles& m_files;
    CFileManager::TextPool& m_pool;
    std::vector<CTextRecord*> m_held;
};

TEST(LogService, AShortageOfLogRecordsIsLoggedOnceABurstWithItsCount)
{
    LogFiles f("");
    f.Start();
    // The files are open (their writer logs that, with records of the same pool) before the flood.
    f.LogError("tag before");
    TextRecordFlood flood(f);
    flood.Hold();
    flood.Flood(50, 2); // five seconds
    f.clock.AdvanceMs(1500); // the flood is over
    flood.GiveBack();
    f.LogError("tag after the first");
    flood.Hold();
    flood.Flood(1, 3);
    f.clock.AdvanceMs(1500);
    flood.GiveBack();
    f.LogError("tag after the second");
    f.Finish();

    // The count takes in the shortage line's own copy for the main log, which found the pool empty too.
    EXPECT_EQ(f.Messages("ErrorLog.txt", "Error retrieving log record!"),
              (std::vector<std::string>{"Error retrieving log record!", "Error retrieving log record! (100 more times)",
                                        "Error retrieving log record!", "Error retrieving log record! (3 more times)"}));
    EXPECT_EQ(f.Messages("ErrorLog.txt"),
              (std::vector<std::string>{"tag before", "tag after the first", "tag after the second"}));
}

// A burst whose last event is a take that found a record: no shortage follows it, so the first take
// after the quiet tells its count.
TEST(LogService, AShortageBurstEndingInATakeIsLoggedWithItsCountAfterTheQuiet)
{
    LogFiles f("");
    f.Start();
    f.LogError("tag before");
    TextRecordFlood flood(f);
    flood.Hold();
    flood.Flood(1, 3); // four shortages with the shortage line's own copy for the main log
    flood.Flood(1, 0); // a record comes back and a configuration line takes it
    f.clock.AdvanceMs(1500);
    flood.GiveBack();
    f.LogError("tag after");
    f.Finish();

    EXPECT_EQ(f.Messages("ErrorLog.txt", "Error retrieving log record!"),
              (std::vector<std::string>{"Error retrieving log record!", "Error retrieving log record! (3 more times)"}));
}

struct LimitCase {
    const char* name;
    const char* config;
    uint32_t limitBytes;   // what the setting reads as
    size_t existingBytes;  // "ErrorLog.txt" left by an earlier run
    uint32_t lines;        // each a different error line, so none is held back; at most one roll
    bool rolled;
};

// Each error line in "ErrorLog.txt" is 100 bytes: 21 of date, 9 of seconds, 68 of message, CR LF.
constexpr size_t kLineBytes = 100;

const LimitCase kLimits[] = {
    {"default_256_kib_far_off", "", 256 * 1024, 0, 30, false},
    {"one_kib_rolls", "ERROR_LOG_MAX_KB = 1\n", 1024, 0, 15, true},
    {"zero_is_raised_to_one_kib", "ERROR_LOG_MAX_KB = 0\n", 1024, 0, 15, true},
    {"two_kib_holds_twenty_lines", "ERROR_LOG_MAX_KB = 2\n", 2048, 0, 20, false},
    {"two_kib_rolls_at_the_twenty_first", "ERROR_LOG_MAX_KB = 2\n", 2048, 0, 21, true},
    {"an_earlier_run_counts", "ERROR_LOG_MAX_KB = 2\n", 2048, 2000, 1, true},
};

class ErrorLogLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ErrorLogLimit, RollsToTheOldFileAtTheSetting)
{
    const LimitCase& c = GetParam();
    LogFiles f(c.config);
    EXPECT_EQ(ErrorLogLimitBytes(CConfigManager::GetInstance()->m_ErrorLogMaxKB.Value()), c.limitBytes);
    fs::create_directories(f.LogDir());
    std::ofstream(f.LogDir() / "ErrorLog.txt", std::ios::binary) << std::string(c.existingBytes, 'x');
    f.Start();
    for (uint32_t i = 0; i < c.lines; ++i)
        f.LogError("tag %04u %s", i, std::string(59, '.').c_str()); // 68 characters
    f.Finish();

    const fs::path current = f.LogDir() / "ErrorLog.txt", old = f.LogDir() / "ErrorLog.old.txt";
    ASSERT_EQ(fs::exists(old), c.rolled);
    EXPECT_LE(fs::file_size(current), c.limitBytes);
    std::vector<std::string> kept = c.rolled ? f.Messages("ErrorLog.old.txt") : std::vector<std::string>{};
    if (c.rolled) {
        EXPECT_LE(fs::file_size(old), std::max<size_t>(c.limitBytes, c.existingBytes));
    }
    for (const std::string& message : f.Messages("ErrorLog.txt"))
        kept.push_back(message);
    // No line is lost at the roll and every line is whole.
    ASSERT_EQ(kept.size(), c.lines);
    for (uint32_t i = 0; i < c.lines; ++i) {
        char expected[80];
        std::snprintf(expected, sizeof expected, "tag %04u %s", i, std::string(59, '.').c_str());
        EXPECT_EQ(kept[i], expected);
    }
    if (c.rolled && c.existingBytes == 0) {
        EXPECT_EQ(fs::file_size(old) % kLineBytes, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(LogService, ErrorLogLimit, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogService, AFullErrorLogReplacesTheOldOneAtEachRoll)
{
    LogFiles f("ERROR_LOG_MAX_KB = 1\n");
    f.Start();
    for (uint32_t i = 0; i < 35; ++i) // three and a half files of ten lines
        f.LogError("tag %04u %s", i, std::string(59, '.').c_str());
    f.Finish();
    const std::vector<std::string> old = f.Messages("ErrorLog.old.txt"), current = f.Messages("ErrorLog.txt");
    ASSERT_EQ(old.size(), 10u);
    EXPECT_EQ(old.front().substr(0, 8), "tag 0020");
    ASSERT_EQ(current.size(), 5u);
    EXPECT_EQ(current.front().substr(0, 8), "tag 0030");
}

TEST(LogService, RolledNamesKeepTheExtension)
{
    EXPECT_EQ(RolledFileName("\\Windows\\OLIXData\\Log\\ErrorLog.txt"), "\\Windows\\OLIXData\\Log\\ErrorLog.old.txt");
    EXPECT_EQ(RolledFileName("\\Log.d\\ErrorLog"), "\\Log.d\\ErrorLog.old");
    EXPECT_EQ(RolledFileName("a.b.txt"), "a.b.old.txt");
}

} // namespace
