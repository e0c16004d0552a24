#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/Thread.h"
#include "Platform/Wait.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace {

using namespace plat;

struct Probe {
    Handle go = CreateEvent(true, false);
    size_t stackSize = 0;
    uint32_t id = 0;
};

uint32_t ProbeThread(void* argument)
{
    auto* probe = static_cast<Probe*>(argument);
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &probe->stackSize);
    pthread_attr_destroy(&attributes);
    probe->id = GetCurrentThreadId();
    WaitForSingleObject(probe->go, INFINITE);
    return 77;
}

TEST(Thread, HandleIsSignalledWhenTheEntryReturns)
{
    olixtest::TempDataRoot root;
    Probe probe;
    uint32_t id = 0;
    Handle thread = CreateThread(0x10000, ProbeThread, &probe, &id);
    ASSERT_TRUE(thread);
    uint32_t code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(probe.go);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 77u);
    EXPECT_EQ(probe.id, id);
    EXPECT_NE(id, GetCurrentThreadId());
}

TEST(Thread, StackIsAtLeastTheMinimumOrTheRequest)
{
    olixtest::TempDataRoot root;
    for (size_t request : {size_t{0x10000}, size_t{2} << 20}) {
        Probe probe;
        SetEvent(probe.go);
        Handle thread = CreateThread(request, ProbeThread, &probe);
        ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
        EXPECT_GE(probe.stackSize, std::max(request, kMinimumThreadStack)) << request;
    }
}

TEST(Thread, PriorityIsCheckedAndKept)
{
    olixtest::TempDataRoot root;
    Probe probe;
    Handle thread = CreateThread(0, ProbeThread, &probe);
    for (int priority : {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_NORMAL}) {
        EXPECT_TRUE(SetThreadPriority(thread, priority));
        EXPECT_EQ(GetThreadPriority(thread), priority);
    }
    for (int priority : {-1, 8}) {
        EXPECT_FALSE(SetThreadPriority(thread, priority));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_FALSE(SetThreadPriority(probe.go, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetEvent(probe.go);
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
}

} // namespace
