// The line parsers and the corrections parser share one target: the first byte picks the parser.
#include "ChunkedFeed.h"

#include "Host/OLIXSvc/comms/CorrectionsParser.h"
#include "Host/OLIXSvc/comms/LineParser.h"

#include <memory>

namespace {
// A clock that moves 30 ms per reading, so that both block ends are reached.
class SteppingClock final : public IElapsedClock {
public:
    bool CounterAvailable() const override { return true; }
    double NowSeconds() const override { return m_now += 0.03; }

private:
    mutable double m_now = 0.0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SteppingClock clock;
    static auto ascii = std::make_unique<AsciiLineParser>();
    static auto breakLines = std::make_unique<BreakCommandParser>();
    static auto corrections = std::make_unique<CorrectionsParser>(clock);
    if (size == 0)
        return 0;
    PacketParser* parsers[] = {ascii.get(), breakLines.get(), corrections.get()};
    PacketParser& parser = *parsers[data[0] % 3];
    parser.Reset();
    FeedInChunks(parser, data, size);
    return 0;
}
