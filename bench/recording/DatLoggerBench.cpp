// What one measurement epoch costs the ".dat" logger's caller, and how many epochs (a record 27 of
// 44 satellites with 3 signals each, and a record 29) the logger and its file writer put on disk per
// second.
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/recording/DatFilePlace.h"
#include "Host/OLIXSvc/recording/DatLogger.h"
#include "Platform/DataRoot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A full epoch: 44 satellites, each with 3 valid signals.
std::unique_ptr<CMeasurementPacket> FullEpoch()
{
    auto packet = std::make_unique<CMeasurementPacket>();
    packet->SetSubId(1);
    MeasurementRecord& m = packet->GetRecord();
    m.timeStatus = 3;
    m.gpsWeek = 2300;
    for (uint32_t k = 0; k < MeasurementRecord::kChannels; ++k) {
        ChannelBlock& b = m.channels[k];
        std::fill(std::begin(b.signalMap), std::end(b.signalMap), int8_t(-1));
        b.satelliteNumber = static_cast<uint8_t>(k + 1);
        b.system = static_cast<uint8_t>(k % 4 == 1 ? 2 : 0);
        b.signalRecordCount = 3;
        b.signalMap[1] = 0;
        b.pageSends = 1;
        b.baseValue1 = 2.2e7 + k;
        b.rateValue = 100.0f;
        const uint8_t codes[3] = {3, 6, 12};
        for (uint32_t j = 0; j < 3; ++j) {
            SignalRecord& s = b.signals[j];
            s.signalType = b.system == 2 ? static_cast<uint8_t>(11 + j) : codes[j];
            s.pageSendable = 1;
            s.signalValue = 1.0e6 + j;
            s.offset1 = 1.5f;
            s.signalLevel = 420;
            s.counter = k;
        }
    }
    return packet;
}

// Epochs handed to a logger as the state manager hands them, for a batch of `kEpochs`, until the
// file writer has written the last record. The caller waits only while the pool is empty.
void BM_DatEpochsToDisk(benchmark::State& state)
{
    constexpr int kEpochs = 500;
    const fs::path root = fs::temp_directory_path() / ("olix-dat-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    (void)plat::SetDataRoot(root);
    const auto epoch = FullEpoch();
    auto fix = std::make_unique<CPositionFixPacket>();
    fix->Fix().valid = 1;
    fix->Fix().usedCount = 12;
    for (auto _ : state) {
        auto files = std::make_unique<CFileManager>();
        auto receiver = std::make_unique<CReceiverState>(*files, *CPellowHostManager::GetInstance());
        receiver->SetCurrentFix(*fix);
        receiver->StorePacket(*epoch); // the fix's record 29 lists the epoch's satellites
        auto* logger = static_cast<CDatLogger*>(files->CreateFile(eFileDat));
        if (!logger || !logger->OpenRecording(datfiles::kRecordingFolder, "bench")) {
            state.SkipWithError("no .dat file");
            break;
        }
        auto& pool = static_cast<CDatRecordPool&>(logger->Pool());
        for (int i = 0; i < kEpochs; ++i) {
            while (pool.FreeCount() < 2)
                std::this_thread::yield();
            (void)logger->HandlePacket(epoch.get(), receiver.get());
            (void)logger->HandlePacket(fix.get(), receiver.get());
        }
        files->CloseAll(); // returns once everything queued is on disk
        state.PauseTiming();
        receiver.reset();
        files.reset();
        fs::remove(root / "Windows" / "OLIXData" / "Dat" / "bench.dat");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEpochs);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kEpochs * 2, benchmark::Counter::kIsRate);
    CConfigManager::DeleteInstance();
    CReporter::DeleteInstance();
    fs::remove_all(root);
}
BENCHMARK(BM_DatEpochsToDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
