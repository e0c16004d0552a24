// Feeds any bytes to the "NMEAStreamOpt" record reader, record after record. Beyond not crashing,
// every whole record must be written back byte for byte: no field is lost or reordered.
#include "Host/OLIXSvc/output/NMEAPortOptions.h"
#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto reader = std::make_unique<CByteReader>(data, size, true);
    auto writer = std::make_unique<CByteWriter>(true, CByteWriter::kNoEscape);
    NMEAPortOptions options;
    while (options.Read(*reader)) {
        options.Write(*writer);
        if (writer->Length() > CByteWriter::kCapacity - NMEAPortOptions::kFileRecordSize)
            break;
    }
    if (std::memcmp(writer->Data(), data, writer->Length()) != 0)
        std::abort();
    return 0;
}
