/*
 * Backs IElapsedClock with std::chrono::steady_clock through one shared static instance.
 */
#include "Host/OLIXSvc/comms/ElapsedClock.h"

#include <chrono>

namespace {
class SteadyClock final : public IElapsedClock {
public:
    bool CounterAvailable() const override { return true; }
    double NowSeconds() const override
    {
        // Fractional seconds since the clock's epoch; only differences matter.
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};
} // namespace

IElapsedClock& SteadyElapsedClock()
{
    static SteadyClock clock;
    return clock;
}
