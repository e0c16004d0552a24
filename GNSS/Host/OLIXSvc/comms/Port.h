#pragma once
// One channel through which the service reads and writes bytes: a serial line, a board channel or
// a recording file. One thread reads a port; any number of threads may write to it.
#include "Host/OLIXSvc/comms/OutputClass.h"

#include <cstdint>

class CPortMonitor;

class CPort {
public:
    virtual ~CPort() = default;

    // Received bytes waiting (> 0), 0 when nothing arrived within the time-out, -1 when the port
    // cannot wait (closed or failed).
    virtual int32_t WaitForData(uint32_t timeoutMs) = 0;
    virtual int32_t GetRxCount() = 0;
    // Delivers `count` bytes; callers ask GetRxCount first and never ask for more than it said.
    virtual bool Read(uint8_t* buffer, uint32_t count) = 0;
    virtual bool Close() = 0;
    // Flags as PurgeComm's; callers pass 15 (abort and clear both directions).
    virtual bool Purge(uint32_t flags) = 0;
    // The bytes are copied or written before Write returns.
    virtual bool Write(const uint8_t* data, uint32_t count) = 0;
    // Writes a shared copy: false (nothing written) when it would eat into the room kept for
    // addressed output. A port that keeps no such room writes it as any other block.
    virtual bool WriteShared(const uint8_t* data, uint32_t count) { return Write(data, count); }
    // Write or WriteShared, as `output` says.
    bool WriteAs(OutputClass output, const uint8_t* data, uint32_t count)
    {
        return output == OutputClass::Shared ? WriteShared(data, count) : Write(data, count);
    }
    virtual bool IsOpen() = 0;
    // Only ports that can see a line break keep the monitor.
    virtual bool SetPortMonitor(CPortMonitor* /*monitor*/) { return false; }
};
