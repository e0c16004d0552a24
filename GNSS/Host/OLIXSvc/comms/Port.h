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
    // Drops the output queued for the port and ends the write under way (a port taken over by a
    // line break). A port that writes at once has nothing queued.
    virtual void DropQueuedOutput() {}
    // The bytes are copied or written before Write returns.
    virtual bool Write(const uint8_t* data, uint32_t count) = 0;
    // Writes a shared copy: false (nothing written) when it would eat into the room kept for
    // addressed output. A port that keeps no such room writes it as any other block.
    virtual bool WriteShared(const uint8_t* data, uint32_t count) { return Write(data, count); }
    // Writes an answer to the port's own request: a port that throttles its requests holds it until
    // its output has room, within a bound; others write it as any other block.
    virtual bool WriteAnswer(const uint8_t* data, uint32_t count) { return Write(data, count); }
    // Write, WriteShared or WriteAnswer, as `output` says.
    bool WriteAs(OutputClass output, const uint8_t* data, uint32_t count)
    {
        switch (output) {
        case OutputClass::Shared:
            return WriteShared(data, count);
        case OutputClass::Answer:
            return WriteAnswer(data, count);
        default:
            return Write(data, count);
        }
    }
    // Whether the port's output can take the answers of one more request now. A port that holds
    // answers back passes on what now fits first. Its reader frames no further request until it can,
    // so a client that asks faster than it reads is slowed, never answered in part.
    virtual bool TakesRequests() { return true; }
    virtual bool IsOpen() = 0;
    // Only ports that can see a line break keep the monitor.
    virtual bool SetPortMonitor(CPortMonitor* /*monitor*/) { return false; }
};
