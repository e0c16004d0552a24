// Any bytes as a binary record file: records are read one after the other as the file writer
// reads them, header then body, and every accepted record must hold what its bytes say.
#include "Host/OLIXSvc/core/BinaryRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CBinaryRecord* record = new CBinaryRecord;
    size_t pos = 0;
    while (size - pos >= record->GetHeaderSize()) {
        if (!record->ParseHeader(data + pos, record->GetHeaderSize()))
            break;
        pos += record->GetHeaderSize();
        uint32_t body = record->GetBodySize();
        if (body > size - pos || !record->ParseBody(data + pos, body))
            break;
        pos += body;
        uint32_t sum = 0;
        for (uint32_t i = 0; i < record->Length(); ++i)
            sum += record->Data()[i];
        if (record->Length() > CBinaryRecord::kMaxData || static_cast<uint16_t>(sum) != record->Checksum())
            __builtin_trap();
    }
    return 0;
}
