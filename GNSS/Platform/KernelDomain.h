#pragma once
// Internal to the platform layer. The state of every kernel object belongs to a domain: this process
// (unnamed objects) or the namespace of one data root (named objects, in shared memory). An unnamed
// object's state is guarded by its own lock word; the namespace's robust mutex guards the state of all
// its named objects (a process that dies holding it leaves nothing half-locked). A wait for any of
// several objects checks and takes them one at a time, each under its own lock.
//
// Waking without polling: every object carries a wake word (a futex) that each change of its state
// bumps; a thread that waits for that one object counts itself as a sleeper and sleeps on it, and a
// change wakes the word only while it has sleepers. A wait for any of several objects counts itself
// on each of them and sleeps on its domain's hub word, which a change of a watched object bumps as
// well. A wait that mixes unnamed and named objects sleeps on the namespace's hub word, which the
// unnamed objects it watches bump too. The counts in shared memory only decide whether a change makes
// the wake call: a process that dies while it waits leaves a spare wake behind, never a missed one.
#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace plat::kernel {

// The head of every object's state: what waiters watch, and an unnamed object's lock.
struct Signal {
    std::atomic<uint32_t> generation{0}; // bumped by every change of the object's state
    std::atomic<uint32_t> sleepers{0};   // waits for this one object asleep on `generation`
    std::atomic<uint32_t> anyWaiters{0}; // waits for any of several objects that watch this one
    std::atomic<uint32_t> lock{0};       // unnamed objects: 0 free, 1 held, 2 held and wanted by a sleeper
};

// The lock and hub word of a namespace.
struct Hub {
    pthread_mutex_t lock;
    std::atomic<uint32_t> generation{0};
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
    std::atomic<uint32_t>& HubWord() { return *m_hubWord; }

    // Call after a change of the state that `signal` heads, made under Lock: wakes its waiters.
    void Notify(Signal& signal);
    // Sleeps while the signal's generation still holds `seen`, at most `ms` milliseconds (INFINITE:
    // no limit).
    void Await(Signal& signal, uint32_t seen, uint32_t ms);
    // The same on the hub word.
    void AwaitHub(uint32_t seen, uint32_t ms);
    void BumpHub();

protected:
    // `lock` is the namespace's lock; null for the process, whose objects lock themselves.
    Domain(pthread_mutex_t* lock, std::atomic<uint32_t>* hubWord, bool shared)
        : m_lock(lock), m_hubWord(hubWord), m_shared(shared)
    {
    }

private:
    pthread_mutex_t* m_lock;
    std::atomic<uint32_t>* m_hubWord;
    bool m_shared;
};

// One step of a short busy wait.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Bumps the hub word of every namespace open in this process (waits that mix unnamed and named
// objects sleep there).
void BumpNamespaceHubs();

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
