#pragma once
// A bounded ring of N entries of T, stored by value, from any number of adding threads to one
// remover, without a lock. An add claims the next slot with one atomic step and publishes it with a
// second; it makes a system call only when the remover sleeps and the ring holds `wakeAt` entries.
// A remover finding the ring empty sleeps until an add wakes it, or until the ring is stopped.
//
// Each slot carries a sequence number: 2n when it is free for the n-th add, 2n + 1 once that add
// has published it, 2(n + N) once the remover has taken it (free for the add one round later). Entries are taken in the order their adds
// claimed slots; a slot claimed but not yet published reads as empty until it is.
#include <array>
#include <atomic>
#include <cstdint>

template <class T, uint32_t N>
class CCopyRing {
    static_assert(N > 0, "a ring holds at least one entry");

public:
    CCopyRing()
    {
        for (uint32_t i = 0; i < N; ++i)
            m_slots[i].sequence.store(2 * uint64_t{i}, std::memory_order_relaxed);
    }
    CCopyRing(const CCopyRing&) = delete;
    CCopyRing& operator=(const CCopyRing&) = delete;

    // False when the ring is full: the entry stays with the caller. A sleeping remover is woken once
    // the ring holds `wakeAt` entries (1: at once).
    bool Add(const T& entry, uint32_t wakeAt = 1)
    {
        uint64_t claim = m_claimed.load(std::memory_order_relaxed);
        Slot* slot;
        for (;;) {
            slot = &m_slots[claim % N];
            const uint64_t sequence = slot->sequence.load(std::memory_order_acquire);
            if (sequence == 2 * claim) {
                if (m_claimed.compare_exchange_weak(claim, claim + 1, std::memory_order_relaxed))
                    break;
            } else if (sequence < 2 * claim) {
                return false; // the slot still holds the entry of the previous round
            } else {
                claim = m_claimed.load(std::memory_order_relaxed);
            }
        }
        slot->entry = entry;
        // Published, then the sleeper flag read, both in the one total order in which the remover
        // raises the flag and then looks at the slot: one of the two sees the other.
        slot->sequence.store(2 * claim + 1, std::memory_order_seq_cst);
        // Counted up to the last claim, not to this one: the add that publishes the remover's next
        // entry last may hold an early claim, and with a full ring no later add comes to wake it.
        if (m_sleeping.load(std::memory_order_seq_cst)) {
            const auto waiting = static_cast<int64_t>(m_claimed.load(std::memory_order_relaxed) -
                                                      m_taken.load(std::memory_order_relaxed));
            if (waiting >= static_cast<int64_t>(wakeAt))
                Wake();
        }
        return true;
    }

    // The oldest entry, for the one remover; waits while the ring is empty, unless stopped. False
    // when woken with nothing to take.
    bool Remove(T& entry)
    {
        if (Take(entry))
            return true;
        const uint32_t wakes = m_wakes.load(std::memory_order_seq_cst);
        m_sleeping.store(true, std::memory_order_seq_cst);
        // Looked at after the flag is up: an add or a stop that missed the flag is seen here.
        if (!Ready() && !m_stopped.load(std::memory_order_seq_cst))
            m_wakes.wait(wakes, std::memory_order_seq_cst);
        m_sleeping.store(false, std::memory_order_relaxed);
        return Take(entry);
    }

    // Whether the next entry to take is not yet there; for the remover.
    bool IsEmpty() const { return !Ready(); }

    // Wakes the remover, and keeps it from sleeping from then on: its Remove returns at once.
    void Stop()
    {
        m_stopped.store(true, std::memory_order_seq_cst);
        Wake();
    }

private:
    struct Slot {
        std::atomic<uint64_t> sequence;
        T entry;
    };

    void Wake()
    {
        m_wakes.fetch_add(1, std::memory_order_seq_cst);
        m_wakes.notify_one();
    }

    bool Ready() const
    {
        return m_slots[m_next % N].sequence.load(std::memory_order_seq_cst) == 2 * m_next + 1;
    }

    bool Take(T& entry)
    {
        if (!Ready())
            return false;
        Slot& slot = m_slots[m_next % N];
        entry = slot.entry;
        slot.sequence.store(2 * (m_next + N), std::memory_order_release);
        ++m_next;
        m_taken.store(m_next, std::memory_order_relaxed);
        return true;
    }

    std::array<Slot, N> m_slots;
    alignas(64) std::atomic<uint64_t> m_claimed{0};
    alignas(64) uint64_t m_next = 0;      // the remover's next entry
    std::atomic<uint64_t> m_taken{0};     // m_next, for the adds' count of waiting entries
    std::atomic<bool> m_sleeping{false};
    std::atomic<uint32_t> m_wakes{0};
    std::atomic<bool> m_stopped{false};
};
