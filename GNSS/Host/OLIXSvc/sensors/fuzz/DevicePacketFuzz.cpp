// Any bytes from the sensor board's or the rangefinder's port: each host frames them and reads its
// packets (samples, ranges, debug text, acknowledgements); whatever arrives, no event may carry more
// than four values or a value that is not a number.
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/sensors/LaserHost.h"
#include "Host/OLIXSvc/sensors/SensorHost.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The device's bytes as the port hands them to its host.
class BytePort : public CPort {
public:
    void Set(const uint8_t* data, size_t size)
    {
        m_data = data;
        m_left = size;
    }
    int32_t WaitForData(uint32_t) override { return GetRxCount(); }
    int32_t GetRxCount() override { return static_cast<int32_t>(m_left); }
    bool Read(uint8_t* buffer, uint32_t count) override
    {
        if (count > m_left)
            return false;
        std::memcpy(buffer, m_data, count);
        m_data += count;
        m_left -= count;
        return true;
    }
    bool Close() override { return true; }
    bool Purge(uint32_t) override { return true; }
    bool Write(const uint8_t*, uint32_t) override { return true; }
    bool IsOpen() override { return true; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_left = 0;
};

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
    static BytePort* port = new BytePort;
    static CSensorManager* manager = new CSensorManager(&CheckEvent);
    static CSensorHost* board = new CSensorHost(manager, port);
    static CLaserHost* rangefinder = new CLaserHost(manager, port);
    port->Set(data, size);
    board->HandleOLIXPacket();
    port->Set(data, size);
    rangefinder->HandleOLIXPacket();
    return 0;
}
