/*
 * Each function fills one persistent-store request and makes one store call. A path that does not
 * fit the request's field fails the call before anything is sent. Read and Size get their results
 * through an output buffer and a returned count, Rename fills both path fields, and Commit sends
 * no path.
 */
#include "Host/OLIXSvc/core/StoreRequests.h"

#include "Platform/PersistentStore.h"

namespace store {
namespace {

using plat::PersistentStoreRequest;

// Shared by the one-path operations: zeroes the request, sets operation, offset, count and path,
// and hands the write data or the read buffer straight to the store call.
bool Call(uint32_t operation, std::u16string_view path, uint32_t offset = 0, uint32_t count = 0,
          const void* data = nullptr, void* out = nullptr, uint32_t outSize = 0, uint32_t* returned = nullptr)
{
    PersistentStoreRequest request{};
    request.operation = operation;
    request.offset = offset;
    request.count = count;
    return CopyTerminated(request.path, path) && plat::CallPersistentStore(request, data, out, outSize, returned);
}

} // namespace

bool Read(std::u16string_view path, uint32_t offset, void* buffer, uint32_t count, uint32_t& returned)
{
    // Cleared first, so a path refused before any call reports 0 bytes.
    returned = 0;
    return Call(plat::eStoreRead, path, offset, count, nullptr, buffer, count, &returned);
}

bool Write(std::u16string_view path, uint32_t offset, const void* data, uint32_t count)
{
    return Call(plat::eStoreWrite, path, offset, count, data);
}

uint32_t Size(std::u16string_view path)
{
    uint32_t size = kMissing;
    uint32_t returned = 0;
    // A failed call, or a reply other than four bytes, counts as a missing file, so Exists is
    // false whenever the store cannot tell.
    if (!Call(plat::eStoreSize, path, 0, 0, nullptr, &size, sizeof size, &returned) || returned != sizeof size)
        return kMissing;
    return size;
}

bool Delete(std::u16string_view path)
{
    return Call(plat::eStoreDelete, path);
}

bool Rename(std::u16string_view from, std::u16string_view to)
{
    PersistentStoreRequest request{};
    request.operation = plat::eStoreRename;
    // Either path too long fails the rename without calling the store.
    return CopyTerminated(request.path, from) && CopyTerminated(request.newPath, to) &&
           plat::CallPersistentStore(request, nullptr, nullptr, 0, nullptr);
}

bool Reset(std::u16string_view path)
{
    return Call(plat::eStoreResetFile, path);
}

bool CreateFolder(std::u16string_view path)
{
    return Call(plat::eStoreCreateFolder, path);
}

bool DeleteFolder(std::u16string_view path)
{
    return Call(plat::eStoreDeleteFolder, path);
}

void Commit()
{
    PersistentStoreRequest request{};
    request.operation = plat::eStoreCommit;
    (void)plat::CallPersistentStore(request, nullptr, nullptr, 0, nullptr);
}

} // namespace store
