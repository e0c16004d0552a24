#pragma once
// A record's bytes as the writer would put them in a file; empty when the record refuses to serialize.
#include "Host/OLIXSvc/recording/DatRecord.h"

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> EncodeRecord(CDatRecord* record)
{
    std::vector<uint8_t> bytes(CDatRecord::kWriterLimit);
    uint32_t count = 0;
    if (!record->Serialize(bytes.data(), bytes.size(), count))
        return {};
    bytes.resize(count);
    return bytes;
}
