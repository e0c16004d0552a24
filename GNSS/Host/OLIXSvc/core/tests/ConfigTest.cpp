// "Config.txt": defaults, the reader's rules, the dump.
#include "Host/OLIXSvc/core/ConfigManager.h"

#include "LogCapture.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>

namespace {

// A file with one item of every kind, for the reader's rules in isolation.
class SampleConfig : public CConfigFile {
public:
    SampleConfig() : CConfigFile("\\Windows\\OLIXData\\", "Sample.txt", "1.0")
    {
        Register(m_Dir);
        Register(m_Flag);
        Register(m_Count);
        Register(m_Offset);
        Register(m_After);
    }
    CConfigStringItem m_Dir{"DIR", "a folder", "\\Default"};
    CConfigBoolItem m_Flag{"FLAG", "a switch", false};
    CConfigUIntItem m_Count{"COUNT", "a count", 7};
    CConfigIntItem m_Offset{"OFFSET", "an offset", -21};
    // Registered last, so the cases can read AFTER to tell whether parsing went on past the line
    // under test.
    CConfigUIntItem m_After{"AFTER", "read last", 5};
};

// The expected value of each SampleConfig item after parsing `text`; `name` becomes the test's
// suffix.
struct ReaderCase {
    const char* name;
    std::string text;
    const char* dir;
    bool flag;
    uint32_t count;
    int32_t offset;
    uint32_t after;
};

// An AFTER left at 5 while the text sets it shows that the tested line ended the parse; a changed
// AFTER shows that the reader went on. "COUNT = 0x10" stores 0 and still reads AFTER = 3, while
// "FLAG = 2" leaves FLAG and AFTER at their defaults.
const ReaderCase kReaderCases[] = {
    {"empty", "", "\\Default", false, 7, -21, 5},
    {"no_blanks_around_equals", "FLAG=1\nCOUNT=12", "\\Default", true, 12, -21, 5},
    {"quoted_with_blanks_and_comment", "DIR = \"\\My Logs\\Run 1\"  # where the logs go\nAFTER = 9",
     "\\My Logs\\Run 1", false, 7, -21, 9},
    {"equals_inside_quotes_kept", "DIR = \"\\a=b\"\nAFTER = 9", "\\a=b", false, 7, -21, 9},
    {"unclosed_quote_runs_to_line_end", "DIR = \"\\open end\r\nAFTER = 9", "\\open end", false, 7, -21, 9},
    {"no_quote_keeps_value_and_goes_on", "DIR = plain\nAFTER = 9", "\\Default", false, 7, -21, 9},
    {"lower_case_key_ignored", "flag = 1\ncount = 3", "\\Default", false, 7, -21, 5},
    {"hex_reads_as_zero_then_goes_on", "COUNT = 0x10\nAFTER = 3", "\\Default", false, 0, -21, 3},
    {"bool_two_ends_parse", "FLAG = 2\nAFTER = 3", "\\Default", false, 7, -21, 5},
    {"comment_line_ignored", "# FLAG = 1\n#AFTER=3\nCOUNT = 4", "\\Default", false, 4, -21, 5},
    {"long_comment_never_read", "# " + std::string(300, 'x') + " AFTER = 3\nCOUNT = 4", "\\Default",
     false, 4, -21, 5},
    {"signed_value", "OFFSET = -5\nAFTER = 3", "\\Default", false, 7, -5, 3},
    {"plus_sign_accepted", "COUNT = +8", "\\Default", false, 8, -21, 5},
    {"negative_unsigned_ends_parse", "COUNT = -1\nAFTER = 3", "\\Default", false, 7, -21, 5},
    {"unsigned_overflow_ends_parse", "COUNT = 4294967296\nAFTER = 3", "\\Default", false, 7, -21, 5},
    {"largest_unsigned", "COUNT = 4294967295", "\\Default", false, 4294967295u, -21, 5},
    {"word_for_number_ends_parse", "COUNT = many\nAFTER = 3", "\\Default", false, 7, -21, 5},
    {"missing_equals_retries_token_as_key", "FLAG COUNT = 6", "\\Default", false, 6, -21, 5},
    {"number_followed_by_text", "COUNT = 12abc AFTER = 4", "\\Default", false, 12, -21, 4},
    {"unknown_keys_skipped", "OTHER = 5 MORE = \"x\"\nAFTER = 4", "\\Default", false, 7, -21, 4},
    {"key_then_comment", "FLAG # no value\nAFTER = 4", "\\Default", false, 7, -21, 4},
    {"value_after_line_break", "COUNT =\n  33", "\\Default", false, 33, -21, 5},
};

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, ReadsWhatTheRulesSay)
{
    olixtest::TempDataRoot root;
    const ReaderCase& c = GetParam();
    SampleConfig config;
    // The text is parsed directly, without a file.
    config.Parse(c.text);
    EXPECT_STREQ(config.m_Dir.Value(), c.dir);
    EXPECT_EQ(config.m_Flag.Value(), c.flag);
    EXPECT_EQ(config.m_Count.Value(), c.count);
    EXPECT_EQ(config.m_Offset.Value(), c.offset);
    EXPECT_EQ(config.m_After.Value(), c.after);
}

