#include "Platform/KernelDomain.h"

#include "Platform/Handle.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat::kernel {
namespace {

class ProcessDomain final : public Domain {
public:
    ProcessDomain() : Domain(&m_hubStorage, false) { pthread_mutex_init(&m_hubStorage.lock, nullptr); }

private:
    Hub m_hubStorage;
};

uint32_t* FutexAddress(std::atomic<uint32_t>& word)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
    return reinterpret_cast<uint32_t*>(&word);
}

} // namespace

Domain& Domain::Process()
{
    static ProcessDomain* domain = new ProcessDomain; // outlives every static that holds a handle
    return *domain;
}

void Domain::Lock()
{
    if (pthread_mutex_lock(&m_hub->lock) == EOWNERDEAD)
        pthread_mutex_consistent(&m_hub->lock); // its holder died; the state it guards is plain words
}

void Domain::Unlock()
{
    pthread_mutex_unlock(&m_hub->lock);
}

void Domain::BumpHub()
{
    m_hub->generation.fetch_add(1);
    syscall(SYS_futex, FutexAddress(m_hub->generation), m_shared ? FUTEX_WAKE : FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
}

void Domain::Notify(Signal& signal)
{
    signal.generation.fetch_add(1);
    syscall(SYS_futex, FutexAddress(signal.generation), m_shared ? FUTEX_WAKE : FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
    if (signal.anyWaiters.load() > 0) {
        BumpHub();
        if (!m_shared)
            BumpNamespaceHubs();
    }
}

void Domain::Sleep(std::atomic<uint32_t>& word, uint32_t seen, uint32_t ms)
{
    timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    syscall(SYS_futex, FutexAddress(word), m_shared ? FUTEX_WAIT : FUTEX_WAIT_PRIVATE, seen,
            ms == INFINITE ? nullptr : &timeout, nullptr, 0);
}

} // namespace plat::kernel
