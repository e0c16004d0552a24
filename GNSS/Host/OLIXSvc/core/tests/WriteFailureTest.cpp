// A write that fails part of the way (a full disk, here a file-size limit) costs only its own
// record: the file is cut back to where that record began, the failure is logged once, and once
// space returns the next records are written and not reported failed. A file replaced whole keeps
// its old content when the new one cannot be written.
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"

#include "LogCapture.h"
#include "LogTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using logtest::WaitFor;

constexpr char kWriteError[] = "Error writing record to disk! \\\\main.txt";

std::string Content(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WriteFailure, AFailedLogLineCostsOnlyItselfAndIsLoggedOnce)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    auto manager = std::make_unique<CFileManager>();
    const size_t allFree = manager->GetTextPool().FreeCount();
    const auto written = [&] { return manager->GetTextPool().FreeCount() == allFree; };
    CLogFile* log = manager->CreateFile(eFileTextWrite);
    ASSERT_TRUE(log->Open("\\", "main.txt"));
    CReporter::GetInstance()->SetMainLog(log);
    const fs::path path = root.Path() / "main.txt";

    for (int i = 0; i < 3; ++i)
        CReporter::LogError("before %d", i);
    ASSERT_TRUE(WaitFor([&] { return written() && Content(path).find("before 2") != std::string::npos; }));
    const std::string before = Content(path);
    {
        olixtest::FileSizeLimit full(before.size() + 10); // each line goes in part, then fails
        ASSERT_TRUE(full.IsSet());
        for (int i = 0; i < 3; ++i)
            CReporter::LogError("lost line %d of the full disk", i);
        // The failure's own line goes to the same full log: it must not feed on itself.
        ASSERT_TRUE(WaitFor([&] { return capture.Count(kWriteError) > 0 && written(); }));
        EXPECT_EQ(Content(path), before) << "every failed line was cut back out";
    }
    for (int i = 0; i < 3; ++i)
        CReporter::LogError("after %d", i);
    ASSERT_TRUE(WaitFor([&] { return written() && Content(path).find("after 2") != std::string::npos; }));
    CReporter::GetInstance()->SetMainLog(nullptr);
    manager->ReleaseFile(log);
    manager.reset();

    EXPECT_EQ(capture.Count(kWriteError), 1u);
    std::istringstream lines(Content(path));
    std::string expected[] = {"before 0", "before 1", "before 2", "after 0", "after 1", "after 2"};
    size_t next = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("FileLogger") != std::string::npos)
            continue; // the writer's own notices, its thread's start among them whenever that comes
        ASSERT_LT(next, std::size(expected)) << line;
        EXPECT_NE(line.find(expected[next++]), std::string::npos) << line;
        EXPECT_EQ(line.back(), '\r') << "a whole line: " << line;
    }
    EXPECT_EQ(next, std::size(expected));
}

// A file opened to be replaced whole, written with `bytes` bytes under a limit of 64 bytes.
struct ReplaceCase {
    const char* name;
    size_t bytes;
    bool replaced;
};

class ReplaceWhole : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceWhole, TheFileIsTheOldOneOrTheWholeNewOneAndNoTemporaryIsLeft)
{
    olixtest::TempDataRoot root;
    const fs::path path = root.Path() / "Cfg";
    std::ofstream(path, std::ios::binary) << "the old content";
    const std::string fresh(GetParam().bytes, 'n');
    CFileObject* file = OpenPooledFile("\\Cfg", "wb", kFileFlagReplaceWhole);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Content(path), "the old content") << "nothing changes before the close";
    {
        olixtest::FileSizeLimit full(64);
        ASSERT_TRUE(full.IsSet());
        EXPECT_EQ(file->Write(fresh.data(), static_cast<uint32_t>(fresh.size()), 0), GetParam().replaced);
    }
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(Content(path), GetParam().replaced ? fresh : "the old content");
    EXPECT_FALSE(fs::exists(root.Path() / "Cfg.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Writes, ReplaceWhole,
    testing::Values(ReplaceCase{"Fits", 40, true}, ReplaceCase{"FailsPartOfTheWay", 100, false}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

} // namespace
