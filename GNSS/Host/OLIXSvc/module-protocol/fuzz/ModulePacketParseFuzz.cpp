// A frame record from fuzz data (id, sub-ID, payload) parsed by its packet class. Whatever parses
// must describe itself, and encode to a frame that reads back to the same payload.
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size - 2 > OLIXRawPacket::kDataCapacity)
        return 0;
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->id = data[0];
    raw->subId = data[1] & 63;
    raw->length = static_cast<uint32_t>(size - 2);
    std::memcpy(raw->data, data + 2, size - 2);
    const auto packet = CreateModulePacket(raw->id);
    const bool parsed = packet->Parse(*raw);
    char text[256];
    packet->Describe(text, sizeof text);
    packet->GetLogName(text, 32);
    if (!parsed)
        return 0;
    auto frame = std::make_unique<OLIXRawPacket>();
    if (!packet->Encode(*frame))
        return 0;
    auto parser = std::make_unique<OLIXPacketParser>();
    uint32_t consumed = 0;
    const OLIXRawPacket* back = parser->ParseData(frame->data, frame->length, &consumed);
    if (!back || back->length != raw->length || std::memcmp(back->data, raw->data, raw->length) != 0)
        std::abort();
    return 0;
}
