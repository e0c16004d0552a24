#include "Platform/Wait.h"

#include "Platform/KernelObject.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait re-checks objects whose holder may die without waking anyone.
constexpr uint32_t kHolderCheckMs = 100;
constexpr int kWakeSpins = 200;

class WaitSet {
public:
    WaitSet(KernelObject* const* objects, uint32_t count) : m_objects(objects), m_count(count) {}

    // Where to sleep: the one object's own wake word, else the hub word of the namespace involved
    // (or of the process). False when the objects span two namespaces.
    bool ChooseSleep()
    {
        if (m_count == 1) {
            m_domain = &m_objects[0]->Domain();
            m_word = &m_objects[0]->Signal().generation;
            return true;
        }
        m_domain = &kernel::Domain::Process();
        for (uint32_t i = 0; i < m_count; ++i) {
            kernel::Domain& domain = m_objects[i]->Domain();
            if (domain.Shared()) {
                if (m_domain->Shared() && m_domain != &domain)
                    return false;
                m_domain = &domain;
            }
        }
        m_word = &m_domain->HubWord();
        return true;
    }

    uint32_t Run(uint32_t milliseconds)
    {
        uint32_t seen = m_word->load();
        uint32_t result = WAIT_TIMEOUT;
        if (!Enter(result)) {
            const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
            const bool watchHolders = WatchesHolders();
            for (;;) {
                uint32_t sleepMs = milliseconds;
                if (milliseconds != INFINITE) {
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                    if (left <= 0)
                        break;
                    sleepMs = static_cast<uint32_t>(left);
                }
                if (watchHolders)
                    sleepMs = std::min(sleepMs, kHolderCheckMs);
                Sleep(seen, sleepMs);
                seen = m_word->load();
                if (TakeAny(result))
                    break;
            }
        }
        Leave();
        return result;
    }

private:
    // Begins the wait on every object and makes the first try; a wait for one object does both in
    // one step under its lock.
    bool Enter(uint32_t& result)
    {
        if (m_count == 1) {
            const auto lock = m_objects[0]->LockState();
            m_objects[0]->BeginWait(m_marks[0]);
            return Taken(m_objects[0]->TryTake(m_marks[0]), 0, result);
        }
        for (uint32_t i = 0; i < m_count; ++i) {
            m_objects[i]->Signal().anyWaiters.fetch_add(1);
            const auto lock = m_objects[i]->LockState();
            m_objects[i]->BeginWait(m_marks[i]);
        }
        return TakeAny(result);
    }

    void Leave()
    {
        for (uint32_t i = 0; i < m_count; ++i) {
            {
                const auto lock = m_objects[i]->LockState();
                m_objects[i]->EndWait();
            }
            if (m_count > 1)
                m_objects[i]->Signal().anyWaiters.fetch_sub(1);
        }
    }

    bool TakeAny(uint32_t& result)
    {
        for (uint32_t i = 0; i < m_count; ++i) {
            const auto lock = m_objects[i]->LockState();
            if (Taken(m_objects[i]->TryTake(m_marks[i]), i, result))
                return true;
        }
        return false;
    }

    static bool Taken(Take take, uint32_t index, uint32_t& result)
    {
        if (take == Take::No)
            return false;
        result = (take == Take::Yes ? WAIT_OBJECT_0 : WAIT_ABANDONED_0) + index;
        return true;
    }

    bool WatchesHolders() const
    {
        return std::any_of(m_objects, m_objects + m_count, [](const KernelObject* o) { return o->WatchesHolder(); });
    }

    // A change that comes within a short spin spares the sleep and the wake call: a lock or a
    // signal is often handed over within a microsecond.
    void Sleep(uint32_t seen, uint32_t ms)
    {
        for (int spin = 0; spin < kWakeSpins; ++spin) {
            if (m_word->load(std::memory_order_relaxed) != seen)
                return;
            kernel::CpuRelax();
        }
        if (m_count == 1)
            m_domain->Await(m_objects[0]->Signal(), seen, ms);
        else
            m_domain->AwaitHub(seen, ms);
    }

    KernelObject* const* m_objects;
    uint32_t m_count;
    std::array<uint32_t, MAXIMUM_WAIT_OBJECTS> m_marks{};
    kernel::Domain* m_domain = nullptr;
    std::atomic<uint32_t>* m_word = nullptr;
};

} // namespace

uint32_t WaitForSingleObject(const Handle& object, uint32_t milliseconds)
{
    return WaitForMultipleObjects(1, &object, false, milliseconds);
}

uint32_t WaitForMultipleObjects(uint32_t count, const Handle* objects, bool waitAll, uint32_t milliseconds)
{
    if (waitAll) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::array<KernelObject*, MAXIMUM_WAIT_OBJECTS> list{};
    for (uint32_t i = 0; i < count; ++i) {
        list[i] = objects[i].get();
        if (!list[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    WaitSet set(list.data(), count);
    if (!set.ChooseSleep()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return set.Run(milliseconds);
}

} // namespace plat
