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

bool IsAcceptedPart(std::string_view part)
{
    if (part.empty() || part == "." || part == ".." || IsDeviceName(part))
        return false;
    for (unsigned char c : part) {
        if (c < 0x20 || c == 0x7F || c == ':')
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> NameInFolder(std::string_view relative)
{
    // Text that does not survive the trip to the store's 16-bit paths would name another file there.
    if (relative.empty() || relative.size() > kMaxEntryName || plat::ToUtf8(plat::ToUtf16(relative)) != relative)
        return std::nullopt;
    std::string path;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end]))
            ++end;
        const std::string_view part = relative.substr(start, end - start);
        if (!IsAcceptedPart(part))
            return std::nullopt;
        path += path.empty() ? "" : "/";
        path += part;
        start = end + 1;
    }
    return path;
}

std::optional<std::string> NameInTransferFolder(std::string_view name)
{
    const std::string_view folder = kTransferFolder;
    if (name.size() > folder.size() && plat::EqualsNoCase(name.substr(0, folder.size()), folder))
        return NameInFolder(name.substr(folder.size()));
    if (!name.empty() && IsSeparator(name.front()))
        return std::nullopt;
    return NameInFolder(name);
}
