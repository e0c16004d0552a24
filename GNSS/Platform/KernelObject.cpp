/*
 * Places the state of a new or opened kernel object: unnamed state is allocated in this process,
 * named state goes to PlaceNamed, and an allocation failure becomes ERROR_OUTOFMEMORY instead of
 * an exception.
 */
#include "Platform/KernelObject.h"

#include <cstdlib>
#include <cstring>
#include <new>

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

namespace {

bool PlaceUnnamed(const StateLayout& layout, Placement& out)
{
    constexpr size_t alignment = 64;
    // aligned_alloc needs a size that is a multiple of the alignment: a 100-byte layout gets 128
    // bytes.
    void* state = std::aligned_alloc(alignment, (layout.size + alignment - 1) / alignment * alignment);
    if (!state) {
        SetLastError(ERROR_OUTOFMEMORY);
        return false;
    }
    out.storage = std::shared_ptr<void>(state, std::free); // frees the state when this throws
    // Only layout.size bytes are zeroed before init fills in the state.
    std::memset(state, 0, layout.size);
    layout.init(state);
    out.domain = &Domain::Process();
    out.state = state;
    out.existed = false;
    return true;
}

} // namespace

bool Place(std::string_view name, ObjectType type, const StateLayout& layout, bool create, Placement& out)
{
    try {
        return name.empty() ? PlaceUnnamed(layout, out) : PlaceNamed(name, type, layout, create, out);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_OUTOFMEMORY);
        return false;
    }
}

} // namespace kernel
} // namespace plat
