// An initialisation whose service object cannot be built, because its allocation or one inside its
// construction fails: the entry point fails with the last error of a lack of memory, leaves nothing
// behind and a later initialisation works. This program's allocations go through a countdown that
// makes one chosen allocation of the calling thread fail.
#include "SpineFixture.h"

#include "Host/OLIXSvc/service/ServiceEntry.h"
#include "Platform/LastError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
thread_local long t_AllocationsBeforeFailure = -1; // negative: none fails
} // namespace

void* operator new(std::size_t size)
{
    if (t_AllocationsBeforeFailure >= 0 && t_AllocationsBeforeFailure-- == 0)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

class FailingInit : public testing::TestWithParam<long> {
protected:
    spinetest::SpineEnvironment m_environment;
};

TEST_P(FailingInit, FailsWithALastErrorAndLeavesNoService)
{
    plat::SetLastError(0);
    t_AllocationsBeforeFailure = GetParam();
    const uint32_t result = KRV_Init(0);
    const bool failed = t_AllocationsBeforeFailure < 0;
    t_AllocationsBeforeFailure = -1;
    ASSERT_TRUE(failed) << "the chosen allocation lies beyond the initialisation";
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(plat::GetLastError(), 14u);
    EXPECT_EQ(PlatformServiceState(), eServiceUninitialized);
    EXPECT_EQ(KRV_Init(0), 1u) << "a later initialisation builds the service";
    EXPECT_EQ(KRV_Deinit(1), 1u);
}

// The object itself, then allocations early, midway and late in its construction.
INSTANTIATE_TEST_SUITE_P(Allocations, FailingInit, testing::Values(0L, 1L, 2L, 10L, 100L, 1000L));

} // namespace
