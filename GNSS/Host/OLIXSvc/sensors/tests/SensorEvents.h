/*
 * Records the sensor events that the sensor manager posts, in one process-wide list guarded by a
 * mutex. A test passes SensorEvents::Add as the manager's post function and drains the list with
 * Take. Take empties the list, so each call returns only what was posted since the previous call.
 * The free functions build what a board would hold for a scenario. FactoryRecordFor turns the
 * scenario's sensor errors into a calibration record, and Bytes serialises that record to its
 * stored size. SamplesOf fills a data packet's record with readings taken 10 ms apart.
 */
#pragma once
// Sensor events as the sensor manager posts them, recorded in place of the event library's server.
#include "CalibrationFiles.h"

#include "Host/OLIXSvc/sensors/SensorManager.h"

#include <array>
#include <mutex>
#include <utility>
#include <vector>

namespace olixtest {

struct PostedEvent {
    int32_t sensor;
    int64_t timeMs;
    std::array<float, 4> values;
    int32_t count;
    int32_t accuracy;
};

class SensorEvents {
public:
    static void Add(int32_t sensor, int64_t timeMs, const float* values, int32_t count, int32_t accuracy)
    {
        PostedEvent event{sensor, timeMs, {}, count, accuracy};
        // Values beyond the fourth are dropped, and unused slots stay zero from the braces above;
        // count is kept as given even when it is above 4.
        for (int32_t i = 0; i < count && i < 4; ++i)
            event.values[i] = values[i];
        std::lock_guard<std::mutex> guard(Lock());
        Events().push_back(event);
    }
    static std::vector<PostedEvent> Take()
    {
        std::lock_guard<std::mutex> guard(Lock());
        // The swap happens under the lock, so an Add from the host's thread lands either in the
        // returned vector or in the fresh empty one, never in neither.
        return std::exchange(Events(), {});
    }

private:
    static std::mutex& Lock()
    {
        // A function-local static is built once on first use, so Add may run on another thread
        // before any test has called Take.
        static std::mutex lock;
        return lock;
    }
    static std::vector<PostedEvent>& Events()
    {
        static std::vector<PostedEvent> events;
        return events;
    }
};

// The board's factory record, made from the scenario's sensor errors at `temperature`.
inline CalibrationRecord FactoryRecordFor(const devices::SensorMotionScenario& s, float temperature = 21.0f)
{
    CalibrationRecord record = CalibrationRecord::Identity();
    SetModel(record, CalibrationRecord::kAccelModel, ModelFor(s.accel));
    SetModel(record, CalibrationRecord::kGyroModel, ModelFor(s.gyro));
    SetModel(record, CalibrationRecord::kMagModel, ModelFor(s.mag, s.fieldStrength));
    record.f[CalibrationRecord::kTemperature] = temperature;
    return record;
}

inline std::vector<uint8_t> Bytes(const CalibrationRecord& record)
{
    std::vector<uint8_t> bytes(CalibrationRecord::kBytes);
    record.ToBytes(bytes.data());
    return bytes;
}

// One packet's record of `count` samples of the scenario from `seconds` on, 10 ms apart.
inline SensorDataRecord SamplesOf(const devices::SensorMotionScenario& s, double seconds, uint16_t count,
                                  std::mt19937* noise = nullptr)
{
    SensorDataRecord record{};
    record.count = count;
    for (uint16_t i = 0; i < count; ++i) {
        // Sample i reads the truth at seconds + 0.01 * i, so seconds 2.0 with count 3 reads 2.00,
        // 2.01 and 2.02; noise is handed through unchanged.
        const devices::BoardReading r = devices::ReadBoard(s, s.TruthAt(seconds + 0.01 * i), noise);
        SensorBoardSample& out = record.samples[i];
        // Only the sensor values and temperature are filled; each sample's own time word is left
        // at zero.
        out.time = 0;
        for (int axis = 0; axis < 3; ++axis) {
            out.accelerometer[axis] = r.accel[axis];
            out.magnetometer[axis] = r.mag[axis];
            out.gyroscope[axis] = r.gyro[axis];
        }
        out.temperature = r.temperature;
    }
    return record;
}

} // namespace olixtest
