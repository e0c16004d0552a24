#include "Host/OLIXSvc/control/ClientDatPath.h"

#include <cstring>

namespace {

constexpr size_t kMaxNameLength = 64;

// One plain name, or empty; false with the reason otherwise.
bool TakePlainName(const char16_t* text, std::string& out, const char*& refusal)
{
    out.clear();
    for (const char16_t* c = text; c && *c; ++c) {
        if (*c < 0x20 || *c > 0x7E) {
            refusal = "unprintable character";
            return false;
        }
        if (std::strchr("\\/:*?\"<>|", static_cast<char>(*c))) {
            refusal = "path separator or reserved character";
            return false;
        }
        if (out.size() == kMaxNameLength) {
            refusal = "name too long";
            return false;
        }
        out.push_back(static_cast<char>(*c));
    }
    if (out == "." || out == "..") {
        refusal = "relative folder";
        return false;
    }
    return true;
}

} // namespace

bool ConfineClientDatPath(const char16_t* folder, const char16_t* name, const std::string& recordingFolder,
    ClientDatPath& out, const char*& refusal)
{
    std::string subFolder;
    if (!TakePlainName(folder, subFolder, refusal) || !TakePlainName(name, out.name, refusal))
        return false;
    out.folder = recordingFolder;
    if (!subFolder.empty())
        out.folder.append("\\").append(subFolder);
    return true;
}
