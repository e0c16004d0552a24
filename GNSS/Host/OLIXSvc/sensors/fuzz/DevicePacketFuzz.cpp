// Any bytes from the sensor board's or the rangefinder's port: each host frames them and reads its
// packets (samples, ranges, debug text, acknowledgements); whatever arrives, no event may carry more
// than four values or a value that is not a number, nor a negative time, nor a time outside the GPS
// week unless the board sent it as plain milliseconds (taken as they come). A factory record is held,
// so that the samples also go through the calibration and orientation.
#include "Host/OLIXSvc/comms/tests/BytePort.h"
#include "Host/OLIXSvc/sensors/CalibrationRecord.h"
#include "Host/OLIXSvc/sensors/LaserHost.h"
#include "Host/OLIXSvc/sensors/SensorHost.h"
#include "Sensor/Senslink/Senslink.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int64_t kWeekMs = 604800000;

CSensorHost* board = nullptr;

void CheckEvent(int32_t sensor, int64_t timeMs, const float* values, int32_t count, int32_t)
{
    const bool plainTime = sensor != SENSOR_RANGE && !board->TimedByTick();
    if (timeMs < 0 || (timeMs >= kWeekMs && !plainTime))
        __builtin_trap();
    if (count < 0 || count > 4)
        __builtin_trap();
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once and kept to the end of the process: their threads never run, and the platform they
    // stand on is gone by the time static objects would be destroyed.
    static olixtest::BytePort* port = new olixtest::BytePort;
    static CSensorManager* manager = [] {
        auto* made = new CSensorManager(&CheckEvent);
        uint8_t factory[CalibrationRecord::kBytes];
        CalibrationRecord::Identity().ToBytes(factory);
        (void)made->LoadCalibration(factory, sizeof factory);
        return made;
    }();
    if (!board)
        board = new CSensorHost(manager, port);
    static CLaserHost* rangefinder = new CLaserHost(manager, port);
    port->Set(data, size);
    board->HandleOLIXPacket();
    port->Set(data, size);
    rangefinder->HandleOLIXPacket();
    return 0;
}
