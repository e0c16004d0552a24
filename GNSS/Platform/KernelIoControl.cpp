/*
 * Serves the two OEM controls: the persistent-store code goes to PersistentStoreControl, and a
 * factory item is read as a registry value under kFactoryDataKey. ReadFactoryItem builds the
 * request for the caller.
 */
#include "Platform/KernelIoControl.h"

#include "Platform/PersistentStore.h"
#include "Platform/Registry.h"

#include <string>

namespace plat {
namespace {

bool ReadItem(const FactoryItemRequest& request, void* out, uint32_t outSize, uint32_t* returned)
{
    if (request.command != kFactoryItemCommand)
        return false;
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kFactoryDataKey) != ERROR_SUCCESS)
        return false;
    uint32_t size = outSize;
    // The value name is the item number in decimal, item 71 giving "71"; size carries outSize in
    // and the bytes written out.
    if (key.QueryValue(std::to_string(request.item), nullptr, out, &size) != ERROR_SUCCESS)
        return false;
    if (returned)
        *returned = size;
    return true;
}

} // namespace

bool KernelIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned)
{
    if (code == IOCTL_OEM_PERSISTENT_STORE)
        return PersistentStoreControl(in, inSize, out, outSize, returned);
    // Zeroing the count first means every failed factory read reports no bytes.
    if (returned)
        *returned = 0;
    if (code != IOCTL_OEM_READ_FACTORY_ITEM || !in || inSize < sizeof(FactoryItemRequest) || (!out && outSize))
        return false;
    return ReadItem(*static_cast<const FactoryItemRequest*>(in), out, outSize, returned);
}

bool ReadFactoryItem(uint32_t item, void* out, uint32_t size, uint32_t* returned)
{
    const FactoryItemRequest request{kFactoryItemCommand, item, {0, 0}};
    return KernelIoControl(IOCTL_OEM_READ_FACTORY_ITEM, &request, sizeof request, out, size, returned);
}

} // namespace plat
