/*
 * Maps a platform path under the data root: backslashes become slashes and leading slashes are
 * dropped, so "\Data\x" becomes root/"Data/x"; an empty root, or any "..", even inside a name,
 * gives nullopt.
 */
#include "Host/OLIXSvc/core/HostPath.h"

#include "Platform/DataRoot.h"

std::optional<std::filesystem::path> HostPath(std::string_view platformPath)
{
    const auto& root = plat::DataRoot();
    if (root.empty())
        return std::nullopt;
    std::string relative;
    for (char c : platformPath)
        relative += c == '\\' ? '/' : c;
    while (!relative.empty() && relative.front() == '/')
        relative.erase(relative.begin());
    if (relative.find("..") != std::string::npos)
        return std::nullopt;
    return root / relative;
}
