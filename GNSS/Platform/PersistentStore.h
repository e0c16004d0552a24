#pragma once
// The handheld's persistent store: a small file system of the board's own, reached through the OEM
// kernel I/O control 0x88892084 with one 1056-byte request per operation. Here its entries live in
// "<root>/persistent-store/", and an installed image in "<root>/persistent-store.image". Store paths
// ("\Windows\OLIXData\Log.txt", "TMP\nk.bin") are mapped inside that folder by the rules of the path
// mapper (no "..", no link that leads out); the store's folder itself is never a target.
//
// Whether the service keeps its files in the store is a property of the board: "persistent-store 1"
// in "platform.txt" (PlatformData.h). Without it the service uses the ordinary file system.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace plat {

constexpr uint32_t IOCTL_OEM_PERSISTENT_STORE = 0x88892084;
constexpr size_t kStorePathChars = 260; // the terminator included

enum StoreOperation : uint32_t {
    eStoreRead = 0,         // offset, count, path -> up to count bytes into the output buffer
    eStoreWrite = 1,        // offset, count, data, path; creates the file; the folder must exist
    eStoreSize = 2,         // path -> u32 size in the output buffer (0 for a folder); fails when missing
    eStoreDelete = 3,       // path: a file
    eStoreRename = 4,       // path -> newPath: a file or a folder; never over an existing entry
    eStoreCommit = 5,       // makes every change before it durable
    eStoreCreateFolder = 6, // path, with missing parents; an existing folder is fine
    eStoreDeleteFolder = 7, // path and everything inside it
    eStoreInstallImage = 8, // count, data: replaces the installed image
    eStoreResetFile = 9,    // path: an existing file becomes empty
};

// The input of IOCTL_OEM_PERSISTENT_STORE; every byte an operation does not use is zero. A 32-bit
// field cannot hold a pointer of this platform, nor should a request be able to point anywhere in the
// process: the data of a write or an image follows the request in the same input buffer, and `data`
// is its offset from the start of that buffer.
struct PersistentStoreRequest {
    uint32_t operation;
    uint32_t offset;
    uint32_t count;
    uint32_t data;
    char16_t path[kStorePathChars];
    char16_t newPath[kStorePathChars];
};
static_assert(sizeof(PersistentStoreRequest) == 1056);
static_assert(offsetof(PersistentStoreRequest, count) == 8);
static_assert(offsetof(PersistentStoreRequest, data) == 12);
static_assert(offsetof(PersistentStoreRequest, path) == 16);
static_assert(offsetof(PersistentStoreRequest, newPath) == 536);

// Sends `request` with `request.count` bytes of `data` behind it (for writes and images; else null).
[[nodiscard]] bool CallPersistentStore(const PersistentStoreRequest& request, const void* data, void* out,
                                       uint32_t outSize, uint32_t* returned);

// The control's handler (KernelIoControl dispatches to it): true when the operation succeeded.
[[nodiscard]] bool PersistentStoreControl(const void* in, uint32_t inSize, void* out, uint32_t outSize,
                                          uint32_t* returned);

// True when this board keeps the service's files in the persistent store.
bool PersistentStoreInUse();

// Host locations of the store's entries and of its installed image.
std::filesystem::path PersistentStoreFolder();
std::filesystem::path PersistentStoreImage();

} // namespace plat
