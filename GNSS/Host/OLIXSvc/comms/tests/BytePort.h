#pragma once
// A device port that hands its host the bytes it is set to, as a device's line would, and takes
// whatever the host writes.
#include "Host/OLIXSvc/comms/Port.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace olixtest {

class BytePort : public CPort {
public:
    // The bytes waiting from now on; they must outlive their reads.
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

} // namespace olixtest
