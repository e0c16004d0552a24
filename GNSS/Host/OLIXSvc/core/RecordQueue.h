#pragma once
// Interim stand-in for the ring queue, until the kernel-object work is merged.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

template <class T, int N>
class CRecordQueue {
public:
    explicit CRecordQueue(const T& freeEntry = T{})
    {
        for (T& e : m_entries)
            e = freeEntry;
    }
    bool Add(const T& entry)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if ((m_write + 1) % (N + 1) == m_read)
            return false;
        bool wasEmpty = m_read == m_write;
        m_entries[m_write] = entry;
        m_write = (m_write + 1) % (N + 1);
        if (wasEmpty) // only an empty ring has a waiting remover
            m_notEmpty.notify_one();
        return true;
    }
    bool Remove(T& entry, uint32_t timeoutMs)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        auto ready = [this] { return m_read != m_write; };
        if (timeoutMs == 0xFFFFFFFF)
            m_notEmpty.wait(guard, ready);
        else if (!m_notEmpty.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready))
            return false;
        entry = m_entries[m_read];
        m_read = (m_read + 1) % (N + 1);
        return true;
    }
    bool IsEmpty()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_read == m_write;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_notEmpty;
    T m_entries[N + 1];
    int m_read = 0;
    int m_write = 0;
};
