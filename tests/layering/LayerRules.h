#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace olix::layering {

// One include that reaches a folder above the including file's own layer, or a folder that is no layer.
struct LayerViolation {
    std::filesystem::path file;
    int line = 0;
    std::string included;
};

// Walks every source file below `library` (one folder per layer, `layers` ordered bottom up) and reports
// each include of "Host/OLIXSvc/<folder>/..." whose folder stands above the file's own layer or is unknown.
std::vector<LayerViolation> FindLayerViolations(const std::filesystem::path& library,
                                                const std::vector<std::string>& layers);

}  // namespace olix::layering
