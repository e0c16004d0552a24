/*
 * Reads the device table and normalizes device names. CanonicalDeviceName turns the short and long
 * forms into upper-case "NAME:". ParseDeviceLine matches one line against a canonical name and
 * checks its kind and path. LookupDevice rereads devices.txt from the data root on each call,
 * where the last matching line wins. It returns the virtual default when there is no root, no file
 * or no matching line.
 */
#include "Platform/DeviceTable.h"

#include "Platform/DataRoot.h"
#include "Platform/TextFold.h"

#include <cctype>
#include <fstream>

namespace plat {
namespace {

bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips blanks and returns the next run of non-blanks, leaving line just after it. Example: "
// COM3: virtual" gives "COM3:" and leaves " virtual"; at the end it gives an empty token.
std::string_view NextToken(std::string_view& line)
{
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    // With no blank after the token, npos is capped to the line's end.
    size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    std::string_view token = line.substr(start, end - start);
    line.remove_prefix(end);
    return token;
}

// A relative "/"-separated path whose every component names an entry: it stays beneath the folder
// it is taken in, as far as the text can tell (links are the path mapper's to refuse).
bool IsPlainRelativePath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos)
        return false;
    // Because start may equal the size, a trailing "/" yields an empty last component, which is
    // refused. Example: "pc/COM6" gives "pc" and "COM6", while "pc/" gives "pc" and "".
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::optional<std::string> CanonicalDeviceName(std::string_view name)
{
    if (!name.empty() && name.front() == '\\')
        name.remove_prefix(1);
    // The long form needs at least one character after the prefix, and the short form must end in
    // ':'; with neither, the text is not a device name.
    bool longForm = name.size() > 8 && EqualsNoCase(name.substr(0, 8), "$device\\");
    if (longForm)
        name.remove_prefix(8);
    else if (!name.empty() && name.back() == ':')
        name.remove_suffix(1);
    else
        return std::nullopt;
    size_t letters = 0;
    while (letters < name.size() && IsAlpha(name[letters]))
        ++letters;
    size_t digits = letters;
    while (digits < name.size() && IsDigit(name[digits]))
        ++digits;
    // One or more letters, then one to three digits, and nothing else. "COM10" passes; "COM",
    // "COM1234" and "1COM" fail.
    if (letters == 0 || digits == letters || digits != name.size() || digits - letters > 3)
        return std::nullopt;
    return UpperCase(name) + ":";
}

std::optional<DeviceEntry> ParseDeviceLine(std::string_view line, const std::string& canonicalName)
{
    std::string_view name = NextToken(line);
    // A token that is not a device name gives nullopt, which never equals the string.
    if (name.empty() || name.front() == '#' || CanonicalDeviceName(name) != canonicalName)
        return std::nullopt;
    std::string_view kind = NextToken(line);
    // "virtual" counts only as the last token. With more tokens, one is consumed here and the rest
    // fall through to nullopt, since the kind is neither serial nor line.
    if (EqualsNoCase(kind, "virtual") && NextToken(line).empty())
        return DeviceEntry{};
    std::string_view path = NextToken(line);
    // A serial or line entry needs exactly three tokens.
    if (path.empty() || !NextToken(line).empty())
        return std::nullopt;
    if (EqualsNoCase(kind, "serial"))
        return DeviceEntry{DeviceEntry::eSerial, std::string(path)};
    if (EqualsNoCase(kind, "line") && IsPlainRelativePath(path))
        return DeviceEntry{DeviceEntry::eLine, std::string(path)};
    return std::nullopt;
}

DeviceEntry LookupDevice(const std::string& canonicalName)
{
    DeviceEntry entry;
    if (DataRoot().empty())
        return entry;
    // A missing file leaves the stream failed, so the loop reads nothing.
    std::ifstream table(DataRoot() / "devices.txt");
    for (std::string line; std::getline(table, line);) {
        if (auto parsed = ParseDeviceLine(line, canonicalName))
            entry = *parsed; // the last line about a device counts
    }
    return entry;
}

} // namespace plat
