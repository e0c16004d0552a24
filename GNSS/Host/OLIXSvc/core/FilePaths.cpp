/*
 * Sends each file and folder operation either to the persistent store or to the platform's file
 * system, chosen per call from the flags and from whether the platform uses the store. Each store
 * operation is followed by a commit, and paths go to the store as UTF-16. ReadFileStart both opens
 * and closes its pooled object.
 */
#include "Host/OLIXSvc/core/FilePaths.h"

#include "Host/OLIXSvc/core/FilePool.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/StoreRequests.h"
#include "Platform/PathMapper.h"
#include "Platform/Utf16.h"

namespace {

bool InStore(uint32_t flags)
{
    return !(flags & kFileFlagPlainFileSystem) && PlatformUsesPersistentStore();
}

// One store operation on `path`, then the commit that closes every group of store operations.
bool Committed(bool (*operation)(std::u16string_view), const char* path)
{
    const bool done = operation(plat::ToUtf16(path));
    // The commit runs even when the operation failed; only the operation's result is returned.
    store::Commit();
    return done;
}

} // namespace

CFileObject* OpenPooledFile(const char* path, const char* mode, uint32_t flags)
{
    CFilePool& pool = CFilePool::GetInstance();
    if (InStore(flags))
        return pool.OpenStoreFile(path, mode);
    // The replacing open applies only to modes containing 'w'; "rb" with the flag opens the file
    // in place.
    if ((flags & kFileFlagReplaceWhole) && std::string_view(mode).find('w') != std::string_view::npos)
        return pool.OpenReplacingPlainFile(path);
    return pool.OpenPlainFile(path, mode);
}

bool CreateFolder(const char* path, uint32_t flags)
{
    return InStore(flags) ? Committed(store::CreateFolder, path) : plat::CreateFolder(path);
}

bool DeleteFolder(const char* path, uint32_t flags)
{
    return InStore(flags) ? Committed(store::DeleteFolder, path) : plat::DeleteFolderTree(path);
}

bool RemoveFile(const char* path, uint32_t flags)
{
    return InStore(flags) ? Committed(store::Delete, path) : plat::RemoveFile(path);
}

bool ReplaceFile(const char* from, const char* to, uint32_t flags)
{
    if (!InStore(flags))
        return plat::RenameFile(from, to);
    const std::u16string target = plat::ToUtf16(to);
    (void)store::Delete(target); // a store rename never replaces
    const bool done = store::Rename(plat::ToUtf16(from), target);
    // As in Committed, the commit also follows a failed rename.
    store::Commit();
    return done;
}

std::string RolledFileName(const std::string& path)
{
    const size_t name = path.find_last_of('\\') + 1; // 0 without a folder
    const size_t dot = path.rfind('.');
    // A dot counts only inside the last name: "\Log.d\File" gives "\Log.d\File.old", and
    // ".profile" gives ".profile.old".
    const size_t at = dot != std::string::npos && dot > name ? dot : path.size();
    return path.substr(0, at) + ".old" + path.substr(at);
}

bool FileExists(const char* path, uint32_t flags)
{
    if (InStore(flags))
        return store::Exists(plat::ToUtf16(path));
    return plat::FileExists(path) || plat::FolderExists(path);
}

bool ReadFileStart(const std::string& path, uint32_t limit, std::string& text, bool& whole, uint32_t flags)
{
    CFileObject* file = OpenPooledFile(path.c_str(), "rb", flags);
    if (!file)
        return false;
    const uint32_t size = file->GetSize();
    // A 100-byte file with limit 64 reads 64 bytes and sets whole to false; an empty file reads
    // nothing and leaves an empty text.
    whole = size <= limit;
    text.resize(whole ? size : limit);
    int32_t got = text.empty() ? 0 : file->Read(text.data(), static_cast<uint32_t>(text.size()), 0);
    file->Close();
    if (got < 0)
        return false;
    // Shrinks the text to the bytes Read reported, which can be fewer than were asked for.
    text.resize(static_cast<size_t>(got));
    return true;
}
