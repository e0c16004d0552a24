#pragma once
// The folder and file name a client asks the ".dat" log to use, confined to the recording folder: a
// client may pick a file name and at most one sub-folder of its own, never a path of its choosing.
#include <string>
#include <string_view>

struct ClientDatPath {
    std::string folder; // the recording folder, or one folder inside it
    std::string name;
};

// Empty texts are allowed: no folder means the recording folder itself, no name lets the logger
// name the file. False, with the reason in `refusal`, for anything else than one plain name: a zero
// inside it, a separator, "." or "..", a drive mark, a control or non-ASCII character, or more
// than 64 characters.
bool ConfineClientDatPath(std::u16string_view folder, std::u16string_view name, const std::string& recordingFolder,
    ClientDatPath& out, const char*& refusal);
