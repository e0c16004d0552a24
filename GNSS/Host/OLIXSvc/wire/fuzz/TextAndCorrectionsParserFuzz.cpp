// The line parsers and the corrections parser share one target: the first byte picks the parser.
#include "ChunkedFeed.h"

#include "Host/OLIXSvc/wire/CorrectionsParser.h"
#include "Host/OLIXSvc/wire/LineParser.h"
#include "Platform/ManualClock.h"

#include <memory>

namespace {
// A clock that moves 30 ms per reading, so that both block ends are reached.
class SteppingClock final : public plat::ManualClock {
public:
    uint64_t SteadyNanoseconds() override
    {
        AdvanceSteadyNs(30'000'000);
        return ManualClock::SteadyNanoseconds();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SteppingClock clock;
    static auto ascii = std::make_unique<AsciiLineParser>();
    static auto breakLines = std::make_unique<BreakCommandParser>();
    static auto corrections = std::make_unique<CorrectionsParser>();
    if (size == 0)
        return 0;
    PacketParser* parsers[] = {ascii.get(), breakLines.get(), corrections.get()};
    PacketParser& parser = *parsers[data[0] % 3];
    parser.Reset();
    FeedInChunks(parser, data, size);
    return 0;
}
