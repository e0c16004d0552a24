// Both framings: the low bit of the first byte picks one.
#include "ChunkedFeed.h"

#include "Host/OLIXSvc/wire/ZEMPPacketParser.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto classic = std::make_unique<ZEMPPacketParser>(false);
    static auto newer = std::make_unique<ZEMPPacketParser>(true);
    if (size == 0)
        return 0;
    ZEMPPacketParser& parser = (data[0] & 1) ? *newer : *classic;
    parser.Reset();
    FeedInChunks(parser, data, size);
    return 0;
}
