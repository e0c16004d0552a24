/*
 * Drives the threaded-object base through a Worker whose Run counts its calls, signals an entered
 * event, then waits on its wake event until the stop flag is set. The tests check the log lines
 * written at start and stop, the priority levels accepted, the global go flag that holds Run back,
 * and a thread that outlasts the join time-out.
 */
#include "Host/OLIXSvc/core/ThreadedClass.h"

#include "Platform/Event.h"
#include "Platform/Intervals.h"
#include "Platform/Wait.h"
#include "support/TempDataRoot.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// A worker whose Run waits for its own wake event and counts its calls; a "stubborn" one ignores the
// stop request until it is let go.
class Worker : public CThreadedClass {
public:
    explicit Worker(const char* name, bool waitForGo = false, bool stubborn = false)
        : m_stubborn(stubborn), m_wake(plat::CreateEvent(true, false)), m_release(plat::CreateEvent(true, false))
    {
        // snprintf cuts an over-long name to fit m_Name with its terminator;
        // NameKeepsAtMost63Characters relies on this.
        std::snprintf(m_Name, sizeof m_Name, "%s", name);
        m_bWaitForGo = waitForGo;
    }

    // Stopping here reaps the thread before the events it waits on are destroyed, even when a test
    // ends early.
    ~Worker() override { Stop(true); }

    uint32_t RequestStop() override
    {
        CThreadedClass::RequestStop();
        // Without this, Run would stay blocked in its infinite wait and never see m_bStop.
        plat::SetEvent(m_wake);
        return 1;
    }

    void Run() override
    {
        // runs is counted before entered is signalled, so a test that saw the entered event reads
        // at least 1.
        ++runs;
        plat::SetEvent(m_entered);
        // A stubborn worker blocks here until LetGo, whatever stop is requested.
        if (m_stubborn)
            plat::WaitForSingleObject(m_release, plat::INFINITE);
        while (!m_bStop)
            plat::WaitForSingleObject(m_wake, plat::INFINITE);
    }

    void LetGo() { plat::SetEvent(m_release); }
    bool WaitEntered(uint32_t ms = 30000) { return plat::WaitForSingleObject(m_entered, ms) == plat::WAIT_OBJECT_0; }
    const char* Name() const { return m_Name; }
    plat::Handle ThreadHandle() const { return m_hThread; }

    std::atomic<int> runs{0};

private:
    bool m_stubborn;
    plat::Handle m_wake;
    plat::Handle m_release;
    plat::Handle m_entered = plat::CreateEvent(true, false);
};

TEST(ThreadedClass, NameKeepsAtMost63Characters)
{
    olixtest::TempDataRoot root;
    const std::string longName(100, 'x');
    Worker worker(longName.c_str());
    EXPECT_EQ(std::string(worker.Name()), std::string(63, 'x'));
}

TEST(ThreadedClass, StartRunsOnceAndStopReapsTheThread)
{
    olixtest::TempDataRoot root;
    LogCapture log;
    Worker worker("Alpha");
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.WaitEntered());
    const plat::Handle first = worker.ThreadHandle();
    // A second Start returns true and keeps the same thread handle; Stop then clears the handle.
    EXPECT_TRUE(worker.Start()); // a second start changes nothing
    EXPECT_EQ(worker.ThreadHandle(), first);
    EXPECT_TRUE(worker.Stop(true));
    EXPECT_EQ(worker.ThreadHandle(), nullptr);
    EXPECT_EQ(worker.runs, 1);
    // The log texts are matched exactly as the base writes them, spelling included.
    EXPECT_TRUE(log.Contains("Thread \"Alpha\" running."));
    EXPECT_TRUE(log.Contains("Thread \"Alpha\" closing."));
    EXPECT_TRUE(log.Contains("Thread \"Alpha\" exit suceeded."));
    EXPECT_FALSE(log.Contains("terminated"));
}

TEST(ThreadedClass, StopOnNeverStartedObjectSucceeds)
{
    olixtest::TempDataRoot root;
    LogCapture log;
    Worker worker("Idle");
    EXPECT_TRUE(worker.Stop(true));
    EXPECT_TRUE(log.Contains("Thread \"Idle\" exit suceeded."));
}

