/*
 * Implements semaphores as kernel objects whose state, a count and a maximum, lives in memory
 * placed by the kernel object layer and is built by CreateSemaphore's init callback. A take
 * removes one unit through TryTake. ReleaseSemaphore raises the count under the state lock, then
 * calls Notify after the lock is released.
 */
#include "Platform/Semaphore.h"

#include "Platform/KernelObject.h"

#include <new>

namespace plat {
namespace {

struct SemaphoreState {
    kernel::Signal signal;
    int32_t count;
    int32_t maximum;
};

class SemaphoreObject final : public KernelObject {
public:
    explicit SemaphoreObject(kernel::Placement placement) : KernelObject(std::move(placement)) {}

    SemaphoreState& State() const { return StateAs<SemaphoreState>(); }

    Take TryTake(uint32_t&) override
    {
        // A zero count refuses the take; otherwise one unit is consumed.
        if (State().count == 0)
            return Take::No;
        --State().count;
        return Take::Yes;
    }

    bool Release(int32_t count, int32_t* previous)
    {
        SemaphoreState& s = State();
        {
            const auto lock = LockState();
            // Compares against the room left so the sum cannot overflow: with maximum 5 and count
            // 3, at most 2 are accepted, and a release of 3 fails with nothing changed.
            if (count > s.maximum - s.count) {
                SetLastError(ERROR_TOO_MANY_POSTS);
                return false;
            }
            if (previous)
                *previous = s.count;
            s.count += count;
        }
        Notify();
        return true;
    }
};

} // namespace

Handle CreateSemaphore(int32_t initial, int32_t maximum, std::string_view name)
{
    if (maximum <= 0 || initial < 0 || initial > maximum) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto init = [&](void* state) {
        auto* s = new (state) SemaphoreState{};
        s->count = initial;
        s->maximum = maximum;
    };
    return CreateObject<SemaphoreObject>(name, kernel::ObjectType::Semaphore, {sizeof(SemaphoreState), init}, true);
}

bool ReleaseSemaphore(const Handle& semaphore, int32_t count, int32_t* previous)
{
    auto* object = ObjectAs<SemaphoreObject>(semaphore);
    if (!object)
        return false;
    if (count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return object->Release(count, previous);
}

} // namespace plat
