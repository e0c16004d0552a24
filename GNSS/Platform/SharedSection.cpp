// A section is a named kernel block whose state starts with its size, so that two builds that
// disagree about it never map each other's data; the data follows on its own cache line.
#include "Platform/SharedSection.h"

#include "Platform/KernelObject.h"

#include <cstdint>
#include <cstring>

namespace plat {
namespace {

constexpr size_t kPrefix = 64;

} // namespace

bool SharedSection::Open(std::string_view name, size_t size)
{
    Close();
    if (name.empty() || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const uint64_t wanted = size;
    auto init = [wanted](void* state) { std::memcpy(state, &wanted, sizeof wanted); };
    kernel::Placement placement;
    if (!kernel::PlaceNamed(name, kernel::ObjectType::Section, kPrefix + size, init, true, placement))
        return false;
    uint64_t made = 0;
    std::memcpy(&made, placement.state, sizeof made);
    if (made != wanted) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    m_hold = std::move(placement.storage);
    m_data = static_cast<char*>(placement.state) + kPrefix;
    m_size = size;
    SetLastError(placement.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return true;
}

void SharedSection::Close()
{
    m_data = nullptr;
    m_size = 0;
    m_hold.reset();
}

} // namespace plat
