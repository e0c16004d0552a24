#pragma once
// The holder count of a pooled object. An object is free while its count is 0 or below; a pool
// takes it with one compare-exchange, so two threads never take the same object, and a release
// never lowers the count below 0.
#include <atomic>
#include <cstdint>

class CReferenceCount {
public:
    // Takes a free object: raises a count of 0 or below to 1 in one step. False when it is held.
    bool TryTake()
    {
        int32_t current = m_count.load(std::memory_order_relaxed);
        while (current <= 0) {
            if (m_count.compare_exchange_weak(current, 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        }
        return false;
    }

    // One more holder of an object already held (a sender that sends it once more).
    void AddRef() { m_count.fetch_add(1, std::memory_order_relaxed); }

    // One holder is done; a count of 0 stays 0.
    void Release()
    {
        int32_t current = m_count.load(std::memory_order_relaxed);
        while (current > 0) {
            if (m_count.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel, std::memory_order_relaxed))
                return;
        }
    }

    bool IsFree() const { return m_count.load(std::memory_order_acquire) <= 0; }
    int32_t Count() const { return m_count.load(std::memory_order_relaxed); }
    // Back to the constructed state, whatever the holders (a pool reset).
    void Reset() { m_count.store(0, std::memory_order_release); }
    // Tests and pool resets only: sets the count outright.
    void Set(int32_t count) { m_count.store(count, std::memory_order_release); }

private:
    std::atomic<int32_t> m_count{0};
};
