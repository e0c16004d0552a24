// A process killed while its file writer is busy leaves every record file readable up to its last
// whole record.
#include "Host/OLIXSvc/core/FileManager.h"

#include "LogTestSupport.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Run in a child process: writes records of varied sizes to two files until killed.
TEST(RecordFileKill, DISABLED_ChildWritesUntilKilled)
{
    auto manager = std::make_unique<CFileManager>();
    CLogFile* a = manager->CreateFile(eFileBinaryWrite);
    CLogFile* b = manager->CreateFile(eFileBinaryWrite);
    ASSERT_TRUE(a->Open("\\Rec", "a.bin"));
    ASSERT_TRUE(b->Open("\\Rec", "b.bin"));
    std::vector<uint8_t> data(4096);
    for (uint32_t n = 0;; ++n) {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(n + i);
        a->WriteBinary(data.data(), 1 + n * 37 % 4096);
        b->WriteBinary(data.data(), 1 + n * 11 % 300);
    }
}

TEST(RecordFileKill, FilesReadableUpToTheLastWholeRecord)
{
    olixtest::TempDataRoot root;
    pid_t child = ::fork();
    if (child == 0) {
        ::execl("/proc/self/exe", "child", "--gtest_also_run_disabled_tests",
                "--gtest_filter=RecordFileKill.DISABLED_ChildWritesUntilKilled", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    fs::path dir = root.Path() / "Rec";
    // Until both files are well filled, or the child ends on its own: a crashed writer fails at once.
    int status = 0;
    bool ended = false;
    const bool filled = logtest::WaitFor([&] {
        if (::waitpid(child, &status, WNOHANG) == child)
            return ended = true;
        std::error_code ea, eb;
        auto a = fs::file_size(dir / "a.bin", ea);
        auto b = fs::file_size(dir / "b.bin", eb);
        return !ea && !eb && a > 200000 && b > 20000;
    }, std::chrono::seconds(120)); // a loaded machine runs the sanitized child slowly
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_FALSE(ended) << "the writer ended before it was killed, wait status " << status;
    ASSERT_TRUE(filled);

    for (const char* name : {"a.bin", "b.bin"}) {
        std::string listing = logtest::Run("/usr/bin/python3 " OLIX_CORE_TEST_SCRIPTS "/decode_binary_records.py '" +
                                           (dir / name).string() + "'");
        EXPECT_EQ(listing.find("bad"), std::string::npos) << name;
        // The service's own reader finds the same records.
        auto manager = std::make_unique<CFileManager>();
        CLogFile* in = manager->CreateFile(eFileBinaryRead);
        ASSERT_TRUE(in->Open("\\Rec", name));
        std::vector<uint8_t> buffer(4096);
        size_t read = 0;
        while (in->ReadBinary(buffer.data(), 4096) > 0)
            ++read;
        size_t decoded = 0;
        for (size_t pos = 0; (pos = listing.find('\n', pos)) != std::string::npos; ++pos)
            ++decoded;
        if (listing.find("cut") != std::string::npos)
            --decoded;
        EXPECT_EQ(read, decoded) << name;
        EXPECT_GT(read, 10u) << name;
    }
}

} // namespace
