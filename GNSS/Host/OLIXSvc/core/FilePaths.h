#pragma once
// Files and folders by platform path. Where the board keeps the service's files in its persistent
// store (PlatformUsesPersistentStore), each call goes to the store unless flag bit 0 keeps it on the
// ordinary file system; this system's boards have no such store by default.
#include "Host/OLIXSvc/core/FileObject.h"

#include <cstdint>
#include <string>

constexpr uint32_t kFileFlagPlainFileSystem = 1;
// A file opened for writing is replaced whole when closed, never rewritten in place: a kill or a
// power cut leaves its old content or the whole new one (CPlainFile::OpenReplacing). A store file
// is replaced whole by every write anyway.
constexpr uint32_t kFileFlagReplaceWhole = 2;

// An open pooled file object, or null. The caller closes it when done, which frees it.
CFileObject* OpenPooledFile(const char* path, const char* mode, uint32_t flags);

// Creates a folder (and missing parents); an existing folder is fine.
bool CreateFolder(const char* path, uint32_t flags);
// Deletes a folder with everything inside it; links inside are removed, never followed.
bool DeleteFolder(const char* path, uint32_t flags);
bool RemoveFile(const char* path, uint32_t flags);
// Moves a file to `to`, replacing a file there.
bool ReplaceFile(const char* from, const char* to, uint32_t flags);
// Where a file with a size limit moves once full: ".old" before the extension of its name
// ("\Log\ErrorLog.txt" -> "\Log\ErrorLog.old.txt").
std::string RolledFileName(const std::string& path);
// True for an existing file or folder.
bool FileExists(const char* path, uint32_t flags);

// At most `limit` bytes from the start of a file, through a pooled file object; `whole` tells
// whether that was all of it. False when it cannot be opened or read.
bool ReadFileStart(const std::string& path, uint32_t limit, std::string& text, bool& whole,
                   uint32_t flags = kFileFlagPlainFileSystem);
