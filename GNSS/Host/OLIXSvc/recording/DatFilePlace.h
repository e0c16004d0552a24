#pragma once
// Where a ".dat" file may be made. Recordings stay inside the data root's recording folder: a folder
// is that folder or one below it (no "..", no link leading elsewhere), a client's file name is a bare
// name, and no existing file is ever replaced: the file is created here, exclusively, before the file
// writer appends to it. A refusal is logged.
#include <cstddef>

namespace datfiles {

// The recording folder, as a platform path.
inline constexpr const char* kRecordingFolder = "\\Windows\\OLIXData\\Dat";

// Whether `folder` names the recording folder or a folder below it, by its text alone.
bool IsRecordingFolder(const char* folder);
// Letters, digits, '_', '-' and '.', not starting with '.', at most 120 characters.
bool IsBareFileName(const char* name);

// Creates `folder` when missing and checks that on disk it still lies inside the recording folder.
bool PrepareFolder(const char* folder);
// Creates folder\name as a new empty file; false when it exists or cannot be made.
bool CreateNewFile(const char* folder, const char* name);
// Creates the first free one of `base` + extension, `base`_1 + extension, ... (at most 1000 tries)
// and puts its name in `name`; false when none could be made.
bool CreateNumberedFile(const char* folder, const char* base, const char* extension, char* name, size_t capacity);

} // namespace datfiles
