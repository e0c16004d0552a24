// The installation notice: the overall percent of the monitor's stages, when the bar is redrawn,
// and the bar picture as an independent PNG reader sees it.
#include "Host/OLIXSvc/boot/FirmwareNotice.h"
#include "Platform/PathMapper.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(FirmwareNotice, OverallPercentOfTheStages)
{
    struct Case {
        uint32_t stage, percent, overall;
    };
    const Case cases[] = {{1, 50, 49}, {0, 4, 1}, {0, 15, 5}, {2, 100, 99}, {3, 0, 100}, {200, 60000, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(CFirmwareNotice::Overall(c.stage, c.percent), c.overall) << c.stage << " " << c.percent;
}

class FirmwareNoticeTest : public ::testing::Test {
protected:
    FirmwareNoticeTest() { CFirmwareNotice::Clear(); }
    ~FirmwareNoticeTest() override { CFirmwareNotice::Clear(); }

    // Row 5 of the picture as the reader decodes it: one RRGGBB word a pixel.
    std::vector<std::string> ReadRow()
    {
        const auto file = plat::MapPath(CFirmwareNotice::kPictureFile);
        const std::string command = "python3 " OLIX_BOOT_TEST_DIR "/read_png.py '" + file->string() + "' 5";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        std::array<char, 4096> buffer{};
        while (pipe && std::fgets(buffer.data(), buffer.size(), pipe))
            text += buffer.data();
        if (pipe)
            ::pclose(pipe);
        std::istringstream words(text);
        std::vector<std::string> row;
        for (std::string word; words >> word;)
            row.push_back(word);
        return row;
    }

    olixtest::TempDataRoot root;
    std::vector<std::string> lines;
    BootLogSink log = [this](const std::string& line) { lines.push_back(line); };
};

TEST_F(FirmwareNoticeTest, TheBarPictureShowsThePercentage)
{
    ASSERT_TRUE(plat::CreateFolder("\\windows"));
    struct Case {
        uint32_t percent;
        uint32_t barEnd; // first column that is not bar colour
    };
    for (const Case c : {Case{0, 1}, Case{50, 99}, Case{100, 198}}) {
        CFirmwareNotice::DrawProgress(c.percent);
        const std::vector<std::string> row = ReadRow();
        ASSERT_EQ(row.size(), CFirmwareNotice::kWidth) << c.percent;
        EXPECT_EQ(row[0], "000000") << c.percent;
        EXPECT_EQ(row[199], "000000") << c.percent;
        for (uint32_t x = 1; x < 199; ++x)
            EXPECT_EQ(row[x], x < c.barEnd ? "293CCE" : "C8C8C8") << c.percent << " at " << x;
    }
}

TEST_F(FirmwareNoticeTest, TheBarIsRedrawnOnlyOnMovesOfFivePercentWhileShown)
{
    ASSERT_TRUE(plat::CreateFolder("\\windows"));
    CFirmwareNotice::Update(1, 50, log); // not shown: only logged
    EXPECT_EQ(CFirmwareNotice::State().lastShown, 0u);
    CFirmwareNotice::Show();
    EXPECT_TRUE(plat::FileExists(CFirmwareNotice::kNoticeFile));
    CFirmwareNotice::Update(0, 14, log); // overall 4
    EXPECT_EQ(CFirmwareNotice::State().lastShown, 0u);
    CFirmwareNotice::Update(0, 15, log); // overall 5
    EXPECT_EQ(CFirmwareNotice::State().lastShown, 5u);
    CFirmwareNotice::Update(3, 0, log);
    EXPECT_EQ(CFirmwareNotice::State().lastShown, 100u);
    EXPECT_NE(CFirmwareNotice::State().html.find("<b>The installation of receiver firmware is in progress.</b>"),
              std::string::npos);
    CFirmwareNotice::Hide();
    EXPECT_FALSE(plat::FileExists(CFirmwareNotice::kNoticeFile));
    // A second installation starts from the value last shown.
    CFirmwareNotice::Show();
    CFirmwareNotice::Update(2, 100, log); // overall 99: within 5 of 100
    EXPECT_EQ(CFirmwareNotice::State().lastShown, 100u);
    EXPECT_EQ(lines.front(), "PBM:Progress 1 50");
}

// A service killed while it showed the notice left its file; the next service clears the notice at
// start, and the file goes with it.
TEST_F(FirmwareNoticeTest, ClearingAtStartRemovesTheNoticeAKillLeftShowing)
{
    ASSERT_TRUE(plat::CreateFolder("\\windows"));
    CFirmwareNotice::Show();
    CFirmwareNotice::Update(1, 50, log);
    ASSERT_TRUE(CFirmwareNotice::ReadShown().has_value());
    CFirmwareNotice::State() = FirmwareNotificationState{}; // the new process knows nothing of it
    ASSERT_TRUE(CFirmwareNotice::ReadShown().has_value());

    CFirmwareNotice::Clear();
    EXPECT_FALSE(CFirmwareNotice::ReadShown().has_value());
    EXPECT_FALSE(plat::FileExists(CFirmwareNotice::kNoticeFile));
}

} // namespace
