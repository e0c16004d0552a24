// Many threads logging at once into files through one writer; pooled records taken by racing threads.
#include "Host/OLIXSvc/core/ServiceLogs.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/Reporter.h"

#include "LogTestSupport.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(LogConcurrency, ManyThreadsLogIntoTheFiles)
{
    olixtest::TempDataRoot root;
    fs::create_directories(root.Path() / "Windows" / "OLIXData");
    std::ofstream(root.Path() / "Windows" / "OLIXData" / "Config.txt") << "LOG_FILE_ENABLE = 1\nDIAG_ENABLE = 1\n";
    auto manager = std::make_unique<CFileManager>();
    ServiceLogs logs = OpenServiceLogs(*manager);
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                if (i % 3 == 0)
                    CReporter::LogDiagnostic("thread %d line %d", t, i);
                else
                    CReporter::LogInfo("thread %d line %d", t, i);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    CloseServiceLogs(*manager, logs);
    manager.reset();
    CConfigManager::DeleteInstance();

    // Lines may be lost when the pool runs dry, never torn or reordered within one thread.
    fs::path dir = root.Path() / "Windows" / "OLIXData" / "Log";
    size_t total = 0;
    for (const char* name : {"Log_0_0.txt", "DiagLog.txt"}) {
        std::map<int, int> lastLine;
        for (const std::string& line : logtest::CrLfLines(logtest::ReadFile(dir / name))) {
            int t = -1, i = -1;
            if (std::sscanf(line.c_str(), "%*f thread %d line %d", &t, &i) != 2)
                continue;
            ASSERT_TRUE(t >= 0 && t < kThreads) << line;
            EXPECT_EQ(i % 3 == 0, std::string(name) == "DiagLog.txt") << line;
            auto it = lastLine.find(t);
            EXPECT_TRUE(it == lastLine.end() || it->second < i) << line;
            lastLine[t] = i;
            ++total;
        }
    }
    EXPECT_GT(total, 0u);
}

TEST(LogConcurrency, RacingTakesNeverShareARecord)
{
    olixtest::TempDataRoot root;
    auto pool = std::make_unique<CRecordPool<CTextRecord, 16>>(ShortageReport::eSilent, "");
    std::atomic<int> doubleTakes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                if (CTextRecord* r = pool->Take()) {
                    if (r->Count() != 1)
                        ++doubleTakes;
                    r->Release();
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(doubleTakes.load(), 0);
    EXPECT_EQ(pool->FreeCount(), 16u);
}

TEST(LogConcurrency, LogDeletedWhileThreadsLog)
{
    olixtest::TempDataRoot root;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop)
                CReporter::LogInfo("busy");
        });
    }
    for (int round = 0; round < 20; ++round) {
        CReporter::GetInstance();
        CReporter::DeleteInstance();
    }
    stop = true;
    for (auto& thread : threads)
        thread.join();
}

} // namespace
