#include "Platform/Mutex.h"

#include "Platform/CallerIds.h"
#include "Platform/KernelObject.h"

#include <cerrno>
#include <csignal>
#include <new>

namespace plat {
namespace {

struct MutexState {
    kernel::Signal signal;
    int32_t ownerProcess;
    int32_t ownerThread;
    uint32_t recursion; // 0: not owned
};

void TakeOwnership(MutexState& s)
{
    s.ownerProcess = kernel::CallerProcessId();
    s.ownerThread = kernel::CallerThreadId();
    ++s.recursion;
}

bool ProcessIsGone(int32_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class MutexObject final : public KernelObject {
public:
    explicit MutexObject(kernel::Placement placement) : KernelObject(std::move(placement)) {}

    MutexState& State() const { return StateAs<MutexState>(); }

    bool WatchesHolder() const override { return Domain().Shared(); }

    Take TryTake(uint32_t&) override
    {
        MutexState& s = State();
        if (s.recursion == 0 || OwnedByCaller()) {
            TakeOwnership(s);
            return Take::Yes;
        }
        if (Domain().Shared() && s.ownerProcess != kernel::CallerProcessId() && ProcessIsGone(s.ownerProcess)) {
            s.recursion = 0;
            TakeOwnership(s);
            return Take::Abandoned;
        }
        return Take::No;
    }

    bool Release()
    {
        MutexState& s = State();
        {
            const auto lock = LockState();
            if (s.recursion == 0 || !OwnedByCaller()) {
                SetLastError(ERROR_NOT_OWNER);
                return false;
            }
            if (--s.recursion > 0)
                return true;
            s.ownerProcess = 0;
            s.ownerThread = 0;
        }
        Notify();
        return true;
    }

private:
    bool OwnedByCaller() const
    {
        return State().ownerThread == kernel::CallerThreadId() && State().ownerProcess == kernel::CallerProcessId();
    }
};

} // namespace

Handle CreateMutex(bool initialOwner, std::string_view name)
{
    auto init = [&](void* state) {
        auto* s = new (state) MutexState{};
        if (initialOwner)
            TakeOwnership(*s);
    };
    return CreateObject<MutexObject>(name, kernel::ObjectType::Mutex, sizeof(MutexState), init, true);
}

bool ReleaseMutex(const Handle& mutex)
{
    auto* object = ObjectAs<MutexObject>(mutex);
    return object && object->Release();
}

} // namespace plat
