#pragma once
// Internal to the platform layer: the base of every kernel object and the placement of its state,
// in this process for an unnamed object or in a shared block of the data root's namespace for a
// named one. Every state starts with a kernel::Signal.
#include "Platform/Handle.h"
#include "Platform/KernelDomain.h"
#include "Platform/LastError.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace plat {
namespace kernel {

enum class ObjectType : uint32_t { Event = 1, Mutex, Semaphore, Queue, Thread, Hub, Section };

struct Placement {
    Domain* domain = nullptr;
    void* state = nullptr;
    std::shared_ptr<void> storage; // keeps the state (and a named object's namespace) alive
    bool existed = false;          // a named object that was already there
};

// Starts a new state by calling the caller's callable. It refers to the callable instead of copying
// it: a layout lives only for one creation, and a copy could allocate where a creation must fail
// cleanly when memory runs out.
class StateInit {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cv_t<F>, StateInit>)
    StateInit(F& init) // NOLINT(google-explicit-constructor): layouts are written as {size, init}
        : m_init(&init), m_call([](const void* callable, void* state) { (*static_cast<F*>(const_cast<void*>(callable)))(state); })
    {
    }

    void operator()(void* state) const { m_call(m_init, state); }

private:
    const void* m_init;
    void (*m_call)(const void* callable, void* state);
};

// What an object's state takes: its bytes and start when new, and whether an existing named state of
// `bytes` bytes is whole (none: when it has exactly `size` bytes).
struct StateLayout {
    using Fits = bool (*)(const void* state, size_t bytes);

    StateLayout(size_t size, StateInit init, Fits fits = nullptr) : size(size), init(init), fits(fits) {}

    size_t size;
    StateInit init;
    Fits fits;
};

// Finds or makes an object's state: in this process when `name` is empty, else in the current data
// root's namespace, where an existing object of the same name and type is shared (ERROR_INVALID_HANDLE
// when its state does not fit). With `create` false only an existing named object is found. False,
// with the last error set, on failure.
bool Place(std::string_view name, ObjectType type, const StateLayout& layout, bool create, Placement& out);
bool PlaceNamed(std::string_view name, ObjectType type, const StateLayout& layout, bool create, Placement& out);

} // namespace kernel

enum class Take { No, Yes, Abandoned };

class KernelObject {
public:
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    kernel::Domain& Domain() const { return *m_placement.domain; }
    // Every object's state starts with its signal.
    kernel::Signal& Signal() const { return *static_cast<kernel::Signal*>(m_placement.state); }
    // Holds the lock that guards the object's state for one scope.
    kernel::StateLock LockState() const { return kernel::StateLock(Domain(), Signal()); }
    // After a change of the state, made under its lock: wakes whoever waits for it.
    void Notify() const { Domain().Notify(Signal()); }

    // Under the state lock: whether a waiter may go now, taking what the object gives (an auto-reset
    // event's signal, a semaphore count, a mutex's ownership). `mark` is the waiter's own note about
    // this object, first set by BeginWait under the same lock.
    virtual Take TryTake(uint32_t& mark) = 0;
    virtual void BeginWait(uint32_t& /*mark*/) {}
    virtual void EndWait() {}
    // True when a holder's death can free the object without waking anyone, so waits re-check it.
    virtual bool WatchesHolder() const { return false; }

protected:
    explicit KernelObject(kernel::Placement placement) : m_placement(std::move(placement)) {}

    const kernel::Placement& Placement() const { return m_placement; }

    template <class State>
    State& StateAs() const
    {
        return *static_cast<State*>(m_placement.state);
    }

private:
    kernel::Placement m_placement;
};

// The object behind `handle` as a T, or null with ERROR_INVALID_HANDLE.
template <class T>
T* ObjectAs(const Handle& handle)
{
    auto* object = dynamic_cast<T*>(handle.get());
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// Places an object's state (see kernel::Place) and makes its object of type T. Sets the last error to
// ERROR_ALREADY_EXISTS or ERROR_SUCCESS; null with the last error set on failure.
template <class T, class... Args>
Handle CreateObject(std::string_view name, kernel::ObjectType type, const kernel::StateLayout& layout, bool create,
                    Args&&... args)
{
    kernel::Placement placement;
    if (!kernel::Place(name, type, layout, create, placement))
        return nullptr;
    const bool existed = placement.existed;
    Handle object;
    try {
        object = std::make_shared<T>(std::move(placement), std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_OUTOFMEMORY);
        return nullptr;
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return object;
}

} // namespace plat
