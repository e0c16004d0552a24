// Costs of the calibration fits, of applying a calibration to one sample and of one orientation
// step, measured through the library's C interface.
#include "Sensor/Fusion/Motionfit.h"
#include "Sensor/Fusion/tests/Simulation.h"

#include <benchmark/benchmark.h>

namespace {

using namespace motionfit;

const sim::DeviceModel kDevice{{{{1020, 0, 0}, {15, 980, 0}, {-10, 25, 1005}}}, {30, -45, 12}};

std::vector<SensorSample> DeviceSamples(int n) {
    sim::Noise noise(2.0, 3);
    return sim::Readings(kDevice, sim::SphereDirections(n), noise, 4.0);
}

void BM_CalibrateAccel1000(benchmark::State& state) {
    const auto samples = DeviceSamples(1000);
    for (auto _ : state) benchmark::DoNotOptimize(CalibrateAccelNative(samples.data(), 1000));
    ReleaseWrapper();
}
BENCHMARK(BM_CalibrateAccel1000)->Unit(benchmark::kMillisecond);

void BM_CalibrateMag1000(benchmark::State& state) {
    const auto samples = DeviceSamples(1000);
    for (auto _ : state) benchmark::DoNotOptimize(CalibrateMagNative(samples.data(), 1000));
    ReleaseWrapper();
}
BENCHMARK(BM_CalibrateMag1000)->Unit(benchmark::kMillisecond);

void BM_ApplyAccelCalibration(benchmark::State& state) {
    const auto samples = DeviceSamples(1000);
    CalibrateAccelNative(samples.data(), 1000);
    SensorSample out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetCalibratedAccelNative(&samples[0], &out));
        benchmark::ClobberMemory();
    }
    ReleaseWrapper();
}
BENCHMARK(BM_ApplyAccelCalibration);

} // namespace
