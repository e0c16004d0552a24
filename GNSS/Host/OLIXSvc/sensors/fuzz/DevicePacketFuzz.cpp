// Any bytes from the sensor board's or the rangefinder's port: each host frames them and reads its
// packets (samples, ranges, debug text, acknowledgements); whatever arrives, no event may carry more
// than four values or a value that is not a number.
#include "Host/OLIXSvc/comms/tests/BytePort.h"
#include "Host/OLIXSvc/sensors/LaserHost.h"
#include "Host/OLIXSvc/sensors/SensorHost.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void CheckEvent(int32_t, int64_t, const float* values, int32_t count, int32_t)
{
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
    static CSensorManager* manager = new CSensorManager(&CheckEvent);
    static CSensorHost* board = new CSensorHost(manager, port);
    static CLaserHost* rangefinder = new CLaserHost(manager, port);
    port->Set(data, size);
    board->HandleOLIXPacket();
    port->Set(data, size);
    rangefinder->HandleOLIXPacket();
    return 0;
}
