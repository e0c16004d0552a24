// The corrections' share of the module line, on a clock the test moves: a flood passes at half the
// line's rate, a base station's ordinary stream passes whole.
#include "Host/OLIXSvc/control/CorrectionLineShare.h"
#include "Platform/ManualClock.h"

#include <gtest/gtest.h>

namespace {

// Half of what 230400 baud carries with 8 data bits, odd parity and a stop bit (11 bits a byte).
constexpr double kHalfTheLine = 230400.0 / 11 / 2;

struct Stream {
    const char* what;
    uint32_t block;   // bytes a block
    uint32_t everyUs; // one block this often
    double atLeast; // of what is offered, what passes
    double atMost;
};

TEST(CorrectionLineShare, PassesAnOrdinaryStreamWholeAndAFloodAtHalfTheLine)
{
    constexpr double kSeconds = 20;
    const Stream streams[] = {
        {"a base station, 1 KB/s", 150, 150'000, 1.0, 1.0},
        {"large blocks, 6 KB/s", 6144, 1'000'000, 1.0, 1.0},
        // 100 KB/s offered: about a tenth passes, never more than the share and what it saved at the start.
        {"a flood", 100, 1'000, (kHalfTheLine * kSeconds - 100) / 100'000 / kSeconds,
            (kHalfTheLine * (kSeconds + 0.25) + 100) / 100'000 / kSeconds},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.what);
        plat::ManualClock clock;
        CCorrectionLineShare share;
        double offered = 0, passed = 0;
        for (uint64_t us = 0; us < kSeconds * 1e6; us += s.everyUs) {
            offered += s.block;
            passed += share.Take(s.block) ? s.block : 0;
            clock.AdvanceSteadyNs(s.everyUs * 1000ull);
        }
        EXPECT_GE(passed / offered, s.atLeast - 1e-9);
        EXPECT_LE(passed / offered, s.atMost + 1e-9);
    }
}

} // namespace
