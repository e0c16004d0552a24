// Kernel objects when memory runs out: whichever allocation of a creation fails, the creation fails
// with ERROR_OUTOFMEMORY (never hangs, never throws) and a later creation of the same name works.
#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/Mutex.h"
#include "support/AllocationCountdown.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using namespace plat;
using olixtest::t_AllocationsBeforeFailure;

struct Creation {
    const char* what;
    std::function<Handle()> create;
};

void PrintTo(const Creation& creation, std::ostream* out)
{
    *out << creation.what;
}

class FailingAllocation : public testing::TestWithParam<Creation> {
protected:
    olixtest::TempDataRoot m_root;
};

// Fails the first, second, ... allocation of one creation until a creation needs no more of them.
TEST_P(FailingAllocation, EveryFailedAllocationFailsTheCreationCleanly)
{
    for (long failing = 0;; ++failing) {
        SetLastError(0);
        t_AllocationsBeforeFailure = failing;
        Handle object = GetParam().create();
        const bool allocationFailed = t_AllocationsBeforeFailure < 0;
        t_AllocationsBeforeFailure = -1;
        if (!allocationFailed) {
            EXPECT_TRUE(object) << "allocations: " << failing;
            break;
        }
        EXPECT_FALSE(object) << "allocation " << failing << " failed, yet the creation succeeded";
        EXPECT_EQ(GetLastError(), ERROR_OUTOFMEMORY) << "allocation " << failing;
        Handle again = GetParam().create();
        EXPECT_TRUE(again) << "after allocation " << failing << " failed";
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, FailingAllocation,
    testing::Values(Creation{"NamedMutex", [] { return CreateMutex(false, "GNSS/alloc/mutex"); }},
                    Creation{"NamedEvent", [] { return CreateEvent(true, false, "GNSS:alloc-event"); }},
                    Creation{"UnnamedEvent", [] { return CreateEvent(false, false); }}),
    [](const testing::TestParamInfo<Creation>& info) { return std::string(info.param.what); });

} // namespace
