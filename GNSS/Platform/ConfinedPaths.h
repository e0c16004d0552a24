#pragma once
// Files and folders reached beneath one platform folder rather than the data root: whatever the
// relative path or the links inside the folder say, nothing reached this way lies outside it
// (ConfinedFolder.h). Relative paths are "/"-separated.
#include <cstdio>
#include <string_view>

namespace plat {

// Opens `relative` inside `platformFolder` as fopen's "rb" or "wb" says; null when the folder cannot
// be mapped, the file lies outside it or cannot be opened. Only regular files open.
std::FILE* OpenStreamIn(std::string_view platformFolder, std::string_view relative, const char* mode);

// Deletes the folder `relative` inside `platformFolder` with everything in it (links removed, never
// followed), then makes it again, empty. False when it cannot be done beneath the folder.
bool EmptyFolderIn(std::string_view platformFolder, std::string_view relative);

} // namespace plat
