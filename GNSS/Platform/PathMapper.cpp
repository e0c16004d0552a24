#include "Platform/PathMapper.h"

#include "Platform/ConfinedFolder.h"
#include "Platform/DataRoot.h"
#include "Platform/TextFold.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace plat {
namespace {

// The entry of `folder` that is `name` without regard to case: the exact spelling when it exists,
// else the first matching spelling in name order; `name` itself when nothing matches. Only names are
// learnt here: whatever is then done with the path is done beneath the root.
std::string MatchEntry(const fs::path& folder, const std::string& name, bool& found)
{
    std::error_code ec;
    found = true;
    if (fs::exists(fs::symlink_status(folder / name, ec)))
        return name;
    std::string best;
    // Read with the C library: the standard folder iterator can end the process when memory runs
    // out while it opens the folder, where the caller must see the failure instead.
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
    // A folder that cannot be read offers nothing to match.
    while (const dirent* it = entries ? ::readdir(entries.get()) : nullptr) {
        const std::string_view entry = it->d_name;
        if (EqualsNoCase(entry, name) && (best.empty() || entry < best))
            best = entry;
    }
    found = !best.empty();
    return found ? best : name;
}

// The relative path in the data root, with the root opened to act beneath it.
struct Mapped {
    ConfinedFolder root{DataRoot()};
    std::optional<fs::path> relative;

    explicit Mapped(std::string_view platformPath) : relative(MapRelative(DataRoot(), platformPath)) {}
    bool Usable() const { return relative && root.IsOpen(); }
};

// fopen's mode as open flags; -1 for a mode fopen would refuse.
int OpenFlags(const char* mode)
{
    int flags;
    switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return -1;
    }
    if (std::strchr(mode, '+'))
        flags = (flags & ~O_WRONLY) | O_RDWR;
    if (std::strchr(mode, 'x'))
        flags |= O_EXCL;
    return flags;
}

// MapRelative's walk; with `followLast` false the last entry is left unresolved.
std::optional<fs::path> Map(const fs::path& root, std::string_view platformPath, bool followLast)
{
    if (root.empty())
        return std::nullopt;
    fs::path relative;
    bool existing = true;
    size_t pos = 0;
    while (pos <= platformPath.size()) {
        size_t end = platformPath.find_first_of("\\/", pos);
        if (end == std::string_view::npos)
            end = platformPath.size();
        std::string part(platformPath.substr(pos, end - pos));
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." || part.find('\0') != std::string::npos)
            return std::nullopt;
        if (existing)
            part = MatchEntry(root / relative, part, existing);
        relative /= part;
    }
    // A link on the way may point anywhere: as far as the path exists, it must resolve beneath the root.
    ConfinedFolder folder(root);
    const int fd = folder.Open(followLast ? relative : relative.parent_path(), O_PATH);
    if (fd >= 0)
        ::close(fd);
    else if (errno != ENOENT && errno != ENOTDIR)
        return std::nullopt;
    return relative;
}

std::optional<fs::path> Rooted(std::optional<fs::path> relative)
{
    if (!relative)
        return std::nullopt;
    return relative->empty() ? DataRoot() : DataRoot() / *relative; // the root itself without a trailing "/"
}

} // namespace

std::optional<fs::path> MapPath(std::string_view platformPath)
{
    return Rooted(Map(DataRoot(), platformPath, true));
}

std::optional<fs::path> MapEntry(std::string_view platformPath)
{
    return Rooted(Map(DataRoot(), platformPath, false));
}

std::optional<fs::path> MapRelative(const fs::path& root, std::string_view platformPath)
{
    return Map(root, platformPath, true);
}

std::FILE* OpenStream(std::string_view platformPath, const char* mode)
{
    Mapped path(platformPath);
    const int flags = OpenFlags(mode);
    if (!path.Usable() || flags < 0)
        return nullptr;
    const int fd = path.root.Open(*path.relative, flags);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream)
        ::close(fd);
    return stream;
}

bool FileExists(std::string_view platformPath)
{
    Mapped path(platformPath);
    struct stat st {};
    return path.Usable() && path.root.Status(*path.relative, st) && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view platformPath)
{
    Mapped path(platformPath);
    struct stat st {};
    return path.Usable() && path.root.Status(*path.relative, st) && S_ISDIR(st.st_mode);
}

bool CreateFolder(std::string_view platformPath)
{
    Mapped path(platformPath);
    return path.Usable() && path.root.MakeFolders(*path.relative);
}

bool RemoveFile(std::string_view platformPath)
{
    Mapped path(platformPath);
    return path.Usable() && path.root.RemoveFile(*path.relative);
}

bool RemoveEmptyFolder(std::string_view platformPath)
{
    Mapped path(platformPath);
    return path.Usable() && path.root.RemoveEmptyFolder(*path.relative);
}

bool RenameFile(std::string_view from, std::string_view to)
{
    Mapped source(from);
    const auto target = MapRelative(DataRoot(), to);
    return source.Usable() && target && source.root.Rename(*source.relative, *target, true);
}

bool ReplaceFileDurably(std::string_view from, std::string_view to)
{
    Mapped source(from);
    const auto target = MapRelative(DataRoot(), to);
    if (!source.Usable() || !target || !source.root.Rename(*source.relative, *target, true))
        return false;
    const int folder = source.root.Open(target->parent_path(), O_RDONLY | O_DIRECTORY);
    const bool synced = folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return synced;
}

bool DeleteFolderTree(std::string_view platformPath)
{
    Mapped path(platformPath);
    return path.Usable() && !path.relative->empty() && path.root.RemoveTree(*path.relative);
}

bool DeleteFilesInFolder(std::string_view platformPath)
{
    Mapped path(platformPath);
    return path.Usable() && !path.relative->empty() && path.root.RemoveFilesIn(*path.relative);
}

} // namespace plat