// Each case's name becomes the parameter suffix, so a failure names the rule it broke.
INSTANTIATE_TEST_SUITE_P(Config, ReaderTable, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rest of a line after "=" holds at most 119 characters.
TEST(Config, StringValueLineLimit)
{
    olixtest::TempDataRoot root;
    // After "=" this holds a blank, a quote, 116 letters and a quote: 119 characters, the most
    // allowed. tooLong has 120.
    std::string fits = "DIR =" + std::string(" \"") + std::string(116, 'a') + "\"\nAFTER = 1";
    std::string tooLong = "DIR =" + std::string(" \"") + std::string(117, 'a') + "\"\nAFTER = 1";
    SampleConfig a;
    a.Parse(fits);
    EXPECT_EQ(std::string(a.m_Dir.Value()), std::string(116, 'a'));
    EXPECT_EQ(a.m_After.Value(), 1u);
    SampleConfig b;
    b.Parse(tooLong);
    // The overlong value leaves DIR at its default and ends the parse, so AFTER keeps 5.
    EXPECT_STREQ(b.m_Dir.Value(), "\\Default");
    EXPECT_EQ(b.m_After.Value(), 5u);
}

std::string ReadText(const std::filesystem::path& path)
{
    // Read in binary so that line ends are compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Config, DefaultsAndTheirDump)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    // No Config.txt exists under the fresh root, so every item holds its default.
    CConfigManager* config = CConfigManager::GetInstance();
    EXPECT_STREQ(config->ConfigVersion().Value(), "0.0");
    EXPECT_STREQ(config->Version(), "2.15");
    EXPECT_STREQ(config->m_RxStateDir.Value(), "\\Windows\\OLIXData\\RxState");
    EXPECT_STREQ(config->m_DatFileDir.Value(), "\\Windows\\OLIXData\\Dat");
    EXPECT_STREQ(config->m_LogFileDir.Value(), "\\Windows\\OLIXData\\Log");
    EXPECT_EQ(config->m_DiagEnable.Value(), 0u);
    EXPECT_EQ(config->m_BrackelDiagMask.Value(), 0x1000800u);
    EXPECT_EQ(config->m_SensorLockCalTemp.Value(), -21);
    EXPECT_EQ(config->m_ErrorLogMaxKB.Value(), 256u);
    EXPECT_EQ(config->ItemCount(), 27);
    // 64 << 20 = 67,108,864 bytes.
    EXPECT_EQ(config->m_TransferMaxBytes.Value(), 64u << 20);

    std::string dumped;
    // Only notice-level lines make up the dump, each cut to its message and ended with "\n", to
    // match the stored file exactly.
    for (const auto& line : capture.Lines()) {
        if (line.level == eReportNotice)
            dumped += LogCapture::Message(line.text) + "\n";
    }
    EXPECT_EQ(dumped, ReadText(std::filesystem::path(OLIX_CORE_TEST_DATA) / "config_defaults_dump.txt"));
    // Deleted so that the next test's GetInstance builds a new manager for its own root.
    CConfigManager::DeleteInstance();
}

TEST(Config, ReadsConfigTxtUnderTheDataRoot)
{
    olixtest::TempDataRoot root;
    auto folder = root.Path() / "Windows" / "OLIXData";
    std::filesystem::create_directories(folder);
    // CR LF line ends, a line without blanks around "=", and a quoted value holding a blank, all
    // in one file.
    std::ofstream(folder / "Config.txt", std::ios::binary)
        << "# settings\r\nLOG_FILE_ENABLE = 1\r\nDIAG_ENABLE=1\r\nLOG_FILE_DIR = \"\\Logs here\"\r\n"
           "SENSOR_LOCK_CAL_TEMP = 30\r\nBRACKEL_DIAG_MASK = 16779264\r\n";
    CConfigManager* config = CConfigManager::GetInstance();
    EXPECT_TRUE(config->m_LogFileEnable.Value());
    EXPECT_EQ(config->m_DiagEnable.Value(), 1u);
    EXPECT_STREQ(config->m_LogFileDir.Value(), "\\Logs here");
    EXPECT_EQ(config->m_SensorLockCalTemp.Value(), 30);
    EXPECT_EQ(config->m_BrackelDiagMask.Value(), 16779264u);
    // WRITE_DAT_REC_11 is not in the file and keeps its default.
    EXPECT_FALSE(config->m_WriteDatRec11.Value());
    CConfigManager::DeleteInstance();
}

// A settings file is read only as far as its first 64 KiB, in whole lines; the cut is logged.
TEST(Config, OnlyTheStartOfAnOversizedFileIsRead)
{
    olixtest::TempDataRoot root;
    auto folder = root.Path() / "Windows" / "OLIXData";
    std::filesystem::create_directories(folder);
    constexpr size_t kCap = 64 * 1024;
    const std::string straddling = "BRACKEL_DIAG_LEVEL = 12\n"; // the cap falls between 1 and 2
    std::string text = "OLIX_MEAS_RATE = 5\n#";
    // find('2') is 22 and the text so far is 20 bytes, so there are 65536 - 22 - 20 - 1 = 65493
    // dashes. After the "\n", the straddling line starts at 65514, so its "1" is byte 65535 and
    // its "2" falls just past the cap.
    text += std::string(kCap - straddling.find('2') - text.size() - 1, '-') + "\n";
    text += straddling + "DIAG_ENABLE = 1\n";
    ASSERT_EQ(text.find(straddling), kCap - straddling.find('2'));
    std::ofstream(folder / "Config.txt", std::ios::binary) << text;

    LogCapture capture;
    CConfigManager* config = CConfigManager::GetInstance();
    EXPECT_EQ(config->m_OLIXMeasRate.Value(), 5u);
    // 0 and not 1: the cut line is dropped whole instead of being read as "= 1".
    EXPECT_EQ(config->m_BrackelDiagLevel.Value(), 0u);
    // DIAG_ENABLE lies wholly past the cap, so it keeps its default.
    EXPECT_EQ(config->m_DiagEnable.Value(), 0u);
    EXPECT_EQ(capture.Count("Config.txt is longer than 65536 bytes: the rest is ignored"), 1u);
    CConfigManager::DeleteInstance();
}

TEST(Config, FiftyFirstItemIsLeftOut)
{
    olixtest::TempDataRoot root;
    struct Crowded : CConfigFile {
        Crowded() : CConfigFile("\\", "Config.txt", "1")
        {
            for (int i = 0; i < 50; ++i) {
                // A deque never moves its elements on push_back, so the c_str pointers already
                // handed to items stay valid.
                keys.push_back(std::string("K").append(std::to_string(i)));
                items.push_back(std::make_unique<CConfigUIntItem>(keys.back().c_str(), "", 0));
            }
            for (auto& item : items)
                Register(*item);
        }
        std::deque<std::string> keys;
        std::vector<std::unique_ptr<CConfigUIntItem>> items;
    };
    LogCapture capture;
    Crowded crowded;
    EXPECT_EQ(crowded.ItemCount(), 50);
    EXPECT_EQ(capture.Count("Config.txt Error!  Max params exceeded!"), 1u);
    // Of the two keys, only K48 is read; the item at index 49 keeps its 0.
    crowded.Parse("K49 = 4 K48 = 3");
    EXPECT_EQ(crowded.items[49]->Value(), 0u); // never registered, never read
    EXPECT_EQ(crowded.items[48]->Value(), 3u);
}

} // namespace
