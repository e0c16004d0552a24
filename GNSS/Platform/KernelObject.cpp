#include "Platform/KernelObject.h"

#include <cstdlib>
#include <cstring>

namespace plat {

bool CloseHandle(Handle& handle)
{
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    handle.reset();
    return true;
}

namespace kernel {

bool Place(std::string_view name, ObjectType type, const StateSpec& spec, bool create, Placement& out)
{
    if (!name.empty())
        return PlaceNamed(name, type, spec, create, out);
    constexpr size_t alignment = 64;
    void* state = std::aligned_alloc(alignment, (spec.size + alignment - 1) / alignment * alignment);
    if (!state) {
        SetLastError(ERROR_OUTOFMEMORY);
        return false;
    }
    std::memset(state, 0, spec.size);
    spec.init(state);
    out.domain = &Domain::Process();
    out.state = state;
    out.storage = std::shared_ptr<void>(state, std::free);
    out.existed = false;
    return true;
}

} // namespace kernel
} // namespace plat
