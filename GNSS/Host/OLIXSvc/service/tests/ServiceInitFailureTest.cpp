// An initialisation while memory runs out. When the service object itself cannot be allocated, the
// entry point fails with the last error of a lack of memory and leaves nothing behind. When an
// allocation inside its construction fails, the initialisation either fails the same way or goes on
// without the part that could not be made; either way nothing crashes, hangs or leaks, and a later
// initialisation works. This program's allocations go through a countdown that makes one chosen
// allocation of the calling thread fail.
#include "SpineFixture.h"

#include "Host/OLIXSvc/service/ServiceEntry.h"
#include "Platform/LastError.h"
#include "support/AllocationCountdown.h"

#include <gtest/gtest.h>

namespace {

using olixtest::t_AllocationsBeforeFailure;

class FailingInit : public testing::TestWithParam<long> {
protected:
    // KRV_Init with its `failing`-th allocation failing; false when it needed fewer allocations.
    bool InitFailingAt(long failing, uint32_t& result)
    {
        plat::SetLastError(0);
        t_AllocationsBeforeFailure = failing;
        result = KRV_Init(0);
        const bool failed = t_AllocationsBeforeFailure < 0;
        t_AllocationsBeforeFailure = -1;
        return failed;
    }

    spinetest::SpineEnvironment m_environment;
};

TEST_F(FailingInit, WithoutTheServiceObjectFailsWithALastErrorAndLeavesNoService)
{
    uint32_t result = 1;
    ASSERT_TRUE(InitFailingAt(0, result));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(plat::GetLastError(), 14u);
    EXPECT_EQ(PlatformServiceState(), eServiceUninitialized);
    EXPECT_EQ(KRV_Init(0), 1u) << "a later initialisation builds the service";
    EXPECT_EQ(KRV_Deinit(1), 1u);
}

// Allocations early, midway and late in the construction; which part each one belongs to shifts
// with the data root's contents, so each case accepts either outcome.
TEST_P(FailingInit, InsideTheConstructionFailsCleanlyOrCopes)
{
    uint32_t result = 1;
    ASSERT_TRUE(InitFailingAt(GetParam(), result)) << "the chosen allocation lies beyond the initialisation";
    if (result == 0) {
        EXPECT_EQ(plat::GetLastError(), 14u);
        EXPECT_EQ(PlatformServiceState(), eServiceUninitialized);
    } else {
        EXPECT_EQ(KRV_Deinit(1), 1u);
    }
    EXPECT_EQ(KRV_Init(0), 1u) << "a later initialisation builds the service";
    EXPECT_EQ(KRV_Deinit(1), 1u);
}

INSTANTIATE_TEST_SUITE_P(Allocations, FailingInit, testing::Values(1L, 2L, 10L, 20L, 50L, 75L, 100L, 300L, 1000L));

} // namespace
