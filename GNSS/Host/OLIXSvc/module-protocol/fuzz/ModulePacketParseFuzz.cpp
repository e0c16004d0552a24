// A frame record from fuzz data (id, sub-ID, payload) parsed by its packet class. Whatever parses
// must describe itself and encode to a frame that parses again into the same packet: the same
// frame once more, the same describe text and log name.
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Text {
    char describe[256];
    char logName[32];
};

Text TextOf(const COLIXPacketBase& packet)
{
    Text text{};
    packet.Describe(text.describe, sizeof text.describe);
    packet.GetLogName(text.logName, sizeof text.logName);
    return text;
}

} // namespace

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
    const Text text = TextOf(*packet);
    if (!parsed)
        return 0;
    auto frame = std::make_unique<OLIXRawPacket>();
    if (!packet->Encode(*frame))
        return 0;
    auto parser = std::make_unique<OLIXPacketParser>();
    uint32_t consumed = 0;
    const OLIXRawPacket* back = parser->ParseData(frame->data, frame->length, &consumed);
    if (!back)
        std::abort();
    const auto again = CreateModulePacket(raw->id);
    if (!again->Parse(*back))
        std::abort();
    auto frameAgain = std::make_unique<OLIXRawPacket>();
    if (!again->Encode(*frameAgain) || frameAgain->length != frame->length
        || std::memcmp(frameAgain->data, frame->data, frame->length) != 0)
        std::abort();
    const Text textAgain = TextOf(*again);
    if (std::strcmp(text.describe, textAgain.describe) != 0 || std::strcmp(text.logName, textAgain.logName) != 0)
        std::abort();
    return 0;
}
