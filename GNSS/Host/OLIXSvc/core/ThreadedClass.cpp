/*
 * Runs each derived object's Run on its own platform thread and stops it with a flag and a join.
 * Start creates the thread on ThreadProc with the object as its argument, then applies m_Priority.
 * ThreadProc names the thread and, if asked, holds it on ThreadGoFlag before calling Run. Stop and
 * the destructor go through Reap, which waits for the thread to end and clears m_hThread so that
 * Start can create a new one. m_bStop is the only state the controlling side and the thread body
 * share, and Run must watch it.
 */
#include "Host/OLIXSvc/core/ThreadedClass.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/Intervals.h"
#include "Platform/Thread.h"
#include "Platform/Wait.h"

// Shared by every thread object; only threads with m_bWaitForGo set look at it, polling every 10
// ms before Run.
std::atomic<uint32_t> ThreadGoFlag{0};

namespace {
constexpr uint32_t kGoPollMs = 10;
constexpr uint32_t kMaxLevel = 5;
} // namespace

CThreadedClass::~CThreadedClass()
{
    if (m_hThread)
        (void)Reap();
}

uint32_t CThreadedClass::RequestStop()
{
    m_bStop = 1;
    return 1;
}

bool CThreadedClass::Stop(bool requestStop)
{
    if (requestStop)
        RequestStop();
    const bool ended = m_hThread ? Reap() : true;
    CReporter::LogInfo("Thread \"%s\" exit %s.", m_Name, ended ? "suceeded" : "failed");
    return ended;
}

bool CThreadedClass::Start()
{
    if (m_hThread)
        return true;
    // Cleared before creation so that a stop left over from an earlier run does not end the new
    // thread at once.
    m_bStop = 0;
    m_hThread = plat::CreateThread(m_StackSize, &CThreadedClass::ThreadProc, this);
    if (!m_hThread)
        return false;
    (void)SetPriority(m_Priority);
    return true;
}

bool CThreadedClass::SetPriority(uint32_t level)
{
    if (!m_hThread)
        return false;
    if (level > kMaxLevel) {
        CReporter::LogError("CThreadedClass - invalid thread priority");
        return false;
    }
    // The platform scale runs the other way: level 5 becomes 0, and the default level 2 becomes 3.
    if (!plat::SetThreadPriority(m_hThread, static_cast<int>(kMaxLevel - level))) {
        CReporter::LogError("CThreadedClass - error setting priority");
        return false;
    }
    return true;
}

uint32_t CThreadedClass::ThreadProc(void* object)
{
    auto* self = static_cast<CThreadedClass*>(object);
    plat::SetCurrentThreadName(self->m_Name);
    if (self->m_bWaitForGo) {
        while (ThreadGoFlag == 0 && !self->m_bStop)
            plat::Sleep(kGoPollMs);
    }
    CReporter::LogInfo("Thread \"%s\" running.", self->m_Name);
    // A stop that arrives while the thread is held back skips Run, but both log lines still
    // appear.
    if (!self->m_bStop)
        self->Run();
    CReporter::LogInfo("Thread \"%s\" closing.", self->m_Name);
    return 0;
}

bool CThreadedClass::Reap()
{
    // The zero wait returns at once for a thread that has already ended. Otherwise the join waits
    // for up to the "ThreadJoin" interval, requested with 5000 ms.
    const bool ended = plat::WaitForSingleObject(m_hThread, 0) == plat::WAIT_OBJECT_0 ||
                       plat::WaitForSingleObject(m_hThread, plat::IntervalMs("ThreadJoin", 5000)) ==
                           plat::WAIT_OBJECT_0;
    if (!ended) {
        CReporter::LogInfo("Thread \"%s\" terminated.", m_Name);
        (void)plat::WaitForSingleObject(m_hThread, plat::INFINITE);
    }
    // Dropping the handle lets Start create a new thread and keeps the destructor from reaping a
    // second time.
    m_hThread = nullptr;
    return ended;
}
