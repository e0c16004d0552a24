/*
 * Runs each input through one reused module frame parser, reset so inputs stay independent.
 */
#include "ChunkedFeed.h"

#include "Host/OLIXSvc/wire/OLIXPacketParser.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto parser = std::make_unique<OLIXPacketParser>();
    parser->Reset();
    FeedInChunks(*parser, data, size);
    return 0;
}
