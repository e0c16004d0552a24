/*
 * Tests of the platform thread layer: creation, exit codes and signalled handles, stack size,
 * naming, and priority as seen in the Linux nice value. Probe and ProbeThread are shared by the
 * tests. The thread records its stack size and id, then blocks on the go event until the test sets
 * it, so a test can look at the thread while it still runs. Tests that create platform objects
 * hold a TempDataRoot first.
 */
#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/Thread.h"
#include "Platform/Wait.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <linux/capability.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace plat;

// go is a manual-reset event that starts unset, so once set it releases the probe thread whenever
// that thread reaches its wait.
struct Probe {
    Handle go = CreateEvent(true, false);
    size_t stackSize = 0;
    uint32_t id = 0;
};

// Stack size and id are recorded before the wait, so they are ready even when go was set before
// the thread started; 77 is the exit code the tests check.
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

// While go is unset the thread must still be running: its exit code is STILL_ACTIVE and a
// zero-timeout wait times out. After go, the handle signals, the exit code is 77, and the id
// out-parameter equals the id the thread saw itself.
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

// What the system's tools show for a thread: its name, cut to the 15 bytes the system keeps.
TEST(Thread, NameShowsInTheSystemsThreadList)
{
    struct Case {
        const char* given;
        const char* shown;
    } cases[] = {{"FileLogger", "FileLogger"}, {"PositionFixManager", "PositionFixMana"}};
    for (const Case& c : cases) {
        std::string shown;
        std::thread named([&] {
            SetCurrentThreadName(c.given);
            // The comm file exists only while the task lives, so it is read inside the thread
            // before join.
            std::ifstream comm("/proc/self/task/" + std::to_string(GetCurrentThreadId()) + "/comm");
            std::getline(comm, shown);
        });
        named.join();
        EXPECT_EQ(shown, c.shown) << c.given;
    }
}

TEST(Thread, StackIsAtLeastTheMinimumOrTheRequest)
{
    olixtest::TempDataRoot root;
    // 64 KiB and 2 MiB are requested; go is set first, so each thread returns at once.
    for (size_t request : {size_t{0x10000}, size_t{2} << 20}) {
        Probe probe;
        SetEvent(probe.go);
        Handle thread = CreateThread(request, ProbeThread, &probe);
        ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
        EXPECT_GE(probe.stackSize, std::max(request, kMinimumThreadStack)) << request;
    }
}

// With PRIO_PROCESS and a thread id, getpriority gives that thread's nice value; a larger value
// means a lower priority.
int NiceOf(uint32_t threadId)
{
    return ::getpriority(PRIO_PROCESS, threadId);
}

// Takes from the calling thread what lets it raise a priority: the capability (per thread) and the
// nice limit.
bool DropNicePrivilege()
{
    // With pid 0, capget and capset act on the calling thread, and only the effective CAP_SYS_NICE
    // bit is cleared.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    rlimit limit{};
    ::getrlimit(RLIMIT_NICE, &limit);
    limit.rlim_cur = 0;
    return ::syscall(SYS_capset, &header, data) == 0 && ::setrlimit(RLIMIT_NICE, &limit) == 0;
}

// The priority reported is the one the thread runs at: a lowered thread runs lower, and a raise the
// system refuses fails and changes neither.
TEST(Thread, PriorityReportedIsThePriorityApplied)
{
    olixtest::TempDataRoot root;
    Probe probe;
    uint32_t id = 0;
    Handle thread = CreateThread(0, ProbeThread, &probe, &id);
    // The privilege is dropped on a throwaway thread so the test's main thread keeps its own; a
    // failed ASSERT here leaves only the lambda.
    std::thread([&] {
        ASSERT_TRUE(DropNicePrivilege());
        const int normal = NiceOf(id);
        ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_IDLE));
        EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
        const int lowered = NiceOf(id);
        EXPECT_GT(lowered, normal);
        // The refused raise must leave both the reported priority and the nice value at the
        // lowered level.
        EXPECT_FALSE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
        EXPECT_EQ(NiceOf(id), lowered);
    }).join();
    for (int priority : {-1, 8}) {
        EXPECT_FALSE(SetThreadPriority(thread, priority));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // An event handle is not a thread, so it is refused as an invalid handle.
    EXPECT_FALSE(SetThreadPriority(probe.go, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Releases the probe so the thread ends before the test returns.
    SetEvent(probe.go);
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
}

} // namespace
