#include "Platform/CallerIds.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace plat::kernel {
namespace {

std::atomic<pid_t> g_processId{0};
thread_local pid_t t_threadId = 0;

// The thread that forks is the child's only thread; both its ids change with the new process.
void ForgetIdsInChild()
{
    g_processId.store(0, std::memory_order_relaxed);
    t_threadId = 0;
}

[[maybe_unused]] const bool g_forkHandlerSet = pthread_atfork(nullptr, nullptr, ForgetIdsInChild) == 0;

} // namespace

pid_t CallerProcessId()
{
    pid_t id = g_processId.load(std::memory_order_relaxed);
    if (id == 0) {
        id = ::getpid();
        g_processId.store(id, std::memory_order_relaxed);
    }
    return id;
}

pid_t CallerThreadId()
{
    if (t_threadId == 0)
        t_threadId = ::gettid();
    return t_threadId;
}

} // namespace plat::kernel
