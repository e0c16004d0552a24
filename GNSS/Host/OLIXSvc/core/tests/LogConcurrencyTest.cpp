// Many threads logging at once into files through one writer; pooled records taken by racing threads.
#include "Host/OLIXSvc/core/ServiceLogs.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/Reporter.h"

#include "LogTestSupport.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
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

// Threads that log over and over until the object goes.
class LoggingThreads {
public:
    LoggingThreads(int count, void (*logOnce)(int thread))
    {
        for (int t = 0; t < count; ++t) {
            m_threads.emplace_back([this, t, logOnce] {
                while (!m_stop)
                    logOnce(t);
            });
        }
    }
    ~LoggingThreads()
    {
        m_stop = true;
        for (auto& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

void LogBusy(int) { CReporter::LogInfo("busy"); }

TEST(LogConcurrency, LogDeletedWhileThreadsLog)
{
    olixtest::TempDataRoot root;
    LoggingThreads threads(4, LogBusy);
    for (int round = 0; round < 20; ++round) {
        CReporter::GetInstance();
        CReporter::DeleteInstance();
    }
}

// Threads log through the files while the service opens and closes them: a close returns only
// once no call still writes through the files it gives back.
TEST(LogConcurrency, LogFilesCloseWhileThreadsLog)
{
    olixtest::TempDataRoot root;
    fs::create_directories(root.Path() / "Windows" / "OLIXData");
    std::ofstream(root.Path() / "Windows" / "OLIXData" / "Config.txt") << "LOG_FILE_ENABLE = 1\nDIAG_ENABLE = 1\n";
    auto manager = std::make_unique<CFileManager>();
    {
        LoggingThreads threads(4, [](int t) {
            CReporter::LogError("thread %d", t);
            CReporter::LogDiagnostic("thread %d", t);
        });
        for (int round = 0; round < 50; ++round) {
            ServiceLogs logs = OpenServiceLogs(*manager);
            CloseServiceLogs(*manager, logs);
        }
    }
    manager.reset();
    CConfigManager::DeleteInstance();
}

// A context that knows whether it is bound to the log now.
struct ListenerContext {
    std::atomic<bool> bound{false};
};
std::atomic<int> g_misuses{0};

// Checks on entry and again after giving up the processor, so that a call still under way when
// its binding is removed has a wide window to see it.
void CheckContext(void* context, uint32_t, const char*)
{
    auto* c = static_cast<ListenerContext*>(context);
    for (int look = 0; look < 2; ++look) {
        if (!c || !c->bound) {
            ++g_misuses;
            return;
        }
        std::this_thread::yield();
    }
}

// Listeners are bound and unbound while threads log: a listener is called only with its own
// context, and never once its binding has been removed.
TEST(LogConcurrency, AListenerIsOnlyCalledWithItsOwnContext)
{
    olixtest::TempDataRoot root;
    CReporter* log = CReporter::GetInstance();
    ListenerContext contexts[2];
    {
        LoggingThreads threads(3, LogBusy);
        for (int i = 0; i < 20000; ++i) {
            ListenerContext& context = contexts[i % 2];
            context.bound = true;
            log->SetListener(&CheckContext, &context);
            log->SetListener(nullptr, nullptr);
            context.bound = false;
        }
    }
    EXPECT_EQ(g_misuses.load(), 0);
}

// The listener of the log's first line keeps making log calls of its own (nested in that first
// one, so under way for the whole deletion) until the log is being deleted, and a while after.
struct NestedCaller {
    static void OnLine(void* context, uint32_t, const char*)
    {
        thread_local bool inside = false;
        if (inside)
            return;
        inside = true;
        auto* self = static_cast<NestedCaller*>(context);
        self->entered = true;
        for (int after = 0; after < 2000;) {
            CReporter::LogInfo("nested");
            after += self->deleting;
        }
        inside = false;
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> deleting{false};
};

TEST(LogConcurrency, CallsUnderWayNeverMakeANewLogWhileItIsDeleted)
{
    olixtest::TempDataRoot root;
    for (int round = 0; round < 300; ++round) {
        NestedCaller caller;
        CReporter::GetInstance()->SetListener(&NestedCaller::OnLine, &caller);
        std::thread thread([] { CReporter::LogInfo("outer"); });
        ASSERT_TRUE(logtest::WaitFor([&] { return caller.entered.load(); }));
        caller.deleting = true;
        CReporter::DeleteInstance();
        thread.join();
        ASSERT_FALSE(CReporter::Exists()) << "a call made during the deletion made a new log, round " << round;
    }
}

} // namespace
