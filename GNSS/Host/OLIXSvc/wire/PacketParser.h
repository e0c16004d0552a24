#pragma once
// A stream parser turns the bytes of a port, in chunks of any size, into complete units (a frame,
// a block of correction bytes, a line) delivered in the parser's own output record.
#include "Host/OLIXSvc/wire/OLIXRawPacket.h"

#include <cstdint>

class PacketParser {
public:
    virtual ~PacketParser() = default;

    // Takes bytes until a unit completes or the chunk ends and adds the number taken to
    // `consumed` (never sets it). Returns the output record when a unit completed in this call;
    // it stays valid until the next ParseData or Reset. The caller calls again with the rest.
    virtual const OLIXRawPacket* ParseData(const uint8_t* bytes, uint32_t count, uint32_t* consumed) = 0;
    // Drops any partial unit.
    virtual void Reset() = 0;
    // Units refused since the last call (damaged or oversized) that the parser did not log itself;
    // its owner logs them.
    virtual uint32_t TakeRefusedCount() { return 0; }
};
