#include "Host/OLIXSvc/control/ClientDatPath.h"

#include <cstring>

namespace {

constexpr size_t kMaxNameLength = 64;

// One plain name, or empty; false with the reason otherwise.
bool TakePlainName(std::u16string_view text, std::string& out, const char*& refusal)
{
    out.clear();
    for (const char16_t c : text) {
        // A zero would cut the name short where the file is made: the client meant another name.
        if (c == 0) {
            refusal = "zero inside a name";
            return false;
        }
        if (c < 0x20 || c > 0x7E) {
            refusal = "unprintable character";
            return false;
        }
        if (std::strchr("\\/:*?\"<>|", static_cast<char>(c))) {
            refusal = "path separator or reserved character";
            return false;
        }
        if (out.size() == kMaxNameLength) {
            refusal = "name too long";
            return false;
        }
        out.push_back(static_cast<char>(c));
    }
    if (out == "." || out == "..") {
        refusal = "relative folder";
        return false;
    }
    return true;
}

} // namespace

bool ConfineClientDatPath(std::u16string_view folder, std::u16string_view name, const std::string& recordingFolder,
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
