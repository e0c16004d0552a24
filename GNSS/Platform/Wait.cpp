/*
 * Waits on up to MAXIMUM_WAIT_OBJECTS kernel objects through a WaitSet built for each call. Run
 * records each object's signal generation, begins the wait on every object and tries them. If none
 * can be taken, it sleeps in kernel::Await until a generation moves or time runs out, then records
 * the generations again and retries, lowest index first. Both the early success and the loop end
 * in Leave, so each BeginWait is matched by an EndWait.
 */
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
    WaitSet(KernelObject* const* objects, uint32_t count) : m_objects(objects), m_count(count)
    {
        // Each watch starts with seen 0; Observe stores the real generation before the first try.
        for (uint32_t i = 0; i < m_count; ++i)
            m_watches[i] = {&m_objects[i]->Signal(), 0, m_objects[i]->Domain().Shared()};
    }

    uint32_t Run(uint32_t milliseconds)
    {
        Observe();
        uint32_t result = WAIT_TIMEOUT;
        if (!Enter(result)) {
            // A wait of 0 ms still makes the one try in Enter; the loop then finds no time left
            // and the result stays WAIT_TIMEOUT.
            const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
            const bool watchHolders = WatchesHolders();
            for (;;) {
                uint32_t sleepMs = milliseconds;
                if (milliseconds != INFINITE) {
                    // Rounded up, so a remainder of 0.3 ms still sleeps 1 ms instead of ending the
                    // wait early.
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                    if (left <= 0)
                        break;
                    sleepMs = static_cast<uint32_t>(left);
                }
                // Objects whose holder can end without signalling are tried again at least every
                // kHolderCheckMs, even when the wait is INFINITE.
                if (watchHolders)
                    sleepMs = std::min(sleepMs, kHolderCheckMs);
                kernel::Await(std::span(m_watches.data(), m_count), sleepMs);
                // Generations are stored before TakeAny, so a signal that lands after a failed try
                // changes the generation and the next Await returns at once.
                Observe();
                if (TakeAny(result))
                    break;
            }
        }
        Leave();
        return result;
    }

private:
    // Notes each object's generation before its state is tried: a change after this wakes the sleep.
    void Observe()
    {
        for (uint32_t i = 0; i < m_count; ++i)
            m_watches[i].seen = m_watches[i].signal->generation.load();
    }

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
            const auto lock = m_objects[i]->LockState();
            m_objects[i]->BeginWait(m_marks[i]);
        }
        return TakeAny(result);
    }

    void Leave()
    {
        for (uint32_t i = 0; i < m_count; ++i) {
            const auto lock = m_objects[i]->LockState();
            m_objects[i]->EndWait();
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
        // For example, an abandoned mutex at index 2 gives 0x80 + 2 = 0x82.
        result = (take == Take::Yes ? WAIT_OBJECT_0 : WAIT_ABANDONED_0) + index;
        return true;
    }

    bool WatchesHolders() const
    {
        return std::any_of(m_objects, m_objects + m_count, [](const KernelObject* o) { return o->WatchesHolder(); });
    }

    KernelObject* const* m_objects;
    uint32_t m_count;
    std::array<uint32_t, MAXIMUM_WAIT_OBJECTS> m_marks{};
    std::array<kernel::Watch, MAXIMUM_WAIT_OBJECTS> m_watches{};
};

} // namespace

uint32_t WaitForSingleObject(const Handle& object, uint32_t milliseconds)
{
    return WaitForMultipleObjects(1, &object, false, milliseconds);
}

uint32_t WaitForMultipleObjects(uint32_t count, const Handle* objects, bool waitAll, uint32_t milliseconds)
{
    // The checks run in this order, so waitAll true fails with ERROR_NOT_SUPPORTED even when the
    // other arguments are invalid too.
    if (waitAll) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::array<KernelObject*, MAXIMUM_WAIT_OBJECTS> list{};
    // An empty handle fails the whole call before a wait has begun on any object.
    for (uint32_t i = 0; i < count; ++i) {
        list[i] = objects[i].get();
        if (!list[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    return WaitSet(list.data(), count).Run(milliseconds);
}

} // namespace plat
