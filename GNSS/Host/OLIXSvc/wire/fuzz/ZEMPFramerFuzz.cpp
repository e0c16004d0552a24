// Frames fuzz data with the ZEMP writer and reads it back: whatever the writer reports as written
// must parse to the same id and data.
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ZEMPPacketParser.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool newer = data[0] & 1;
    uint32_t id = (static_cast<uint32_t>(data[1]) << 8) | data[2];
    if (data[0] & 2)
        id >>= 8;
    // Id bytes travel as they are: an id byte equal to the frame's DLE or ETX cannot be read back.
    const uint8_t dle = newer ? 0x80 : 0x10;
    const uint8_t high = static_cast<uint8_t>(id > 0xFF ? id >> 8 : id);
    if (high == dle || high == (newer ? 0x01 : 0x03) || (newer && id > 0xFF && ((id & 0xFF) == dle || (id & 0xFF) == 0xFF)))
        return 0;
    if (!newer && id > 0xFF && (id & 0xFF) == dle)
        return 0;
    auto writer = std::make_unique<CByteWriter>(false, 0x10);
    writer->BeginPacket(newer, id);
    writer->PutBytes(data + 3, static_cast<uint32_t>(size - 3));
    if (!writer->EndPacket())
        return 0;
    auto parser = std::make_unique<ZEMPPacketParser>(newer);
    uint32_t consumed = 0;
    const OLIXRawPacket* unit = parser->ParseData(writer->Data(), writer->Length(), &consumed);
    if (!unit || consumed != writer->Length())
        std::abort();
    if (unit->id != (newer ? id : high))
        std::abort();
    const size_t extraIdBytes = (!newer && id > 0xFF) ? 1 : 0;
    if (unit->length != size - 3 + extraIdBytes || std::memcmp(unit->data + extraIdBytes, data + 3, size - 3) != 0)
        std::abort();
    return 0;
}
