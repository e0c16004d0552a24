#pragma once
// The data root: the one host folder under which every platform path, the registry hive and the
// namespace of named kernel objects live. A process sets it once at start-up, before any thread.
#include <filesystem>
#include <string>

namespace plat {

// Makes `root` (created when missing) the data root of this process, and exports it as OLIX_ROOT.
[[nodiscard]] bool SetDataRoot(const std::filesystem::path& root);

// The data root; falls back to OLIX_ROOT on first use. Empty when neither was given.
const std::filesystem::path& DataRoot();

// A short name, stable for one root folder, that keeps the named objects of two roots apart.
const std::string& DataRootId();

// For programs: takes "--root DIR" out of argv (else uses OLIX_ROOT) and sets the data root.
// On failure `error` says why (no root given, or the folder cannot be made).
[[nodiscard]] bool ApplyRootOption(int& argc, char** argv, std::string& error);

} // namespace plat
