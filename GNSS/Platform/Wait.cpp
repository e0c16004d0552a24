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

class WaitSet {
public:
    WaitSet(KernelObject* const* objects, uint32_t count) : m_objects(objects), m_count(count) {}

    // Where to sleep: the one object's own wake word, else the hub word of the namespace involved
    // (or of the process). Null when the objects span two namespaces.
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
        Enter();
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        bool watchHolders = false;
        for (uint32_t i = 0; i < m_count; ++i)
            watchHolders = watchHolders || m_objects[i]->WatchesHolder();
        uint32_t result = WAIT_TIMEOUT;
        for (;;) {
            const uint32_t seen = m_word->load();
            if (TakeAny(result))
                break;
            uint32_t sleepMs = milliseconds;
            if (milliseconds != INFINITE) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0)
                    break;
                sleepMs = static_cast<uint32_t>(left);
            }
            if (watchHolders)
                sleepMs = std::min(sleepMs, kHolderCheckMs);
            m_domain->Sleep(*m_word, seen, sleepMs);
        }
        Leave();
        return result;
    }

private:
    void Enter()
    {
        for (uint32_t i = 0; i < m_count; ++i) {
            if (m_count > 1)
                m_objects[i]->Signal().anyWaiters.fetch_add(1);
            kernel::DomainLock lock(m_objects[i]->Domain());
            m_objects[i]->BeginWait(m_marks[i]);
        }
    }

    void Leave()
    {
        for (uint32_t i = 0; i < m_count; ++i) {
            {
                kernel::DomainLock lock(m_objects[i]->Domain());
                m_objects[i]->EndWait();
            }
            if (m_count > 1)
                m_objects[i]->Signal().anyWaiters.fetch_sub(1);
        }
    }

    bool TakeAny(uint32_t& result)
    {
        for (uint32_t i = 0; i < m_count; ++i) {
            kernel::DomainLock lock(m_objects[i]->Domain());
            const Take take = m_objects[i]->TryTake(m_marks[i]);
            if (take != Take::No) {
                result = (take == Take::Yes ? WAIT_OBJECT_0 : WAIT_ABANDONED_0) + i;
                return true;
            }
        }
        return false;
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
