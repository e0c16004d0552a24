// The corrections' share of the module line, on a clock the test moves: half of what the line carries
// at its settings; a flood passes at that rate, a base station's stream and its epoch's burst pass
// whole, and what a quiet line saves up is one second's worth.
#include "Host/OLIXSvc/control/CorrectionLineShare.h"
#include "Platform/ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The module port's default line, 230400 baud with 8 data bits, odd parity and a stop bit (11 bits
// a character), and half of it.
constexpr double kDefaultLine = 230400.0 / 11;
constexpr double kHalfTheLine = kDefaultLine / 2;

TEST(CorrectionLineShare, TheLineCarriesItsBaudOverTheBitsOfACharacter)
{
    struct Case {
        const char* what;
        uint32_t baudIndex, dataBitsIndex, parityIndex, stopBitsIndex;
        double bytesPerSecond;
    };
    const Case cases[] = {
        {"230400 8O1: start, 8, parity, stop", 12, 3, 1, 0, 230400.0 / 11},
        {"9600 8N1: start, 8, stop", 7, 3, 0, 0, 9600.0 / 10},
        {"115200 7E2: start, 7, parity, 2 stop", 11, 2, 2, 1, 115200.0 / 11},
        {"460800 5 data, unrecognised parity (none), 1 stop", 13, 0, 5, 0, 460800.0 / 7},
        {"38400 6M1: start, 6, parity, stop", 9, 1, 3, 0, 38400.0 / 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortEntry line{};
        line.baudIndex = c.baudIndex;
        line.dataBitsIndex = c.dataBitsIndex;
        line.parityIndex = c.parityIndex;
        line.stopBitsIndex = c.stopBitsIndex;
        EXPECT_DOUBLE_EQ(CCorrectionLineShare::LineBytesPerSecond(line), c.bytesPerSecond);
    }
}

struct Stream {
    const char* what;
    uint32_t block;          // bytes a block
    uint32_t blocksPerBurst; // written back to back, `gapUs` apart
    uint32_t gapUs;
    uint32_t everyUs; // one burst this often
    uint32_t quietSeconds; // before the stream begins
    double atLeast; // of what is offered, what passes
    double atMost;
};

TEST(CorrectionLineShare, PassesAnOrdinaryStreamWholeAndAFloodAtHalfTheLine)
{
    constexpr double kSeconds = 20;
    // 100 KB/s offered: about a tenth passes, never more than the share and the second it saved.
    constexpr double kFloodAtLeast = (kHalfTheLine * kSeconds - 100) / 100'000 / kSeconds;
    constexpr double kFloodAtMost = (kHalfTheLine * (kSeconds + 1) + 100) / 100'000 / kSeconds;
    const Stream streams[] = {
        {"a base station, 1 KB/s", 150, 1, 0, 150'000, 0, 1.0, 1.0},
        {"large blocks, 6 KB/s", 6144, 1, 0, 1'000'000, 0, 1.0, 1.0},
        // Its epoch once a second in one burst, a frame a write 2 ms apart: 20 x 256 bytes.
        {"a base station's epochs, 5 KB a second", 256, 20, 2'000, 1'000'000, 0, 1.0, 1.0},
        {"a flood", 100, 1, 0, 1'000, 0, kFloodAtLeast, kFloodAtMost},
        {"a flood after a quiet minute", 100, 1, 0, 1'000, 60, kFloodAtLeast, kFloodAtMost},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.what);
        plat::ManualClock clock;
        CCorrectionLineShare share(kDefaultLine);
        (void)share.Take(0);
        clock.AdvanceMs(s.quietSeconds * 1000ull);
        double offered = 0, passed = 0;
        for (uint64_t us = 0; us < kSeconds * 1e6; us += s.everyUs) {
            for (uint32_t i = 0; i < s.blocksPerBurst; ++i) {
                offered += s.block;
                passed += share.Take(s.block) ? s.block : 0;
                clock.AdvanceSteadyNs(s.gapUs * 1000ull);
            }
            clock.AdvanceSteadyNs((s.everyUs - s.blocksPerBurst * s.gapUs) * 1000ull);
        }
        EXPECT_GE(passed / offered, s.atLeast - 1e-9);
        EXPECT_LE(passed / offered, s.atMost + 1e-9);
    }
}

// After a quiet minute the blocks offered at one moment pass while one second's share lasts: the
// block that overdraws it still goes, the next does not.
TEST(CorrectionLineShare, AQuietLineSavesUpOneSecondAndNoMore)
{
    plat::ManualClock clock;
    CCorrectionLineShare share(kDefaultLine);
    (void)share.Take(0);
    clock.AdvanceMs(60'000);
    uint32_t passed = 0;
    while (share.Take(100))
        ++passed;
    EXPECT_EQ(passed, static_cast<uint32_t>(std::ceil(kHalfTheLine / 100))); // 105 blocks
}

} // namespace
