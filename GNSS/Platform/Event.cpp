/*
 * Implements events as kernel objects whose EventState lives in storage placed by KernelObject. A
 * waiter's BeginWait records the pulse count. TryTake then releases it on the signalled state,
 * which an auto-reset event clears, or on a pulse made since its mark: a manual-reset pulse
 * releases every such waiter, an auto-reset pulse only the one that takes the ticket. Modify
 * changes the state under LockState and calls Notify after the lock is released. The event data is
 * a separate value guarded by the same lock.
 */
#include "Platform/Event.h"

#include "Platform/KernelObject.h"

#include <new>

namespace plat {
namespace {

// Flags are stored as 0 or 1; all fields start at zero from the placement new in MakeEvent.
struct EventState {
    kernel::Signal signal;
    uint32_t manualReset;
    uint32_t signalled;
    uint32_t data;
    uint32_t waiters; // threads inside a wait for this event
    uint32_t pulses;  // number of pulses that found waiters
    uint32_t ticket;  // an auto-reset pulse's one release, not yet taken
};

class EventObject final : public KernelObject {
public:
    explicit EventObject(kernel::Placement placement) : KernelObject(std::move(placement)) {}

    EventState& State() const { return StateAs<EventState>(); }

    // The mark is the pulse count when this wait began, so only later pulses can release it.
    void BeginWait(uint32_t& mark) override
    {
        ++State().waiters;
        mark = State().pulses;
    }

    void EndWait() override { --State().waiters; }

    Take TryTake(uint32_t& mark) override
    {
        EventState& s = State();
        if (s.signalled) {
            if (!s.manualReset)
                s.signalled = 0;
            return Take::Yes;
        }
        // Example: a waiter begins with pulses 4, so its mark is 4; one pulse makes pulses 5, and
        // 5 differs from 4, so the pulse applies to it.
        if (s.pulses == mark) // no pulse since this waiter began
            return Take::No;
        if (s.manualReset)
            return Take::Yes;
        // For auto-reset, the first waiter to find the ticket clears it; the others stay waiting
        // even though the count moved.
        if (!s.ticket)
            return Take::No;
        s.ticket = 0;
        return Take::Yes;
    }

    void Modify(uint32_t function)
    {
        EventState& s = State();
        {
            const auto lock = LockState();
            if (function == EVENT_SET) {
                s.signalled = 1;
            } else if (function == EVENT_RESET) {
                s.signalled = 0;
            } else {
                // A pulse always leaves the event unsignalled; with no waiters it acts only as a
                // reset, and the ticket is given only for auto-reset.
                s.signalled = 0;
                if (s.waiters > 0) {
                    ++s.pulses;
                    s.ticket = s.manualReset ? 0 : 1;
                }
            }
        }
        Notify();
    }
};

Handle MakeEvent(bool manualReset, bool initialState, std::string_view name, bool create)
{
    auto init = [&](void* state) {
        // Placement new zeroes every field before the two flags are set; the bools become 1 or 0.
        auto* s = new (state) EventState{};
        s->manualReset = manualReset;
        s->signalled = initialState;
    };
    return CreateObject<EventObject>(name, kernel::ObjectType::Event, {sizeof(EventState), init}, create);
}

} // namespace

Handle CreateEvent(bool manualReset, bool initialState, std::string_view name)
{
    return MakeEvent(manualReset, initialState, name, true);
}

Handle OpenEvent(std::string_view name)
{
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return MakeEvent(false, false, name, false);
}

bool EventModify(const Handle& event, uint32_t function)
{
    auto* object = ObjectAs<EventObject>(event);
    if (!object)
        return false;
    // Any other function code is refused before the state is touched.
    if (function != EVENT_SET && function != EVENT_RESET && function != EVENT_PULSE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    object->Modify(function);
    return true;
}

bool SetEvent(const Handle& event)
{
    return EventModify(event, EVENT_SET);
}

bool ResetEvent(const Handle& event)
{
    return EventModify(event, EVENT_RESET);
}

bool PulseEvent(const Handle& event)
{
    return EventModify(event, EVENT_PULSE);
}

uint32_t GetEventData(const Handle& event)
{
    auto* object = ObjectAs<EventObject>(event);
    if (!object)
        return 0;
    // The data is read and written under the same lock that Modify uses.
    const auto lock = object->LockState();
    return object->State().data;
}

bool SetEventData(const Handle& event, uint32_t data)
{
    auto* object = ObjectAs<EventObject>(event);
    if (!object)
        return false;
    const auto lock = object->LockState();
    object->State().data = data;
    return true;
}

} // namespace plat
