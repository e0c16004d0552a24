/*
 * Only the write path creates the key; the existence, read and delete paths only open it and
 * report 0 when it is absent, so on a system without the key they all answer 0 until the first
 * write.
 */
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"

#include "Platform/Registry.h"

int CalRegValueExists(const char* name)
{
    plat::RegKey key;
    if (key.Open(plat::HKEY_LOCAL_MACHINE, kCalRegistryKey) != plat::ERROR_SUCCESS)
        return 0;
    uint32_t type = 0;
    uint32_t size = 0;
    // The query's success alone decides existence, and the type and size it reports are discarded.
    return key.QueryValue(name, &type, nullptr, &size) == plat::ERROR_SUCCESS;
}

int CalRegWriteValue(const char* name, const void* data, uint32_t size)
{
    plat::RegKey key;
    if (key.Create(plat::HKEY_LOCAL_MACHINE, kCalRegistryKey) != plat::ERROR_SUCCESS)
        return 0;
    return key.SetBinary(name, data, size) == plat::ERROR_SUCCESS;
}

int CalRegReadValue(const char* name, void* buffer, uint32_t bufferSize, uint16_t* count)
{
    plat::RegKey key;
    if (key.Open(plat::HKEY_LOCAL_MACHINE, kCalRegistryKey) != plat::ERROR_SUCCESS)
        return 0;
    uint32_t type = 0;
    // The size starts as the buffer's capacity and, after a successful read, holds the byte count
    // that is cast into `count`.
    uint32_t size = bufferSize;
    const bool read = key.QueryValue(name, &type, buffer, &size) == plat::ERROR_SUCCESS;
    if (count)
        *count = read ? static_cast<uint16_t>(size) : 0;
    return read;
}

int CalRegDeleteValue(const char* name)
{
    plat::RegKey key;
    if (key.Open(plat::HKEY_LOCAL_MACHINE, kCalRegistryKey) != plat::ERROR_SUCCESS)
        return 0;
    return key.DeleteValue(name) == plat::ERROR_SUCCESS;
}
