#pragma once
// Platform paths ("\Windows\OLIXData\Config.txt", "\OS_UPG_DIR\") live under the data root. A path is
// mapped component by component: each one matches an existing entry without regard to case, else it
// is taken as written. A path that would leave the root ("..", a link pointing out) is refused.
#include <filesystem>
#include <optional>
#include <string_view>

namespace plat {

// The host path of `platformPath`; nothing when the path is refused or no data root is set.
std::optional<std::filesystem::path> MapPath(std::string_view platformPath);
// The same mapping under another host folder `root` (the persistent store's folder, say).
std::optional<std::filesystem::path> MapPathInside(const std::filesystem::path& root, std::string_view platformPath);

// File-system helpers on platform paths; each refuses what MapPath refuses.
bool FileExists(std::string_view platformPath);   // a regular file (links inside the root followed)
bool FolderExists(std::string_view platformPath);
bool CreateFolder(std::string_view platformPath); // with missing parents; an existing folder is fine
bool RemoveFile(std::string_view platformPath);   // a file or a link, never a folder
bool RemoveEmptyFolder(std::string_view platformPath);
bool RenameFile(std::string_view from, std::string_view to); // replaces an existing file `to`
// Deletes a folder with everything inside it. Links are removed, never followed.
bool DeleteFolderTree(std::string_view platformPath);
// The same for a host folder that was mapped already.
bool DeleteHostTree(const std::filesystem::path& folder);

} // namespace plat
