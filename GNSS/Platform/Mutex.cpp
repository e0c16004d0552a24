// The thread that owns a mutex also holds the mutex's owner lock, a robust pthread mutex (shared
// between processes for a named one). When the owner's process dies the system marks the owner lock
// at once, so the next taker learns that the mutex was abandoned, whether the dead process is reaped
// yet or its id taken again. A thread that ends while it owns mutexes abandons them on its way out:
// it keeps a list of what it owns, which also keeps every owner lock it holds in memory until then.
#include "Platform/Mutex.h"

#include "Platform/CallerIds.h"
#include "Platform/KernelObject.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <pthread.h>
#include <vector>

namespace plat {
namespace {

struct MutexState {
    kernel::Signal signal;
    pthread_mutex_t ownerLock;
    int32_t ownerProcess;
    int32_t ownerThread;
    uint32_t recursion; // 0: not owned
    uint32_t abandoned; // its owner thread ended owning it
};

bool OwnedByCaller(const MutexState& s)
{
    return s.recursion > 0 && s.ownerThread == kernel::CallerThreadId() &&
           s.ownerProcess == kernel::CallerProcessId();
}

// The mutexes that this thread owns.
class OwnedMutexes {
public:
    struct Owned {
        kernel::Domain* domain;
        MutexState* state;
        std::shared_ptr<void> storage;
    };

    ~OwnedMutexes()
    {
        for (Owned& owned : m_owned)
            Abandon(owned);
    }

    void Add(Owned owned) { m_owned.push_back(std::move(owned)); }

    void Remove(const MutexState* state)
    {
        std::erase_if(m_owned, [state](const Owned& owned) { return owned.state == state; });
    }

private:
    static void Abandon(Owned& owned)
    {
        MutexState& s = *owned.state;
        {
            kernel::StateLock lock(*owned.domain, s.signal);
            if (!OwnedByCaller(s))
                return; // a forked child's copy of its parent's list
            s.recursion = 0;
            s.ownerProcess = 0;
            s.ownerThread = 0;
            s.abandoned = 1;
            pthread_mutex_unlock(&s.ownerLock);
        }
        owned.domain->Notify(s.signal);
    }

    std::vector<Owned> m_owned;
};

thread_local OwnedMutexes t_owned;

// Under the state lock, with the owner lock just taken.
void TakeOwnership(MutexState& s)
{
    s.ownerProcess = kernel::CallerProcessId();
    s.ownerThread = kernel::CallerThreadId();
    s.recursion = 1;
    s.abandoned = 0;
}

void InitOwnerLock(MutexState& s, bool shared)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    if (shared)
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutex_init(&s.ownerLock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

class MutexObject final : public KernelObject {
public:
    // `ownedAtStart`: the calling thread made the mutex and took it.
    MutexObject(kernel::Placement placement, bool ownedAtStart) : KernelObject(std::move(placement))
    {
        if (ownedAtStart)
            t_owned.Add({&Domain(), &State(), Placement().storage});
    }

    MutexState& State() const { return StateAs<MutexState>(); }

    // A dead process leaves its mark on the owner lock without waking anyone.
    bool WatchesHolder() const override { return Domain().Shared(); }

    Take TryTake(uint32_t&) override
    {
        MutexState& s = State();
        if (OwnedByCaller(s)) {
            ++s.recursion;
            return Take::Yes;
        }
        const int taken = pthread_mutex_trylock(&s.ownerLock);
        if (taken != 0 && taken != EOWNERDEAD)
            return Take::No;
        if (taken == EOWNERDEAD)
            pthread_mutex_consistent(&s.ownerLock);
        const bool abandoned = taken == EOWNERDEAD || s.abandoned;
        TakeOwnership(s);
        t_owned.Add({&Domain(), &s, Placement().storage});
        return abandoned ? Take::Abandoned : Take::Yes;
    }

    bool Release()
    {
        MutexState& s = State();
        {
            const auto lock = LockState();
            if (!OwnedByCaller(s)) {
                SetLastError(ERROR_NOT_OWNER);
                return false;
            }
            if (--s.recursion > 0)
                return true;
            s.ownerProcess = 0;
            s.ownerThread = 0;
            pthread_mutex_unlock(&s.ownerLock);
        }
        t_owned.Remove(&s);
        Notify();
        return true;
    }
};

} // namespace

Handle CreateMutex(bool initialOwner, std::string_view name)
{
    bool ownedAtStart = false;
    auto init = [&](void* state) {
        auto* s = new (state) MutexState{};
        InitOwnerLock(*s, !name.empty());
        if (initialOwner && pthread_mutex_trylock(&s->ownerLock) == 0) {
            TakeOwnership(*s);
            ownedAtStart = true;
        }
    };
    return CreateObject<MutexObject>(name, kernel::ObjectType::Mutex, {sizeof(MutexState), init}, true,
                                     ownedAtStart);
}

bool ReleaseMutex(const Handle& mutex)
{
    auto* object = ObjectAs<MutexObject>(mutex);
    return object && object->Release();
}

} // namespace plat
