/*
 * Runs threads as kernel objects whose shared ThreadState records the end and the exit code, so a
 * thread's handle can be waited on and is signalled once its entry returns. CreateThread makes the
 * object, starts a detached pthread on RunThread with a Start record on its own stack, and blocks
 * until the new thread has copied that record and published its system id. RunThread calls the
 * entry, and Finish stores the result and wakes the waiters. A priority maps to a nice value that
 * setpriority applies to the thread's system id; the object keeps the last priority accepted.
 */
#include "Platform/Thread.h"

#include "Platform/CallerIds.h"
#include "Platform/KernelObject.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <cstring>
#include <pthread.h>
#include <semaphore>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace plat {
namespace {

// The object's shared state block. `ended` becomes nonzero once Finish has run, and `exitCode` is
// valid only after that.
struct ThreadState {
    kernel::Signal signal;
    uint32_t ended;
    uint32_t exitCode;
};

class ThreadObject final : public KernelObject {
public:
    explicit ThreadObject(kernel::Placement placement) : KernelObject(std::move(placement)) {}

    ThreadState& State() const { return StateAs<ThreadState>(); }

    // A wait succeeds once the thread has ended and takes nothing away, so every later wait
    // succeeds too.
    Take TryTake(uint32_t&) override { return State().ended ? Take::Yes : Take::No; }

    // The state is written under the lock, and waiters are notified after the lock is released.
    void Finish(uint32_t exitCode)
    {
        {
            const auto lock = LockState();
            State().exitCode = exitCode;
            State().ended = 1;
        }
        Notify();
    }

    bool Ended() const
    {
        const auto lock = LockState();
        return State().ended != 0;
    }

    // systemId is written by the new thread before CreateThread returns. priority is the record
    // that GetThreadPriority reads.
    std::atomic<pid_t> systemId{0};
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
};

// Lives on CreateThread's stack and is valid only until `started` is released.
struct Start {
    std::shared_ptr<ThreadObject> thread;
    ThreadEntry entry;
    void* argument;
    std::binary_semaphore started{0};
};

void* RunThread(void* raw)
{
    auto* start = static_cast<Start*>(raw);
    // Every field is copied before the release, since `start` may be gone afterwards.
    std::shared_ptr<ThreadObject> thread = start->thread; // keeps the object while the thread runs
    const ThreadEntry entry = start->entry;
    void* argument = start->argument;
    thread->systemId = kernel::CallerThreadId();
    start->started.release(); // `start` belongs to the creator from here on
    thread->Finish(entry(argument));
    return nullptr;
}

// Nice values for priorities 0..7: the normal priority keeps the process's own.
constexpr int kNice[] = {-15, -10, -5, 0, 5, 10, 15, 19};

} // namespace

Handle CreateThread(size_t stackReserve, ThreadEntry entry, void* argument, uint32_t* threadId)
{
    if (!entry) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Builds a zeroed state, so the thread reads as running until Finish.
    auto init = [](void* state) { new (state) ThreadState{}; };
    Handle handle = CreateObject<ThreadObject>({}, kernel::ObjectType::Thread, {sizeof(ThreadState), init}, true);
    if (!handle)
        return nullptr;
    Start start{std::static_pointer_cast<ThreadObject>(handle), entry, argument};

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages. For example, 300000 bytes with 4096-byte pages gives 74 pages,
    // 303104 bytes; any reserve under 256 KiB becomes 262144.
    const size_t stack = (std::max(stackReserve, kMinimumThreadStack) + page - 1) / page * page;
    pthread_attr_setstacksize(&attributes, stack);
    pthread_t id;
    const int error = pthread_create(&id, &attributes, RunThread, &start);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        // Only EAGAIN, lack of resources, maps to out of memory.
        SetLastError(error == EAGAIN ? ERROR_OUTOFMEMORY : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Keeps `start` alive until the thread has copied it, and makes systemId readable here.
    start.started.acquire();
    if (threadId)
        *threadId = static_cast<uint32_t>(start.thread->systemId.load());
    SetLastError(ERROR_SUCCESS);
    return handle;
}

bool SetThreadPriority(const Handle& thread, int priority)
{
    auto* object = ObjectAs<ThreadObject>(thread);
    if (!object)
        return false;
    // The range check also keeps the kNice index valid.
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // An ended thread keeps the priority on record only.
    if (!object->Ended() &&
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(object->systemId.load()), kNice[priority]) != 0 &&
        errno != ESRCH) {
        // ESRCH, a thread that ended between the check and the call, is not an error: the priority
        // is only recorded.
        SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
        return false;
    }
    object->priority = priority;
    return true;
}

int GetThreadPriority(const Handle& thread)
{
    auto* object = ObjectAs<ThreadObject>(thread);
    // A handle that is not a thread reports the normal priority.
    return object ? object->priority.load() : THREAD_PRIORITY_NORMAL;
}

bool GetExitCodeThread(const Handle& thread, uint32_t* exitCode)
{
    auto* object = ObjectAs<ThreadObject>(thread);
    // A null exitCode for a real thread sets ERROR_INVALID_PARAMETER.
    if (!object || !exitCode) {
        if (object)
            SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const auto lock = object->LockState();
    *exitCode = object->State().ended ? object->State().exitCode : STILL_ACTIVE;
    return true;
}

uint32_t GetCurrentThreadId()
{
    return static_cast<uint32_t>(kernel::CallerThreadId());
}

void SetCurrentThreadName(const char* name)
{
    // Linux keeps 15 bytes plus the terminator. strncpy cuts a longer name, and the zeroed buffer
    // always ends it.
    char kept[16] = {};
    std::strncpy(kept, name, sizeof kept - 1);
    (void)pthread_setname_np(pthread_self(), kept);
}

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace plat
