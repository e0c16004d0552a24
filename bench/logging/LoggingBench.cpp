// What a log line costs the calling thread, and how many text records the file writer puts on disk
// per second.
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ServiceLogs.h"
#include "Platform/DataRoot.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;

fs::path MakeRoot()
{
    fs::path root = fs::temp_directory_path() / ("olix-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "Windows" / "OLIXData");
    std::ofstream(root / "Windows" / "OLIXData" / "Config.txt") << "LOG_FILE_ENABLE = 1\n";
    (void)plat::SetDataRoot(root);
    return root;
}

// A line logged with the main and error logs attached: formatting, the text record, both queues.
void BM_LogCall(benchmark::State& state)
{
    fs::path root = MakeRoot();
    auto manager = std::make_unique<CFileManager>();
    ServiceLogs logs = OpenServiceLogs(*manager);
    int i = 0;
    for (auto _ : state) {
        CReporter::LogInfo("bench line %d with a value %s", ++i, "text");
        if (i % 64 == 0) {
            // Let the writer keep up, so that the call is measured with records to take.
            state.PauseTiming();
            while (manager->GetTextPool().FreeCount() < 64)
                std::this_thread::yield();
            state.ResumeTiming();
        }
    }
    CloseServiceLogs(*manager, logs);
    manager.reset();
    CConfigManager::DeleteInstance();
    fs::remove_all(root);
}
BENCHMARK(BM_LogCall)->Repetitions(5)->ReportAggregatesOnly(true);

// A line of the fix manager's kind with no file attached: what every line costs its caller before
// any file does (formatting, the seconds field, the copy for the log's thread). `threads` callers
// log at once, as the receive path and the fix manager do.
void BM_LogLineAlone(benchmark::State& state)
{
    if (state.thread_index() == 0)
        (void)CReporter::GetInstance();
    double timeOfWeek = 345600.0;
    for (auto _ : state) {
        CReporter::LogInfo("PosMgrFix PutFix %.1f %d %d", timeOfWeek, 1, 1);
        timeOfWeek += 1.0;
    }
}
BENCHMARK(BM_LogLineAlone)->Threads(1)->Threads(2)->Repetitions(5)->ReportAggregatesOnly(true);

// 100,000 text records from one producer to disk, until the writer has written the last one.
void BM_WriterThroughput(benchmark::State& state)
{
    fs::path root = MakeRoot();
    constexpr int kRecords = 100000;
    for (auto _ : state) {
        auto manager = std::make_unique<CFileManager>();
        CLogFile* file = manager->CreateFile(5);
        file->Open("\\Bench", "Throughput.txt");
        for (int i = 0; i < kRecords;) {
            if (file->WriteText("0123.456 a log line of typical length for the throughput run\r\n"))
                ++i;
            else
                std::this_thread::yield(); // pool or queue full: the writer is behind
        }
        manager->CloseAll(); // returns once everything queued is on disk
        state.PauseTiming();
        manager.reset();
        fs::remove(root / "Bench" / "Throughput.txt");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    CReporter::DeleteInstance();
    fs::remove_all(root);
}
BENCHMARK(BM_WriterThroughput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
