// What a read of the platform's UTC clock costs while the data root keeps its offset in a file.
#include "Platform/Clock.h"
#include "Platform/DataRoot.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

void UtcClockRead(benchmark::State& state)
{
    char folder[] = "/tmp/olix-clock-bench-XXXXXX";
    if (!::mkdtemp(folder) || !plat::SetDataRoot(folder)) {
        state.SkipWithError("no data root");
        return;
    }
    plat::SYSTEMTIME time{2014, 11, 0, 12, 10, 20, 30, 0};
    if (!plat::SetSystemTime(time))
        state.SkipWithError("the clock cannot be set");
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::GetSystemTimeAsFileTime());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(UtcClockRead);

} // namespace
