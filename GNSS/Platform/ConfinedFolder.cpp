#include "Platform/ConfinedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace plat {
namespace {

constexpr int kMaxLinks = 40; // as many links as the kernel follows in one path

std::atomic<bool> g_walkOnly{false};
std::atomic<int> g_kernelBeneath{-1}; // unknown until the first open, then 0 or 1

int Fail(int error)
{
    errno = error;
    return -1;
}

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd&& other) noexcept : m_fd(other.Release()) {}
    Fd& operator=(Fd&&) = delete;
    int Get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

std::deque<std::string> Names(const std::string& path)
{
    std::deque<std::string> names;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            names.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return names;
}

// openat2 beneath `dirFd`: -1 with ENOSYS where the kernel (or a sandbox) does not offer it.
int OpenByKernel(int dirFd, const std::string& relative, int flags, mode_t mode)
{
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    const bool creates = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; // O_TMPFILE holds O_DIRECTORY
    how.mode = creates ? mode : 0; // openat2 refuses a mode it would not use
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = relative.empty() ? "." : relative.c_str();
    long fd;
    do {
        fd = ::syscall(SYS_openat2, dirFd, path, &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN)); // EAGAIN: a rename raced the lookup
    return static_cast<int>(fd);
}

// The same resolution by hand: one name at a time, never following a link in the kernel. A link's
// text is put in front of the names still to go; ".." goes back along the folders walked and never
// above the first.
int OpenByWalk(int dirFd, const std::string& relative, int flags, mode_t mode)
{
    std::vector<Fd> walked; // the folders entered below `dirFd`, the current one last
    std::deque<std::string> rest = Names(relative);
    int links = 0;
    auto current = [&] { return walked.empty() ? dirFd : walked.back().Get(); };
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            if (walked.empty())
                return Fail(EXDEV);
            walked.pop_back();
            continue;
        }
        struct stat st {};
        const bool exists = ::fstatat(current(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        const bool keepLink = rest.empty() && (flags & O_NOFOLLOW); // the open acts on the link itself
        if (exists && S_ISLNK(st.st_mode) && !keepLink) {
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(current(), name.c_str(), target, sizeof target);
            if (length < 0)
                return -1;
            if (++links > kMaxLinks)
                return Fail(ELOOP);
            if (length == 0 || target[0] == '/')
                return Fail(EXDEV);
            std::deque<std::string> spliced = Names(std::string(target, static_cast<size_t>(length)));
            rest.insert(rest.begin(), spliced.begin(), spliced.end());
            continue;
        }
        if (!rest.empty()) {
            // O_NOFOLLOW: a link swapped in since the look above is refused, never followed.
            Fd next(::openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.Get() < 0)
                return -1;
            walked.push_back(std::move(next));
            continue;
        }
        Fd opened(::openat(current(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
        // An O_PATH open of a link gives the link itself: one swapped in since the look above.
        if (opened.Get() >= 0 && (flags & O_PATH) && !keepLink && (::fstat(opened.Get(), &st) != 0 || S_ISLNK(st.st_mode)))
            return Fail(ELOOP);
        return opened.Release();
    }
    return ::openat(current(), ".", flags | O_CLOEXEC, mode);
}

int OpenBeneath(int dirFd, const std::string& relative, int flags, mode_t mode)
{
    if (!g_walkOnly && g_kernelBeneath != 0) {
        const int fd = OpenByKernel(dirFd, relative, flags, mode);
        if (fd >= 0 || errno != ENOSYS) {
            g_kernelBeneath = 1;
            return fd;
        }
        if (g_kernelBeneath < 0)
            g_kernelBeneath = 0;
    }
    return OpenByWalk(dirFd, relative, flags, mode);
}

// Calls `visit`(dirFd, name, status) for every entry of the open folder `dirFd` (which it closes),
// its status taken without following a link; false when the folder or an entry cannot be read, or
// `visit` failed for one.
template <typename Visit>
bool ForEachEntry(int dirFd, Visit visit)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        ok = ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && visit(dirFd, name, st) && ok;
    }
    ::closedir(dir);
    return ok;
}

int OpenChildFolder(int dirFd, const std::string& name)
{
    return ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes what is inside the open folder `dirFd` (which it closes) without following a link: every
// entry with `subfolders`, else every entry that is not a folder.
bool ClearFolder(int dirFd, bool subfolders)
{
    return ForEachEntry(dirFd, [subfolders](int parent, const std::string& name, const struct stat& st) {
        if (!S_ISDIR(st.st_mode))
            return ::unlinkat(parent, name.c_str(), 0) == 0;
        if (!subfolders)
            return true;
        const int child = OpenChildFolder(parent, name);
        return child >= 0 && ClearFolder(child, true) && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
    });
}

// Adds the sizes of the regular files below the open folder `dirFd` (which it closes), without
// following a link.
bool AddTreeBytes(int dirFd, uint64_t& bytes)
{
    return ForEachEntry(dirFd, [&bytes](int parent, const std::string& name, const struct stat& st) {
        if (S_ISREG(st.st_mode))
            bytes += static_cast<uint64_t>(st.st_size);
        if (!S_ISDIR(st.st_mode))
            return true;
        const int child = OpenChildFolder(parent, name);
        return child >= 0 && AddTreeBytes(child, bytes);
    });
}

} // namespace

ConfinedFolder::ConfinedFolder(const fs::path& folder)
    : m_fd(folder.empty() ? -1 : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ConfinedFolder::ResolveByWalk(bool walk) { g_walkOnly = walk; }

int ConfinedFolder::Open(const fs::path& relative, int flags, mode_t mode) const
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (relative.is_absolute())
        return Fail(EXDEV);
    return OpenBeneath(m_fd, relative.string(), flags, mode);
}

bool ConfinedFolder::Status(const fs::path& relative, struct stat& out) const
{
    Fd fd(Open(relative, O_PATH));
    return fd.Get() >= 0 && ::fstat(fd.Get(), &out) == 0;
}

int ConfinedFolder::OpenParent(const fs::path& relative, std::string& name) const
{
    name = relative.filename().string();
    if (name.empty() || name == "." || name == "..")
        return Fail(EINVAL);
    return Open(relative.parent_path(), O_PATH | O_DIRECTORY);
}

bool ConfinedFolder::MakeFolders(const fs::path& relative) const
{
    fs::path made;
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".")
            continue;
        std::string name;
        Fd parent(OpenParent(made / part, name));
        if (parent.Get() < 0 || (::mkdirat(parent.Get(), name.c_str(), 0777) != 0 && errno != EEXIST))
            return false;
        made /= part;
    }
    struct stat st {};
    return Status(relative, st) && S_ISDIR(st.st_mode);
}

