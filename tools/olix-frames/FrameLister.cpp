/*
 * Feeds a byte stream through one OLIXPacketParser in 4096-byte chunks. Each frame the parser
 * yields is printed through a module packet created for that frame's id.
 */
#include "FrameLister.h"
#include "PayloadFields.h"

#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"

#include <memory>

namespace {

void PrintFrame(const OLIXRawPacket& raw, std::FILE* out, bool fields)
{
    const auto packet = CreateModulePacket(raw.id);
    // Describe runs even when Parse fails, so the line still appears, marked as not decoded;
    // fields are printed only for decoded payloads.
    const bool decoded = packet->Parse(raw);
    char description[256];
    packet->Describe(description, sizeof description);
    std::fprintf(out, "%3u %2u %5u  %s%s\n", raw.id, raw.subId, raw.length, description,
        decoded ? "" : " (payload not decoded)");
    if (fields && decoded)
        PrintPayloadFields(*packet, out);
}

} // namespace

unsigned ListFrames(std::istream& in, std::FILE* out, bool fields)
{
    auto parser = std::make_unique<OLIXPacketParser>();
    std::fprintf(out, " id sub length  description\n");
    unsigned frames = 0;
    char chunk[4096];
    // The gcount test lets the last short chunk through, because that read fails at end of file
    // after taking bytes.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(chunk);
        const auto count = static_cast<uint32_t>(in.gcount());
        uint32_t consumed = 0;
        // The loop ends only as ParseData moves consumed up to count.
        while (consumed < count) {
            if (const OLIXRawPacket* raw = parser->ParseData(bytes + consumed, count - consumed, &consumed)) {
                PrintFrame(*raw, out, fields);
                ++frames;
            }
        }
    }
    return frames;
}
