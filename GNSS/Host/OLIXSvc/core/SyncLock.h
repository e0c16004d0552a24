#pragma once
// A lock over one kernel object: a mutex, or a semaphore used as a lock or as a signal.
#include "Platform/Handle.h"

#include <cstdint>

class CSyncLock {
public:
    // Takes ownership of `handle` (a mutex, or a semaphore when `isSemaphore`).
    CSyncLock(plat::Handle handle, bool isSemaphore);
    virtual ~CSyncLock();
    CSyncLock(const CSyncLock&) = delete;
    CSyncLock& operator=(const CSyncLock&) = delete;

    // Waits for the object without time-out.
    void Lock();
    // Waits for the object at most `milliseconds`; true when it was taken.
    bool Lock(uint32_t milliseconds);
    // Releases the semaphore by one, or the mutex; whether the release succeeded.
    bool Unlock();

    // Holds the lock for one scope.
    class Scoped {
    public:
        explicit Scoped(CSyncLock& lock) : m_lock(lock) { m_lock.Lock(); }
        ~Scoped() { (void)m_lock.Unlock(); }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        CSyncLock& m_lock;
    };

private:
    plat::Handle m_Handle;
    uint32_t m_IsSemaphore;
};
