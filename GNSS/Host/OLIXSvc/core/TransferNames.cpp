#include "Host/OLIXSvc/core/TransferNames.h"

#include "Platform/TextFold.h"
#include "Platform/Utf16.h"

#include <array>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Names the platform's file system reserves for devices, with or without an extension.
bool IsDeviceName(std::string_view part)
{
    const std::string stem = plat::UpperCase(part.substr(0, part.find('.')));
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view device : kPlain) {
        if (stem == device)
            return true;
    }
    const bool numbered = stem.size() == 4 && stem[3] >= '0' && stem[3] <= '9';
    return numbered && (stem.starts_with("COM") || stem.starts_with("LPT"));
}

// Why a part of a name is refused, or nullptr when it is accepted.
const char* PartRefusal(std::string_view part)
{
    if (part == "..")
        return "outside the folder";
    if (part.empty() || part == ".")
        return "an empty or \".\" part";
    if (IsDeviceName(part))
        return "a device name";
    for (unsigned char c : part) {
        if (c < 0x20 || c == 0x7F || c == ':')
            return "a control byte or \":\"";
    }
    return nullptr;
}

// Why `relative` is refused as a name inside a folder, or nullptr with its "/"-separated form in
// `path`.
const char* FolderNameRefusal(std::string_view relative, std::string& path)
{
    if (relative.empty())
        return "empty";
    if (relative.size() > kMaxEntryName)
        return "longer than 259 bytes";
    // Text that does not survive the trip to the store's 16-bit paths would name another file there.
    if (plat::ToUtf8(plat::ToUtf16(relative)) != relative)
        return "not UTF-8";
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end]))
            ++end;
        const std::string_view part = relative.substr(start, end - start);
        if (const char* refusal = PartRefusal(part))
            return refusal;
        path += path.empty() ? "" : "/";
        path += part;
        start = end + 1;
    }
    return nullptr;
}

const char* TransferRefusal(std::string_view name, std::string& path)
{
    const std::string_view folder = kTransferFolder;
    if (name.size() > folder.size() && plat::EqualsNoCase(name.substr(0, folder.size()), folder))
        return FolderNameRefusal(name.substr(folder.size()), path);
    if (!name.empty() && IsSeparator(name.front()))
        return "outside the folder";
    return FolderNameRefusal(name, path);
}

} // namespace

std::optional<std::string> NameInFolder(std::string_view relative)
{
    std::string path;
    return FolderNameRefusal(relative, path) ? std::nullopt : std::optional<std::string>(std::move(path));
}

std::optional<std::string> NameInTransferFolder(std::string_view name)
{
    std::string path;
    return TransferRefusal(name, path) ? std::nullopt : std::optional<std::string>(std::move(path));
}

const char* TransferNameRefusal(std::string_view name)
{
    std::string path;
    return TransferRefusal(name, path);
}
