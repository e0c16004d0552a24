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

bool Place(std::string_view name, ObjectType type, const StateLayout& layout, bool create, Placement& out)
{
    if (!name.empty())
        return PlaceNamed(name, type, layout, create, out);
    constexpr size_t alignment = 64;
    void* state = std::aligned_alloc(alignment, (layout.size + alignment - 1) / alignment * alignment);
    if (!state) {
        SetLastError(ERROR_OUTOFMEMORY);
        return false;
    }
    std::memset(state, 0, layout.size);
    layout.init(state);
    out.domain = &Domain::Process();
    out.state = state;
    out.storage = std::shared_ptr<void>(state, std::free);
    out.existed = false;
    return true;
}

} // namespace kernel
} // namespace plat
