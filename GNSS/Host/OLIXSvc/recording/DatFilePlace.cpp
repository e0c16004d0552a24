/*
 * Decides where a recording file may be made and creates it there. A folder is first checked by
 * its text: it is split into components, compared case-insensitively with the recording folder's
 * own components, and any further components must be plain folder names. PrepareFolder then
 * creates the folder and checks that its resolved on-disk path still lies under the resolved
 * recording folder, which catches links the text check cannot see. Files are opened in exclusive
 * mode, so an existing name fails instead of being truncated, and numbered names are tried until
 * one is free.
 */
#include "Host/OLIXSvc/recording/DatFilePlace.h"

#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/PathMapper.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace datfiles {

namespace {

constexpr size_t kMaxNameLength = 120;

// Splits at both '\\' and '/' and keeps empty pieces, so a leading separator yields an empty first
// part. For example, "\\Windows\\OLIXData\\Dat\\run1" gives "", "Windows", "OLIXData", "Dat",
// "run1", and a trailing separator adds an empty last part.
std::vector<std::string> Components(const char* path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* c = path;; ++c) {
        if (*c == '\\' || *c == '/' || *c == '\0') {
            parts.push_back(part);
            part.clear();
            if (*c == '\0')
                return parts;
        } else {
            part += *c;
        }
    }
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

bool IsFolderName(const std::string& part)
{
    // Empty parts come from doubled or trailing separators; "." and ".." would stay at or climb
    // out of the level, so all three are refused.
    if (part.empty() || part == "." || part == "..")
        return false;
    for (char c : part) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ' '))
            return false;
    }
    return true;
}

// Whether `inner`, resolved on disk, lies in `outer` (or is it).
bool LiesIn(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    std::error_code error;
    // canonical resolves links and "..", and fails on a path that does not exist; that failure
    // counts as not inside.
    const auto a = std::filesystem::canonical(inner, error);
    if (error)
        return false;
    const auto b = std::filesystem::canonical(outer, error);
    if (error)
        return false;
    // This is a prefix test by whole components, so \a\bc is not inside \a. Inner running out of
    // components before outer ends means it is not inside.
    auto i = a.begin();
    for (auto o = b.begin(); o != b.end(); ++o, ++i) {
        if (i == a.end() || *i != *o)
            return false;
    }
    return true;
}

} // namespace

bool IsRecordingFolder(const char* folder)
{
    const std::vector<std::string> parts = Components(folder);
    const std::vector<std::string> root = Components(kRecordingFolder);
    // The path must begin with a separator (an empty first part) and have at least as many
    // components as the root.
    if (parts.size() < root.size() || !parts[0].empty())
        return false;
    for (size_t i = 1; i < parts.size(); ++i) {
        // Components up to the root's count must match it ignoring case; every later one must be a
        // plain folder name.
        if (i < root.size() ? !SameName(parts[i], root[i]) : !IsFolderName(parts[i]))
            return false;
    }
    return true;
}

bool IsBareFileName(const char* name)
{
    const size_t length = std::strlen(name);
    // A leading '.' rules out ".", ".." and hidden names, and the character test admits no
    // separator, so the name cannot leave its folder.
    if (length == 0 || length > kMaxNameLength || name[0] == '.')
        return false;
    for (const char* c = name; *c; ++c) {
        if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == '-' || *c == '.'))
            return false;
    }
    return true;
}

bool PrepareFolder(const char* folder)
{
    if (!IsRecordingFolder(folder)) {
        CReporter::LogError("CDatLogger - refused folder %s", folder);
        return false;
    }
    (void)CreateFolder(kRecordingFolder, kFileFlagPlainFileSystem);
    (void)CreateFolder(folder, kFileFlagPlainFileSystem);
    const auto mapped = plat::MapPath(folder);
    const auto root = plat::MapPath(kRecordingFolder);
    if (!mapped || !root || !LiesIn(*mapped, *root)) {
        CReporter::LogError("CDatLogger - folder %s is not inside the recording folder", folder);
        return false;
    }
    return true;
}

bool CreateNewFile(const char* folder, const char* name)
{
    const std::string path = std::string(folder) + "\\" + name;
    // The "x" mode makes the open fail when the file already exists, so nothing is ever truncated.
    std::FILE* file = plat::OpenStream(path, "wbx");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool CreateNumberedFile(const char* folder, const char* base, const char* extension, char* name, size_t capacity)
{
    for (int number = 0; number < 1000; ++number) {
        // Number 0 takes the plain name and later tries add _1, _2, ...; for example "Dat0412.dat"
        // is followed by "Dat0412_1.dat".
        const int length = number == 0 ? std::snprintf(name, capacity, "%s%s", base, extension)
                                       : std::snprintf(name, capacity, "%s_%d%s", base, number, extension);
        // A name that does not fit in capacity fails outright rather than trying a truncated name.
        if (length < 0 || static_cast<size_t>(length) >= capacity)
            return false;
        if (CreateNewFile(folder, name))
            return true;
        // Only a taken name moves on to the next number; any other open failure stops at once.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace datfiles
