#pragma once
// Names that a PC chooses for the files it sends, and that a file set's list gives for its files,
// stay inside the folder they belong to: no "..", no drive or device, no control bytes.
#include <optional>
#include <string>
#include <string_view>

// The folder that receives a PC's files and holds the operating-system file set.
inline constexpr const char* kTransferFolder = "\\OS_UPG_DIR\\";

// Longest name, in bytes, that a folder's entry may be given (a platform path's 259 characters).
inline constexpr size_t kMaxEntryName = 259;

// `relative`, a name inside a folder with "\" or "/" between its parts, as a "/"-separated path;
// nothing when a part is empty, "." or "..", holds ":" (a drive or a device such as "COM1:") or a
// control byte, is a reserved device name ("NUL", "COM1.txt"), or the name is too long or not UTF-8.
std::optional<std::string> NameInFolder(std::string_view relative);

// A file name sent by a PC: a name inside the transfer folder, relative to it or absolute in it
// ("\OS_UPG_DIR\a.bin"); nothing for any other absolute name or a name NameInFolder refuses.
std::optional<std::string> NameInTransferFolder(std::string_view name);

// Why NameInTransferFolder refuses `name`, for the log ("not UTF-8", "outside the folder", ...);
// nullptr when it takes it.
const char* TransferNameRefusal(std::string_view name);
