#pragma once
// A bounded ring between threads: up to N entries of T stored by value in N + 1 slots, guarded by a
// mutex, with a semaphore (maximum 1) that is signalled while the ring holds entries (or, for adds
// that ask for it, enough of them), so that an empty ring's consumer sleeps. Any number of threads
// may add; one thread removes.
#include "Host/OLIXSvc/core/SyncLock.h"
#include "Platform/Mutex.h"
#include "Platform/Semaphore.h"

#include <array>
#include <cstdint>

template <class T, int N>
class CRecordQueue {
    static_assert(N > 0, "a ring holds at least one entry");

public:
    // Every slot starts as `freeEntry`.
    explicit CRecordQueue(const T& freeEntry = T{})
        : m_Lock(plat::CreateMutex(false), false), m_NotEmpty(plat::CreateSemaphore(1, 1), true)
    {
        m_Entries.fill(freeEntry);
        (void)m_NotEmpty.Lock(0);
    }
    virtual ~CRecordQueue() = default;

    // False when the ring is full: the entry stays with the caller. The ring is signalled once it
    // holds `wakeAt` entries (1: at once); a remover that does not sleep takes fewer all the same.
    bool Add(const T& entry, int wakeAt = 1)
    {
        CSyncLock::Scoped lock(m_Lock);
        const int32_t next = (m_Write + 1) % m_SlotCount;
        if (next == m_Read)
            return false;
        m_Entries[m_Write] = entry;
        m_Write = next;
        if ((m_Write - m_Read + m_SlotCount) % m_SlotCount >= wakeAt)
            (void)m_NotEmpty.Unlock(); // fails, changing nothing, while already signalled
        return true;
    }

    // The oldest entry; false when the ring stayed empty for `milliseconds`, or when the signal came
    // but the ring was empty.
    bool Remove(T& entry, uint32_t milliseconds)
    {
        bool empty;
        {
            CSyncLock::Scoped lock(m_Lock);
            empty = m_Read == m_Write;
        }
        if (empty && !m_NotEmpty.Lock(milliseconds))
            return false;
        CSyncLock::Scoped lock(m_Lock);
        return TakeOldest(entry, [](const T&) { return true; });
    }

    // The oldest entry for which `wanted` holds, wherever it stands (the others keep their order);
    // never waits.
    template <class Wanted>
    bool RemoveIf(T& entry, Wanted wanted)
    {
        CSyncLock::Scoped lock(m_Lock);
        return TakeOldest(entry, wanted);
    }

    // Whether the ring holds no entry, under its lock.
    bool IsEmpty()
    {
        CSyncLock::Scoped lock(m_Lock);
        return m_Read == m_Write;
    }

    // Empties the ring; the entries are not released and the signal is left as it is.
    void Clear()
    {
        CSyncLock::Scoped lock(m_Lock);
        m_Read = 0;
        m_Write = 0;
    }

private:
    // Takes the oldest entry that is `wanted`; those before it move up one slot. The caller holds
    // m_Lock.
    template <class Wanted>
    bool TakeOldest(T& entry, Wanted wanted)
    {
        bool taken = false;
        for (int32_t at = m_Read; at != m_Write && !taken; at = (at + 1) % m_SlotCount) {
            if (!wanted(m_Entries[at]))
                continue;
            entry = m_Entries[at];
            for (int32_t to = at; to != m_Read;) {
                const int32_t from = (to + m_SlotCount - 1) % m_SlotCount;
                m_Entries[to] = m_Entries[from];
                to = from;
            }
            m_Read = (m_Read + 1) % m_SlotCount;
            taken = true;
        }
        if (m_Read == m_Write)
            (void)m_NotEmpty.Lock(0); // signalled only while entries wait
        return taken;
    }

    std::array<T, N + 1> m_Entries;
    int32_t m_Read = 0;
    int32_t m_Write = 0;
    const int32_t m_SlotCount = N + 1;
    CSyncLock m_Lock;
    CSyncLock m_NotEmpty;
};

// The file writer's ring of 352 entries, whose add and remove are called Push and Pop.
template <class Entry>
class CLogRecordQueue : public CRecordQueue<Entry, 352> {
public:
    using CRecordQueue<Entry, 352>::CRecordQueue;

    bool Push(const Entry& entry) { return this->Add(entry); }
    bool Pop(Entry& entry, uint32_t milliseconds) { return this->Remove(entry, milliseconds); }
};
