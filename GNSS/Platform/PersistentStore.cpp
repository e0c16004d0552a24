/*
 * Serves persistent-store requests on entries under the data root's persistent-store folder, plus
 * whole-image installs beside it. CallPersistentStore packs a request and its data into one buffer
 * and sends it through KernelIoControl. PersistentStoreControl unpacks such a buffer, checks that
 * the data lies inside it, and dispatches by operation under one global lock. Each change records
 * its path and parent in g_uncommitted, and a commit fsyncs every recorded path and then empties
 * the set. Store paths arrive as UTF-16 and are mapped without regard to case beneath the folder,
 * refusing any that lead out.
 */
#include "Platform/PersistentStore.h"

#include "Platform/ConfinedFolder.h"
#include "Platform/DataRoot.h"
#include "Platform/KernelIoControl.h"
#include "Platform/PathMapper.h"
#include "Platform/PlatformData.h"
#include "Platform/Utf16.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace plat {
namespace {

// A size of 0xFFFFFFFF reads as "missing", so no entry may grow that far.
constexpr uint64_t kLargestSize = 0xFFFFFFFEu;

std::mutex g_storeLock;           // one request at a time, as the board's driver serves them
std::set<fs::path> g_uncommitted; // entries and folders changed since the last commit, in the store

void Touch(const fs::path& path)
{
    g_uncommitted.insert(path);
    // For a top-level entry the parent is the empty path, which, as in InstallImage, SyncEntry
    // opens as the folder itself, so a new or removed name is synced too.
    g_uncommitted.insert(path.parent_path());
}

// The path of a store path inside the store's folder: nothing when it is not terminated, names the
// store itself, or would lead out of the store.
std::optional<fs::path> StorePath(const char16_t (&wide)[kStorePathChars])
{
    size_t length = 0;
    // A path that fills all kStorePathChars with no zero is refused below rather than read past
    // the array.
    while (length < kStorePathChars && wide[length])
        ++length;
    const fs::path folder = PersistentStoreFolder();
    if (length == kStorePathChars || folder.empty())
        return std::nullopt;
    std::error_code ec;
    // The folder is made on first use so that mapping and opening beneath it can succeed; a
    // failure here shows up in those later steps.
    fs::create_directory(folder, ec);
    auto path = MapRelative(folder, ToUtf8(std::u16string_view(wide, length)));
    if (!path || path->empty())
        return std::nullopt;
    return path;
}

// Opens a regular file of the store (never blocking on anything else); -1 when it is not one.
int OpenRegular(const ConfinedFolder& store, const fs::path& path, int flags)
{
    // O_NONBLOCK keeps an open of a FIFO from waiting for a peer; the fstat check then rejects it
    // along with any other file that is not regular. Files created here get mode 0600.
    int fd = store.Open(path, flags | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadEntry(const ConfinedFolder& store, const fs::path& path, uint32_t offset, uint32_t count, void* out,
               uint32_t outSize, uint32_t* returned)
{
    // The caller's buffer must hold count bytes; a zero count needs no buffer.
    if (count > outSize || (count && !out))
        return false;
    int fd = OpenRegular(store, path, O_RDONLY);
    if (fd < 0)
        return false;
    bool ok = true;
    uint32_t done = 0;
    while (done < count) {
        // A short file yields fewer bytes, which are reported through returned rather than treated
        // as a failure. Example: offset 10 and count 8 on a 14-byte file return 4.
        ssize_t got = ::pread(fd, static_cast<char*>(out) + done, count - done, off_t(offset) + done);
        if (got < 0 && errno == EINTR)
            continue;
        ok = got >= 0;
        if (got <= 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    ::close(fd);
    if (ok)
        *returned = done;
    return ok;
}

bool WriteEntry(const ConfinedFolder& store, const fs::path& path, uint32_t offset, uint32_t count,
                const uint8_t* data)
{
    // Example: offset 0xFFFFFFF0 plus count 0x20 passes kLargestSize, so it is refused before the
    // file is opened.
    if (uint64_t(offset) + count > kLargestSize)
        return false;
    int fd = OpenRegular(store, path, O_WRONLY | O_CREAT);
    if (fd < 0)
        return false;
    bool ok = true;
    uint32_t done = 0;
    while (ok && done < count) {
        ssize_t put = ::pwrite(fd, data + done, count - done, off_t(offset) + done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        if (ok)
            done += static_cast<uint32_t>(put);
    }
    ::close(fd);
    Touch(path);
    return ok;
}

bool SizeOfEntry(const ConfinedFolder& store, const fs::path& path, void* out, uint32_t outSize,
                 uint32_t* returned)
{
    struct stat st {};
    if (!out || outSize < sizeof(uint32_t) || !store.Status(path, st))
        return false;
    uint32_t size = 0;
    // Folders report size 0; a regular file too large for 32 bits, or any other kind of entry,
    // fails.
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kLargestSize)
        size = static_cast<uint32_t>(st.st_size);
    else if (!S_ISDIR(st.st_mode))
        return false;
    std::memcpy(out, &size, sizeof size);
    *returned = sizeof size;
    return true;
}

bool DeleteEntry(const ConfinedFolder& store, const fs::path& path, bool folder)
{
    // Recorded before removal: at commit the vanished entry counts as synced (ENOENT), and its
    // parent folder is fsynced.
    Touch(path);
    return folder ? store.RemoveTree(path) : store.RemoveFile(path);
}

bool RenameEntry(const ConfinedFolder& store, const fs::path& from, const fs::path& to)
{
    Touch(from);
    Touch(to);
    return store.Rename(from, to, false);
}

bool CreateFolderEntry(const ConfinedFolder& store, const fs::path& path)
{
    const bool made = store.MakeFolders(path);
    // Every level is recorded because MakeFolders does not say which levels it created.
    for (fs::path level = path; !level.empty(); level = level.parent_path())
        Touch(level); // every level that may have been made
    return made;
}

bool ResetEntry(const ConfinedFolder& store, const fs::path& path)
{
    int fd = OpenRegular(store, path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, 0) == 0;
    ::close(fd);
    Touch(path);
    return ok;
}

bool SyncEntry(const ConfinedFolder& folder, const fs::path& path)
{
    int fd = folder.Open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT; // gone since it changed: nothing left to keep
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool Commit(const ConfinedFolder& store)
{
    bool ok = true;
    // Every path is tried even after a failure, and the set is cleared either way, so a failed
    // path is not retried by the next commit.
    for (const fs::path& path : g_uncommitted)
        ok = SyncEntry(store, path) && ok;
    g_uncommitted.clear();
    return ok;
}

// The image is replaced whole or not at all.
bool InstallImage(const uint8_t* data, uint32_t count)
{
    const fs::path image = PersistentStoreImage();
    if (count == 0 || image.empty())
        return false;
    fs::path temporary = image;
    temporary += ".tmp";
    // O_NOFOLLOW refuses a link at the temporary name, and O_TRUNC drops a leftover from an
    // earlier failed install.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    for (uint32_t done = 0; ok && done < count;) {
        ssize_t put = ::write(fd, data + done, count - done);
        ok = put > 0 || (put < 0 && errno == EINTR);
        done += put > 0 ? static_cast<uint32_t>(put) : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    // The data is fsynced before the rename and the holding folder after it, so the image name
    // gives the old image or the new one whole.
    if (ok && std::rename(temporary.c_str(), image.c_str()) == 0)
        return SyncEntry(ConfinedFolder(image.parent_path()), {});
    ::unlink(temporary.c_str());
    return false;
}

bool Serve(const PersistentStoreRequest& request, const uint8_t* data, void* out, uint32_t outSize,
           uint32_t* returned)
{
    if (request.operation == eStoreInstallImage)
        return data && InstallImage(data, request.count);
    // Commit carries no path; every other operation fails unless its path maps.
    const auto path = request.operation == eStoreCommit ? std::optional<fs::path>() : StorePath(request.path);
    const ConfinedFolder store(PersistentStoreFolder());
    switch (request.operation) {
    case eStoreCommit:
        return Commit(store);
    case eStoreRead:
        return path && ReadEntry(store, *path, request.offset, request.count, out, outSize, returned);
    case eStoreWrite:
        return path && data && WriteEntry(store, *path, request.offset, request.count, data);
    case eStoreSize:
        return path && SizeOfEntry(store, *path, out, outSize, returned);
    case eStoreDelete:
        return path && DeleteEntry(store, *path, false);
    case eStoreRename: {
        const auto newPath = StorePath(request.newPath);
        return path && newPath && RenameEntry(store, *path, *newPath);
    }
    case eStoreCreateFolder:
        return path && CreateFolderEntry(store, *path);
    case eStoreDeleteFolder:
        return path && DeleteEntry(store, *path, true);
    case eStoreResetFile:
        return path && ResetEntry(store, *path);
    default:
        return false;
    }
}

} // namespace

bool CallPersistentStore(const PersistentStoreRequest& request, const void* data, void* out, uint32_t outSize,
                         uint32_t* returned)
{
    // Example: a 200-byte write sends sizeof request + 200 bytes; a total that needs more than 32
    // bits cannot be passed to KernelIoControl.
    const uint64_t total = sizeof request + (data ? uint64_t(request.count) : 0);
    if (total > UINT32_MAX)
        return false;
    std::vector<uint8_t> input(total);
    PersistentStoreRequest sent = request;
    // data becomes an offset into the packed buffer, just past the request, or 0 when nothing
    // follows.
    sent.data = data ? uint32_t(sizeof request) : 0;
    std::memcpy(input.data(), &sent, sizeof sent);
    if (data && request.count)
        std::memcpy(input.data() + sizeof sent, data, request.count);
    return KernelIoControl(IOCTL_OEM_PERSISTENT_STORE, input.data(), uint32_t(total), out, outSize, returned);
}

bool PersistentStoreControl(const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned)
{
    uint32_t ignored = 0;
    // Callers may pass no returned pointer, in which case a local takes the count; it starts at 0,
    // so every failure reports nothing returned.
    returned = returned ? returned : &ignored;
    *returned = 0;
    PersistentStoreRequest request;
    if (!in || inSize < sizeof request)
        return false;
    std::memcpy(&request, in, sizeof request);
    // The data must lie wholly behind the request, inside the input buffer.
    const auto* bytes = static_cast<const uint8_t*>(in);
    const uint8_t* data = nullptr;
    // With count 0 the pointer is set just past the request and never dereferenced. Otherwise the
    // data must start at or after the request's end and end within inSize. Failing that, data
    // stays null and the operations that need data fail.
    if (request.count == 0 || (request.data >= sizeof request && uint64_t(request.data) + request.count <= inSize))
        data = bytes + (request.count ? request.data : sizeof request);
    std::lock_guard<std::mutex> guard(g_storeLock);
    return Serve(request, data, out, outSize, returned);
}

bool PersistentStoreInUse()
{
    return PlatformNumber("persistent-store", 0) != 0;
}

fs::path PersistentStoreFolder()
{
    const fs::path& root = DataRoot();
    return root.empty() ? fs::path() : root / "persistent-store";
}

fs::path PersistentStoreImage()
{
    const fs::path& root = DataRoot();
    return root.empty() ? fs::path() : root / "persistent-store.image";
}

} // namespace plat
