// What the unnamed kernel objects cost a thread that finds them free: a mutex taken and released, a
// semaphore released and taken, an event set and waited for. None of these should enter the kernel.
#include "Platform/Event.h"
#include "Platform/Mutex.h"
#include "Platform/Semaphore.h"
#include "Platform/Wait.h"

#include <benchmark/benchmark.h>

namespace {

void MutexTakeRelease(benchmark::State& state)
{
    plat::Handle mutex = plat::CreateMutex(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(plat::WaitForSingleObject(mutex, plat::INFINITE));
        benchmark::DoNotOptimize(plat::ReleaseMutex(mutex));
    }
}
BENCHMARK(MutexTakeRelease);

void SemaphoreReleaseTake(benchmark::State& state)
{
    plat::Handle semaphore = plat::CreateSemaphore(0, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(plat::ReleaseSemaphore(semaphore, 1));
        benchmark::DoNotOptimize(plat::WaitForSingleObject(semaphore, plat::INFINITE));
    }
}
BENCHMARK(SemaphoreReleaseTake);

void EventSetWait(benchmark::State& state)
{
    plat::Handle event = plat::CreateEvent(false, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(plat::SetEvent(event));
        benchmark::DoNotOptimize(plat::WaitForSingleObject(event, plat::INFINITE));
    }
}
BENCHMARK(EventSetWait);

// A wait on several objects, the first of which is free.
void WaitAnyOfTwo(benchmark::State& state)
{
    plat::Handle objects[] = {plat::CreateEvent(true, true), plat::CreateEvent(false, false)};
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::WaitForMultipleObjects(2, objects, false, plat::INFINITE));
}
BENCHMARK(WaitAnyOfTwo);

} // namespace
