#include "Platform/KernelDomain.h"

#include "Platform/Handle.h"

#include <array>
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
    ProcessDomain() : Domain(nullptr, false) {}
};

// A held lock word is retried this often before its waiter sleeps: the state it guards is held for
// a few instructions only.
constexpr int kLockSpins = 100;

constexpr size_t kMaxWatches = 64;

uint32_t* FutexAddress(std::atomic<uint32_t>& word)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
    return reinterpret_cast<uint32_t*>(&word);
}

void FutexWait(std::atomic<uint32_t>& word, uint32_t seen, bool shared, uint32_t ms)
{
    timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    syscall(SYS_futex, FutexAddress(word), shared ? FUTEX_WAIT : FUTEX_WAIT_PRIVATE, seen,
            ms == INFINITE ? nullptr : &timeout, nullptr, 0);
}

// Sleeps on several words at once, each private or shared.
void FutexWaitAny(std::span<const Watch> watches, uint32_t ms)
{
    std::array<futex_waitv, kMaxWatches> vector{};
    for (size_t i = 0; i < watches.size(); ++i) {
        vector[i].val = watches[i].seen;
        vector[i].uaddr = reinterpret_cast<uintptr_t>(FutexAddress(watches[i].signal->generation));
        vector[i].flags = FUTEX_32 | (watches[i].shared ? 0 : FUTEX_PRIVATE_FLAG);
    }
    timespec deadline{};
    if (ms != INFINITE) {
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += static_cast<time_t>(ms / 1000);
        deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            ++deadline.tv_sec;
        }
    }
    syscall(SYS_futex_waitv, vector.data(), static_cast<unsigned>(watches.size()), 0u,
            ms == INFINITE ? nullptr : &deadline, CLOCK_MONOTONIC);
}

void FutexWake(std::atomic<uint32_t>& word, bool shared, int count)
{
    syscall(SYS_futex, FutexAddress(word), shared ? FUTEX_WAKE : FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

void LockWord(std::atomic<uint32_t>& word)
{
    uint32_t expected = 0;
    if (word.compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return;
    for (int spin = 0; spin < kLockSpins; ++spin) {
        CpuRelax();
        expected = 0;
        if (word.load(std::memory_order_relaxed) == 0 &&
            word.compare_exchange_weak(expected, 1, std::memory_order_acquire))
            return;
    }
    while (word.exchange(2, std::memory_order_acquire) != 0)
        FutexWait(word, 2, false, INFINITE);
}

void UnlockWord(std::atomic<uint32_t>& word)
{
    if (word.exchange(0, std::memory_order_release) == 2)
        FutexWake(word, false, 1);
}

} // namespace

Domain& Domain::Process()
{
    static ProcessDomain* domain = new ProcessDomain; // outlives every static that holds a handle
    return *domain;
}

void Domain::Lock(Signal& signal)
{
    if (!m_lock)
        LockWord(signal.lock);
    else if (pthread_mutex_lock(m_lock) == EOWNERDEAD)
        pthread_mutex_consistent(m_lock); // its holder died; the state it guards is plain words
}

void Domain::Unlock(Signal& signal)
{
    if (!m_lock)
        UnlockWord(signal.lock);
    else
        pthread_mutex_unlock(m_lock);
}

// A sleeper counts itself before it sleeps and a change bumps the word before it reads the count
// (both sequentially consistent): either the change sees the sleeper, or the sleeper's futex call
// finds the word moved on and returns at once.
void Domain::Notify(Signal& signal)
{
    signal.generation.fetch_add(1);
    if (signal.sleepers.load() > 0)
        FutexWake(signal.generation, m_shared, INT_MAX);
}

void Await(std::span<const Watch> watches, uint32_t ms)
{
    for (const Watch& watch : watches)
        watch.signal->sleepers.fetch_add(1);
    if (watches.size() == 1)
        FutexWait(watches[0].signal->generation, watches[0].seen, watches[0].shared, ms);
    else
        FutexWaitAny(watches, ms);
    for (const Watch& watch : watches)
        watch.signal->sleepers.fetch_sub(1);
}

} // namespace plat::kernel
