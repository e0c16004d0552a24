#pragma once
// Files and folders reached beneath one platform folder rather than the data root: whatever the
// relative path or the links inside the folder say, nothing reached this way lies outside it
// (ConfinedFolder.h). Relative paths are "/"-separated; each part matches an existing entry without
// regard to case, as the parts of every platform path do (PathMapper.h).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace plat {

// Opens `relative` inside `platformFolder` as fopen's "rb" or "wb" says; null when the folder cannot
// be mapped, the file lies outside it or cannot be opened. Only regular files with one link open: a
// second hard link may name a file anywhere on the same file system, so such a file is never read
// as the folder's nor truncated ("wb" empties the file only once it passed these checks). "wb" refuses
// a link as the last part of `relative`: writing through it would write another file.
std::FILE* OpenStreamIn(std::string_view platformFolder, std::string_view relative, const char* mode);

// A file whatever name reaches it: two names (through links) name one file when their ids are equal.
struct FileId {
    uint64_t device;
    uint64_t inode;
    bool operator==(const FileId&) const = default;
};
// The file `relative` inside `platformFolder` names, links inside followed; nothing when there is none.
std::optional<FileId> FileIdIn(std::string_view platformFolder, std::string_view relative);

// Removes the file (or link) `relative` inside `platformFolder`, never a folder.
bool RemoveFileIn(std::string_view platformFolder, std::string_view relative);

// The bytes of the regular files below `platformFolder`, links never followed; nothing when the
// folder cannot be read whole.
std::optional<uint64_t> BytesBelow(std::string_view platformFolder);

// Deletes the folder `relative` inside `platformFolder` with everything in it (links removed, never
// followed), then makes it again, empty. False when it cannot be done beneath the folder.
bool EmptyFolderIn(std::string_view platformFolder, std::string_view relative);

} // namespace plat
