#include "Platform/PathMapper.h"

#include "Platform/DataRoot.h"
#include "Platform/TextFold.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace plat {
namespace {

// The entry of `folder` that is `name` without regard to case: the exact spelling when it exists,
// else the first matching spelling in name order; `name` itself when nothing matches.
std::string MatchEntry(const fs::path& folder, const std::string& name, bool& found)
{
    std::error_code ec;
    found = true;
    if (fs::exists(fs::symlink_status(folder / name, ec)))
        return name;
    std::string best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (EqualsNoCase(entry, name) && (best.empty() || entry < best))
            best = entry;
    }
    found = !best.empty();
    return found ? best : name;
}

bool IsInside(const fs::path& path, const fs::path& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

// Removes everything inside the open folder `dirFd` (which it closes) without following a link.
bool ClearFolder(int dirFd)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int child = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !ClearFolder(child) || ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace

std::optional<fs::path> MapPath(std::string_view platformPath)
{
    return MapPathInside(DataRoot(), platformPath);
}

std::optional<fs::path> MapPathInside(const fs::path& root, std::string_view platformPath)
{
    if (root.empty())
        return std::nullopt;
    fs::path out = root;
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
            part = MatchEntry(out, part, existing);
        out /= part;
    }
    // A link on the way may point anywhere: the resolved path must still lie inside the root.
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(out, ec);
    if (ec || !IsInside(resolved, root))
        return std::nullopt;
    return out;
}

bool FileExists(std::string_view platformPath)
{
    auto path = MapPath(platformPath);
    std::error_code ec;
    return path && fs::is_regular_file(*path, ec);
}

bool FolderExists(std::string_view platformPath)
{
    auto path = MapPath(platformPath);
    std::error_code ec;
    return path && fs::is_directory(*path, ec);
}

bool CreateFolder(std::string_view platformPath)
{
    auto path = MapPath(platformPath);
    if (!path)
        return false;
    std::error_code ec;
    fs::create_directories(*path, ec);
    return fs::is_directory(*path, ec);
}

bool RemoveFile(std::string_view platformPath)
{
    auto path = MapPath(platformPath);
    std::error_code ec;
    return path && !fs::is_directory(fs::symlink_status(*path, ec)) && ::unlink(path->c_str()) == 0;
}

bool RemoveEmptyFolder(std::string_view platformPath)
{
    auto path = MapPath(platformPath);
    return path && ::rmdir(path->c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to)
{
    auto source = MapPath(from);
    auto target = MapPath(to);
    return source && target && std::rename(source->c_str(), target->c_str()) == 0;
}

bool DeleteFolderTree(std::string_view platformPath)
{
    auto path = MapPath(platformPath);
    if (!path || *path == DataRoot())
        return false;
    return DeleteHostTree(*path);
}

bool DeleteHostTree(const fs::path& folder)
{
    // O_NOFOLLOW: a folder that is itself a link is refused rather than emptied through the link.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool cleared = ClearFolder(fd);
    return ::rmdir(folder.c_str()) == 0 && cleared;
}

} // namespace plat
