#pragma once
// Platform paths ("\Windows\OLIXData\Config.txt", "\OS_UPG_DIR\") live under the data root. A path is
// mapped component by component: each one matches an existing entry without regard to case, else it
// is taken as written. A path that would leave the root ("..", a link pointing out) is refused. Every
// file, folder and removal made through these calls is done beneath the root by descriptor
// (ConfinedFolder.h), so no link made or swapped meanwhile leads out of it.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace plat {

// The host path of `platformPath`; nothing when the path is refused or no data root is set.
std::optional<std::filesystem::path> MapPath(std::string_view platformPath);
// As MapPath, for a path whose last entry is acted on itself and never followed (a link that a
// caller replaces in one step): only the folder holding it must lie beneath the root, so a link
// there may point anywhere.
std::optional<std::filesystem::path> MapEntry(std::string_view platformPath);
// The mapping under another host folder `root` (the persistent store's folder, say), relative to it.
std::optional<std::filesystem::path> MapRelative(const std::filesystem::path& root, std::string_view platformPath);

// Opens a file as fopen's `mode` says ("r", "wb", "a+", ...); null when refused or it cannot be opened.
std::FILE* OpenStream(std::string_view platformPath, const char* mode);

// File-system helpers on platform paths; each refuses what MapPath refuses.
bool FileExists(std::string_view platformPath);   // a regular file (links inside the root followed)
bool FolderExists(std::string_view platformPath);
bool CreateFolder(std::string_view platformPath); // with missing parents; an existing folder is fine
bool RemoveFile(std::string_view platformPath);   // a file or a link, never a folder
bool RemoveEmptyFolder(std::string_view platformPath);
bool RenameFile(std::string_view from, std::string_view to); // replaces an existing file `to`
// As RenameFile, and the rename is made durable (the folder holding `to` is synced): after a power cut
// `to` names the old file or the new one, never neither.
bool ReplaceFileDurably(std::string_view from, std::string_view to);
// Deletes a folder with everything inside it. Links are removed, never followed; never the root.
bool DeleteFolderTree(std::string_view platformPath);
// Deletes every file and link of a folder, leaving its subfolders; a folder that is a link is refused.
bool DeleteFilesInFolder(std::string_view platformPath);

} // namespace plat
