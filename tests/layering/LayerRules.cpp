/*
 * Reports includes that reach upward in the service library's layer order. FindLayerViolations
 * walks every .h and .cpp file under the library, which IsSource selects. It ranks the file by its
 * top folder and each "Host/OLIXSvc/<folder>/" include by that folder, using RankOf, where a rank
 * is the folder's position in the bottom-up layer list.
 */
#include "LayerRules.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace olix::layering {
namespace {

// The rank of a folder that is not in the layer list; a file or include with it is always
// reported.
constexpr int kUnknown = -1;

int RankOf(const std::vector<std::string>& layers, const std::string& folder) {
    const auto it = std::find(layers.begin(), layers.end(), folder);
    return it == layers.end() ? kUnknown : static_cast<int>(it - layers.begin());
}

bool IsSource(const std::filesystem::path& p) {
    const auto ext = p.extension().string();
    return ext == ".h" || ext == ".cpp";
}

}  // namespace

std::vector<LayerViolation> FindLayerViolations(const std::filesystem::path& library,
                                                const std::vector<std::string>& layers) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*"Host/OLIXSvc/([^/"]+)/)");
    std::vector<LayerViolation> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(library)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
        const auto relative = std::filesystem::relative(entry.path(), library);
        // Files directly in the library root have no layer folder and are skipped.
        if (relative.begin() == relative.end() || std::next(relative.begin()) == relative.end()) continue;
        const int own = RankOf(layers, relative.begin()->string());
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (!std::regex_search(text, m, kInclude)) continue;
            const int target = RankOf(layers, m[1].str());
            // Same or lower rank passes: with layers core, wire, comms, comms (2) may include wire
            // (1), but wire may not include comms.
            if (own == kUnknown || target == kUnknown || target > own)
                found.push_back({relative, line, m[1].str()});
        }
    }
    return found;
}

}  // namespace olix::layering
