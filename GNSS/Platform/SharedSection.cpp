// A section is a named kernel block whose state is the data: a block of another size is refused.
#include "Platform/SharedSection.h"

#include "Platform/KernelObject.h"

namespace plat {

bool SharedSection::Open(std::string_view name, size_t size)
{
    Close();
    if (name.empty() || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    auto zeroed = [](void*) {}; // a new block reads as zeros
    kernel::Placement placement;
    if (!kernel::PlaceNamed(name, kernel::ObjectType::Section, {size, zeroed}, true, placement))
        return false;
    m_hold = std::move(placement.storage);
    m_data = placement.state;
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
