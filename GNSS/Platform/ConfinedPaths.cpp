#include "Platform/ConfinedPaths.h"

#include "Platform/ConfinedFolder.h"
#include "Platform/PathMapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace plat {

std::FILE* OpenStreamIn(std::string_view platformFolder, std::string_view relative, const char* mode)
{
    const bool write = mode[0] == 'w';
    if (!write && mode[0] != 'r')
        return nullptr;
    const auto folder = MapPath(platformFolder);
    if (!folder || relative.empty())
        return nullptr;
    const ConfinedFolder beneath(*folder);
    // Non-blocking, so that a pipe left in the folder cannot hold the caller; cleared once it is a file.
    const int flags = (write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    const int fd = beneath.IsOpen() ? beneath.Open(std::string(relative), flags, 0644) : -1;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, write ? "wb" : "rb");
    if (!stream)
        ::close(fd);
    return stream;
}

bool EmptyFolderIn(std::string_view platformFolder, std::string_view relative)
{
    const auto folder = MapPath(platformFolder);
    if (!folder || relative.empty())
        return false;
    const ConfinedFolder beneath(*folder);
    return beneath.IsOpen() && beneath.RemoveTree(std::string(relative)) && beneath.MakeFolders(std::string(relative));
}

} // namespace plat
