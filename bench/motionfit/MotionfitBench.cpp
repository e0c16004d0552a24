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
    int code = 0;
    // The code is overwritten on every iteration, so only the last fit's result is checked.
    for (auto _ : state) benchmark::DoNotOptimize(code = CalibrateAccelNative(samples.data(), 1000));
    if (code != 0) state.SkipWithError("the fit failed");
    // Each benchmark ends with `ReleaseWrapper`, after its last call into the library.
    ReleaseWrapper();
}
BENCHMARK(BM_CalibrateAccel1000)->Unit(benchmark::kMillisecond);

void BM_CalibrateMag1000(benchmark::State& state) {
    const auto samples = DeviceSamples(1000);
    int code = 0;
    for (auto _ : state) benchmark::DoNotOptimize(code = CalibrateMagNative(samples.data(), 1000));
    if (code != 0) state.SkipWithError("the fit failed");
    ReleaseWrapper();
}
BENCHMARK(BM_CalibrateMag1000)->Unit(benchmark::kMillisecond);

void BM_ApplyAccelCalibration(benchmark::State& state) {
    const auto samples = DeviceSamples(1000);
    // The calibration runs once, outside the timed loop, and its result is not checked; the loop
    // times only applying it to the first sample.
    CalibrateAccelNative(samples.data(), 1000);
    SensorSample out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetCalibratedAccelNative(&samples[0], &out));
        // `ClobberMemory` makes the write to `out` count as observed on every iteration, so the
        // repeated calls are not folded away.
        benchmark::ClobberMemory();
    }
    ReleaseWrapper();
}
BENCHMARK(BM_ApplyAccelCalibration);

// 1,000 static poses of both sensors, the field 60° from gravity, the magnetometer mounted turned.
void BM_CalibrateMagAccelAndAlign1000(benchmark::State& state) {
    const Quaternion mounting = sim::AxisAngle({0.3, -0.5, 0.8}, 0.17);
    std::vector<SensorSample> accel, mag;
    sim::Noise noise(0.002, 4);
    for (const Quaternion& attitude : sim::SphereAttitudes(1000)) {
        // Each pose rotates a fixed vector by the conjugate attitude and adds noise; the
        // magnetometer sample is also rotated by the conjugate of `mounting`.
        accel.push_back(sim::Sample(noise.Add(sim::Rotate(attitude.Conjugate(), {0, 0, -1})), 4e-6));
        // The field vector has unit length: 0.5² + 0.8660254² = 0.25 + 0.75 = 1.
        const sim::Vec3 field = sim::Rotate(attitude.Conjugate(), {0, 0.5, -0.8660254037844386});
        mag.push_back(sim::Sample(noise.Add(sim::Rotate(mounting.Conjugate(), field)), 4e-6));
    }
    int code = 0;
    for (auto _ : state) benchmark::DoNotOptimize(code = CalibrateMagAccelAndAlignNative(mag.data(), accel.data(), 1000));
    if (code != 0) state.SkipWithError("the fit failed");
    ReleaseWrapper();
}
BENCHMARK(BM_CalibrateMagAccelAndAlign1000)->Unit(benchmark::kMillisecond);

// Three turns of 333 samples each (50 of them still) for the gyroscope and for the accelerometer.
void BM_FactoryCalibrateGyro1000(benchmark::State& state) {
    const sim::Turns t = sim::SimulateTurns(kDevice, 1.0, 283);
    const double identity[9] = {1, 0, 1, 0, 0, 1, 0, 0, 0}, q[4] = {1, 0, 0, 0}, dip = 0;
    int code = 0;
    for (auto _ : state) {
        // The calibration data is reset inside the timed loop, so every fit starts from the same
        // data and each iteration's time includes the reset.
        SetCalibrationDataNative(q, q, identity, identity, identity, &dip);
        // Each turn passes 333 samples with 50 marked still, which matches the 283 that
        // `SimulateTurns` is given plus 50.
        code = FactoryCalibrateGyroAndAlignNative(t.gyro[0].data(), 333, 50, t.gyro[1].data(), 333, 50,
                                                  t.gyro[2].data(), 333, 50, t.accel[0].data(), 333,
                                                  t.accel[1].data(), 333, t.accel[2].data(), 333);
        benchmark::DoNotOptimize(code);
    }
    if (code != 0) state.SkipWithError("the gyroscope calibration failed");
    ReleaseWrapper();
}
BENCHMARK(BM_FactoryCalibrateGyro1000)->Unit(benchmark::kMillisecond);

void BM_ApplyAlignedGyroCalibration(benchmark::State& state) {
    const double identity[9] = {1, 0, 1, 0, 0, 1, 0, 0, 0}, gyro[9] = {2, 0.1, 3, 0.5, -0.2, 4, 0.25, -0.5, 0.3};
    // `qGyro` has unit length: 0.81 + 0.01 + 0.09 + 0.09 = 1.
    const double q[4] = {1, 0, 0, 0}, qGyro[4] = {0.9, 0.1, -0.3, 0.3}, dip = 0;
    SetCalibrationDataNative(q, qGyro, identity, identity, gyro, &dip);
    const SensorSample in{1, 2, 3, 1, 0};
    SensorSample out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetCalibratedAndAlignedGyroNative(&in, &out));
        benchmark::ClobberMemory();
    }
    ReleaseWrapper();
}
BENCHMARK(BM_ApplyAlignedGyroCalibration);

// One orientation step with a turning gyroscope: calibration of the three samples, the field
// alignment and one filter update, as the service does per sample.
void BM_OrientationStep(benchmark::State& state) {
    const double identity[9] = {1, 0, 1, 0, 0, 1, 0, 0, 0}, q[4] = {1, 0, 0, 0}, dip = 0;
    SetCalibrationDataNative(q, q, identity, identity, identity, &dip);
    const SensorSample mag{0, 0.5, -0.8660254037844386, 1, 0}, accel{0.01, -0.02, -1, 1, 0};
    SensorSample gyro{0.01, -0.02, 0.5, 1, 0};
    double w, x, y, z, angle;
    int time = 0;
    for (auto _ : state) {
        // The gyroscope's time advances by 10 on every step, so no two filter updates see the same
        // sample time.
        gyro.time = time += 10;
        benchmark::DoNotOptimize(GetOrientationqNative(&mag, &accel, &gyro, &w, &x, &y, &z, &angle));
    }
    // One item is one orientation step, so the reported rate is steps per second.
    state.SetItemsProcessed(state.iterations());
    ReleaseWrapper();
}
BENCHMARK(BM_OrientationStep);

} // namespace
