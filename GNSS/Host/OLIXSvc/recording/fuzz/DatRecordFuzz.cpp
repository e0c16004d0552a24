// Reads the input as a ".dat" file, record by record, through both decoding paths, and checks that
// what decodes encodes to a fixed point: decoding the encoded bytes and encoding again gives the
// same bytes. Readers must never write past their field structures, whatever the counts say.
#include "Host/OLIXSvc/recording/DatRecord.h"

#include <cstring>
#include <memory>

namespace {

struct Records {
    CDatRecord first;
    CDatRecord second;
};

void CheckFixedPoint(Records& records)
{
    static uint8_t once[CDatRecord::kMaxBytes];
    static uint8_t twice[CDatRecord::kMaxBytes];
    uint32_t onceCount = 0;
    uint32_t twiceCount = 0;
    if (!records.first.Serialize(once, sizeof once, onceCount))
        return;
    if (!records.second.ParseBody(once, onceCount) || !records.second.Serialize(twice, sizeof twice, twiceCount))
        __builtin_trap();
    if (twiceCount != onceCount || std::memcmp(once, twice, onceCount) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto records = std::make_unique<Records>();
    // The whole rest of the input handed over at once, as a reader with a long buffer would.
    records->first.ParseBody(data, static_cast<uint32_t>(size));
    size_t offset = 0;
    while (size - offset >= CDatRecord::kHeaderSize) {
        CDatRecord& record = records->first;
        if (!record.ParseHeader(data + offset, CDatRecord::kHeaderSize))
            break;
        uint32_t total = record.TotalLength();
        if (total > size - offset)
            break;
        record.Decode(data + offset + CDatRecord::kHeaderSize, record.GetBodySize());
        if (record.ParseBody(data + offset, total))
            CheckFixedPoint(*records);
        offset += total;
    }
    return 0;
}
