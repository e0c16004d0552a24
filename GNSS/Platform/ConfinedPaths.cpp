#include "Platform/ConfinedPaths.h"

#include "Platform/ConfinedFolder.h"
#include "Platform/PathMapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace plat {
namespace {

// `relative` inside the mapped `platformFolder`, each part matched to an existing entry without
// regard to case as every platform path is, with the folder opened to act beneath it.
struct Inside {
    Inside(std::string_view platformFolder, std::string_view relative)
        : host(MapPath(platformFolder)), folder(host ? *host : std::filesystem::path{}),
          path(host && !relative.empty() ? MapRelative(*host, relative) : std::nullopt)
    {
    }
    bool Usable() const { return path && !path->empty() && folder.IsOpen(); }

    std::optional<std::filesystem::path> host;
    ConfinedFolder folder;
    std::optional<std::filesystem::path> path;
};

} // namespace

std::FILE* OpenStreamIn(std::string_view platformFolder, std::string_view relative, const char* mode)
{
    const bool write = mode[0] == 'w';
    if (!write && mode[0] != 'r')
        return nullptr;
    const Inside inside(platformFolder, relative);
    if (!inside.Usable())
        return nullptr;
    // Non-blocking, so that a pipe left in the folder cannot hold the caller; cleared once it is a file.
    // Never truncated by the open: only a file that passed the checks below is emptied.
    // A link as the last name is refused for writing: it would write another file of the folder.
    const int flags = (write ? O_WRONLY | O_CREAT | O_NOFOLLOW : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    const int fd = inside.folder.Open(*inside.path, flags, 0644);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || ::fcntl(fd, F_SETFL, 0) != 0
        || (write && ::ftruncate(fd, 0) != 0)) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, write ? "wb" : "rb");
    if (!stream)
        ::close(fd);
    return stream;
}

std::optional<FileId> FileIdIn(std::string_view platformFolder, std::string_view relative)
{
    const Inside inside(platformFolder, relative);
    struct stat st {};
    if (!inside.Usable() || !inside.folder.Status(*inside.path, st))
        return std::nullopt;
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool RemoveFileIn(std::string_view platformFolder, std::string_view relative)
{
    const Inside inside(platformFolder, relative);
    return inside.Usable() && inside.folder.RemoveFile(*inside.path);
}

std::optional<uint64_t> BytesBelow(std::string_view platformFolder)
{
    const auto folder = MapPath(platformFolder);
    uint64_t bytes = 0;
    if (!folder || !ConfinedFolder(*folder).TreeBytes({}, bytes))
        return std::nullopt;
    return bytes;
}

bool EmptyFolderIn(std::string_view platformFolder, std::string_view relative)
{
    const Inside inside(platformFolder, relative);
    return inside.Usable() && inside.folder.RemoveTree(*inside.path) && inside.folder.MakeFolders(*inside.path);
}

} // namespace plat
