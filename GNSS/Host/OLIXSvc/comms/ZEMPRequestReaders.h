#pragma once
// The payload reader of each ZEMP request id. A reader decides the form (category 1 query, 2 set)
// from the payload's length, reads the fields of the set form into the request's layout, and fails
// when a field is missing or, for the exact readers, when bytes are left over.
#include "Host/OLIXSvc/comms/ZEMPRequestFields.h"

#include <cstdint>

class CByteReader;

struct ZEMPRequestLayout {
    uint32_t id;
    bool subId;       // the id's low byte is a sub-id: repeated at the start of a classic frame's data
    bool classicOnly; // the reader applies only to classic frames
    // Null for requests without fields.
    bool (*read)(CByteReader& payload, ZEMPRequestFields& fields, uint32_t& category);
};

// The layout of a request id, or null when the id has no entry.
const ZEMPRequestLayout* FindZEMPRequestLayout(uint32_t id);