bool ConfinedFolder::RemoveFile(const fs::path& relative) const
{
    std::string name;
    Fd parent(OpenParent(relative, name));
    return parent.Get() >= 0 && ::unlinkat(parent.Get(), name.c_str(), 0) == 0; // never a folder
}

bool ConfinedFolder::RemoveEmptyFolder(const fs::path& relative) const
{
    std::string name;
    Fd parent(OpenParent(relative, name));
    return parent.Get() >= 0 && ::unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

bool ConfinedFolder::RemoveTree(const fs::path& relative) const
{
    return Clear(relative, true);
}

bool ConfinedFolder::RemoveFilesIn(const fs::path& relative) const
{
    return Clear(relative, false);
}

bool ConfinedFolder::Clear(const fs::path& relative, bool whole) const
{
    std::string name;
    Fd parent(OpenParent(relative, name));
    if (parent.Get() < 0)
        return false;
    const int folder = OpenChildFolder(parent.Get(), name);
    if (folder < 0)
        return false;
    const bool cleared = ClearFolder(folder, whole);
    const bool removed = !whole || ::unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR) == 0;
    return removed && cleared;
}

bool ConfinedFolder::TreeBytes(const fs::path& relative, uint64_t& bytes) const
{
    bytes = 0;
    const int folder = Open(relative, O_RDONLY | O_DIRECTORY);
    return folder >= 0 && AddTreeBytes(folder, bytes);
}

bool ConfinedFolder::Rename(const fs::path& from, const fs::path& to, bool replace) const
{
    std::string fromName, toName;
    Fd fromParent(OpenParent(from, fromName));
    Fd toParent(OpenParent(to, toName));
    return fromParent.Get() >= 0 && toParent.Get() >= 0 &&
           ::renameat2(fromParent.Get(), fromName.c_str(), toParent.Get(), toName.c_str(),
                       replace ? 0 : RENAME_NOREPLACE) == 0;
}

} // namespace plat
