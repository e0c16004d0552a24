#pragma once
// Internal to the platform layer. The state of every kernel object belongs to a domain: this process
// (unnamed objects) or the namespace of one data root (named objects, in shared memory). An unnamed
// object's state is guarded by its own lock word; the namespace's robust mutex guards the state of all
// its named objects (a process that dies holding it leaves nothing half-locked). A wait for any of
// several objects checks and takes them one at a time, each under its own lock.
//
// Waking without polling: every object carries a wake word (a futex) that each change of its state
// bumps. A waiter counts itself as a sleeper on each object it watches and sleeps on their words at
// once (one futex for a single object, a futex vector for several), so a change wakes exactly the
// waits that watch its object, and makes the wake call only while it has sleepers. The counts in
// shared memory only decide whether a change makes the wake call: a process that dies while it waits
// leaves a spare wake behind, never a missed one.
#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <span>

namespace plat::kernel {

// The head of every object's state: what waiters watch, and an unnamed object's lock.
struct Signal {
    std::atomic<uint32_t> generation{0}; // bumped by every change of the object's state
    std::atomic<uint32_t> sleepers{0};   // waits asleep on `generation`
    std::atomic<uint32_t> lock{0};       // unnamed objects: 0 free, 1 held, 2 held and wanted by a sleeper
};

// The lock of a namespace.
struct Hub {
    pthread_mutex_t lock;
};

class Domain {
public:
    virtual ~Domain() = default;
    Domain(const Domain&) = delete;
    Domain& operator=(const Domain&) = delete;

    // The domain of unnamed objects.
    static Domain& Process();

    // Guard the state that `signal` heads.
    void Lock(Signal& signal);
    void Unlock(Signal& signal);
    bool Shared() const { return m_shared; }

    // Call after a change of the state that `signal` heads, made under Lock: wakes its waiters.
    void Notify(Signal& signal);

protected:
    // `lock` is the namespace's lock; null for the process, whose objects lock themselves.
    Domain(pthread_mutex_t* lock, bool shared) : m_lock(lock), m_shared(shared) {}

private:
    pthread_mutex_t* m_lock;
    bool m_shared;
};

// One object that a wait watches: its signal, the generation the waiter saw last, and whether the
// signal lies in shared memory.
struct Watch {
    Signal* signal = nullptr;
    uint32_t seen = 0;
    bool shared = false;
};

// Sleeps while every watched generation still holds what was seen, at most `ms` milliseconds
// (INFINITE: no limit). At most 64 watches.
void Await(std::span<const Watch> watches, uint32_t ms);

// One step of a short busy wait.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class StateLock {
public:
    StateLock(Domain& domain, Signal& signal) : m_domain(domain), m_signal(signal) { m_domain.Lock(m_signal); }
    ~StateLock() { m_domain.Unlock(m_signal); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    Domain& m_domain;
    Signal& m_signal;
};

} // namespace plat::kernel