TEST(ThreadedClass, SetPriorityNeedsAThreadAndAValidLevel)
{
    olixtest::TempDataRoot root;
    LogCapture log;
    Worker worker("Prio");
    // Without a thread every level is refused and nothing is logged; once started, 0 to 5 pass and
    // 6 is logged as invalid.
    for (uint32_t level : {0u, 2u, 5u, 6u})
        EXPECT_FALSE(worker.SetPriority(level)) << level;
    EXPECT_TRUE(log.Lines().empty()); // no thread: refused without a line
    ASSERT_TRUE(worker.Start());
    for (uint32_t level : {0u, 1u, 2u, 3u, 4u, 5u})
        EXPECT_TRUE(worker.SetPriority(level)) << level;
    EXPECT_FALSE(log.Contains("CThreadedClass -"));
    EXPECT_FALSE(worker.SetPriority(6));
    EXPECT_EQ(log.Count("CThreadedClass - invalid thread priority"), 1u);
}

TEST(ThreadedClass, RefusedPriorityChangeIsLogged)
{
    olixtest::TempDataRoot root;
    LogCapture log;
    // A handle that the system refuses to treat as a thread.
    class Refused : public CThreadedClass {
    public:
        Refused() { m_hThread = plat::CreateEvent(true, false); }
        // Clearing m_hThread leaves the base's teardown with no handle.
        ~Refused() override { m_hThread = nullptr; }
        void Run() override {}
    } refused;
    EXPECT_FALSE(refused.SetPriority(3));
    EXPECT_EQ(log.Count("CThreadedClass - error setting priority"), 1u);
}

TEST(ThreadedClass, WaitsForTheGoFlag)
{
    olixtest::TempDataRoot root;
    // ThreadGoFlag is global, so the test sets it and puts it back to 0.
    ThreadGoFlag = 0;
    Worker worker("Waiter", true);
    ASSERT_TRUE(worker.Start());
    // The 200 ms wait is expected to time out while Run is held back.
    EXPECT_FALSE(worker.WaitEntered(200)); // held back while the flag is 0
    ThreadGoFlag = 1;
    EXPECT_TRUE(worker.WaitEntered());
    EXPECT_EQ(worker.runs, 1);
    ThreadGoFlag = 0;
}

TEST(ThreadedClass, StopBeforeGoNeverRuns)
{
    olixtest::TempDataRoot root;
    LogCapture log;
    ThreadGoFlag = 0;
    Worker worker("Held", true);
    ASSERT_TRUE(worker.Start());
    // Stopping while held back ends the thread, logging all three lines, without Run ever being
    // called.
    EXPECT_TRUE(worker.Stop(true));
    EXPECT_EQ(worker.runs, 0);
    EXPECT_TRUE(log.Contains("Thread \"Held\" running."));
    EXPECT_TRUE(log.Contains("Thread \"Held\" closing."));
    EXPECT_TRUE(log.Contains("Thread \"Held\" exit suceeded."));
}

TEST(ThreadedClass, LateThreadIsLoggedTerminatedAndStillAwaited)
{
    olixtest::TempDataRoot root;
    // A 50 ms join interval makes the stop give up quickly; ClearIntervals restores the default at
    // the end.
    plat::SetIntervalMs("ThreadJoin", 50);
    LogCapture log;
    Worker worker("Stubborn", false, true);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.WaitEntered());
    const plat::Handle thread = worker.ThreadHandle();
    std::atomic<bool> stopped{false};
    std::atomic<bool> result{true};
    // Stop runs on its own thread because it keeps waiting until LetGo.
    std::thread stopper([&] {
        result = worker.Stop(true);
        stopped = true;
    });
    // The stop gives up on the join time-out, logs, and keeps waiting for the thread.
    ASSERT_TRUE(log.WaitFor("Thread \"Stubborn\" terminated."));
    EXPECT_FALSE(stopped);
    // A zero wait on the live thread times out, showing that it was not killed.
    EXPECT_EQ(plat::WaitForSingleObject(thread, 0), plat::WAIT_TIMEOUT); // never killed
    worker.LetGo();
    stopper.join();
    // Stop still reports failure after the late thread ends.
    EXPECT_FALSE(result);
    EXPECT_EQ(plat::WaitForSingleObject(thread, 0), plat::WAIT_OBJECT_0);
    EXPECT_TRUE(log.Contains("Thread \"Stubborn\" exit failed."));
    plat::ClearIntervals();
}

} // namespace
