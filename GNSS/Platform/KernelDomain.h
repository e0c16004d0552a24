#pragma once
// Internal to the platform layer. The state of every kernel object belongs to a domain: this process
// (unnamed objects) or the namespace of one data root (named objects, in shared memory). One lock per
// domain guards the state of all its objects, so a wait for any of several objects checks and takes
// them atomically.
//
// Waking without polling: every object carries a wake word (a futex) that each change of its state
// bumps; a thread that waits for that one object sleeps on it. A wait for any of several objects
// counts itself on each of them and sleeps on its domain's hub word, which a change of a watched
// object bumps as well. A wait that mixes unnamed and named objects sleeps on the namespace's hub
// word, which the unnamed objects it watches bump too. Futexes keep no waiter state, so a process
// that dies while it waits leaves nothing behind; the namespace lock is a robust mutex.
#include <atomic>
#include <cstdint>
#include <memory>
#include <pthread.h>

namespace plat::kernel {

// The part of every object's state that waiters watch.
struct Signal {
    std::atomic<uint32_t> generation{0}; // bumped by every change of the object's state
    std::atomic<uint32_t> anyWaiters{0}; // waits for any of several objects that watch this one
};

// The lock and hub word of one domain.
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

    void Lock();
    void Unlock();
    bool Shared() const { return m_shared; }
    std::atomic<uint32_t>& HubWord() { return m_hub->generation; }

    // Call after a change of the state that `signal` belongs to, made under Lock: wakes its waiters.
    void Notify(Signal& signal);
    // Sleeps while `word` still holds `seen`, at most `ms` milliseconds (INFINITE: no limit).
    void Sleep(std::atomic<uint32_t>& word, uint32_t seen, uint32_t ms);
    void BumpHub();

protected:
    Domain(Hub* hub, bool shared) : m_hub(hub), m_shared(shared) {}

private:
    Hub* m_hub;
    bool m_shared;
};

// Bumps the hub word of every namespace open in this process (waits that mix unnamed and named
// objects sleep there).
void BumpNamespaceHubs();

class DomainLock {
public:
    explicit DomainLock(Domain& domain) : m_domain(domain) { m_domain.Lock(); }
    ~DomainLock() { m_domain.Unlock(); }
    DomainLock(const DomainLock&) = delete;
    DomainLock& operator=(const DomainLock&) = delete;

private:
    Domain& m_domain;
};

} // namespace plat::kernel
