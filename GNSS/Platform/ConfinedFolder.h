#pragma once
// A host folder whose entries are opened, made, renamed and removed by descriptor, never by a path
// checked first and used later: nothing done through it can reach outside the folder, whatever links
// are made or swapped inside it meanwhile. Paths given to it are relative to the folder. A link on
// the way, or at the end of an open without O_NOFOLLOW, is followed while it stays beneath the folder;
// an absolute link or one that climbs above the folder is refused (errno EXDEV).
//
// The kernel resolves beneath the folder where it can (openat2 with RESOLVE_BENEATH); elsewhere the
// path is walked one name at a time with O_NOFOLLOW, reading each link and following it by hand.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace plat {

class ConfinedFolder {
public:
    explicit ConfinedFolder(const std::filesystem::path& folder);
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    // open(2) of `relative` (empty: the folder itself); the descriptor, or -1 with errno set.
    int Open(const std::filesystem::path& relative, int flags, mode_t mode = 0666) const;
    // The entry `relative` names, links followed as Open follows them.
    bool Status(const std::filesystem::path& relative, struct stat& out) const;
    // Makes the folder `relative` with its missing parents; true when it is a folder afterwards.
    bool MakeFolders(const std::filesystem::path& relative) const;
    // Removes the entry itself, never what a link names: a file or a link, or an empty folder.
    bool RemoveFile(const std::filesystem::path& relative) const;
    bool RemoveEmptyFolder(const std::filesystem::path& relative) const;
    // Removes a folder with everything inside it; a link inside is removed, never followed, and a
    // folder that is itself a link is refused.
    bool RemoveTree(const std::filesystem::path& relative) const;
    // Removes every entry of a folder but its subfolders (a link is removed, never followed) and keeps
    // the folder; a folder that is itself a link is refused.
    bool RemoveFilesIn(const std::filesystem::path& relative) const;
    // The bytes of the regular files below the folder `relative` (empty: this one), links never
    // followed; false when it cannot be read whole.
    bool TreeBytes(const std::filesystem::path& relative, uint64_t& bytes) const;
    // Renames an entry (a link is renamed, not what it names); `replace` lets it take the place of
    // an existing file.
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) const;

    // For tests: resolve by the walk even where the kernel can resolve beneath a folder.
    static void ResolveByWalk(bool walk);

private:
    // The folder holding the last name of `relative`, opened beneath this one; -1 when it cannot be
    // or when `relative` has no last name to act on.
    int OpenParent(const std::filesystem::path& relative, std::string& name) const;
    // Empties the folder `relative` (never through a link): `whole` removes everything in it and then
    // the folder, else every entry but its subfolders.
    bool Clear(const std::filesystem::path& relative, bool whole) const;

    int m_fd = -1;
};

} // namespace plat
