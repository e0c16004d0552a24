/*
 * Runs the layer check over the real service library and over small scratch libraries. The first
 * test takes the layer order from OLIX_LAYERS and the folder from OLIX_LIBRARY_DIR, and adds one
 * failure per reported include. The second test writes a source holding a single include into its
 * own scratch library for each case, so each case's result depends on that one file alone.
 */
#include "LayerRules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TempDataRoot.h"

namespace fs = std::filesystem;
using olix::layering::FindLayerViolations;

namespace {

std::vector<std::string> LibraryLayers() {
    std::vector<std::string> layers;
    // The comma-separated list is kept in order, since a layer's rank is its position: the first
    // name is the bottom layer.
    std::stringstream list(OLIX_LAYERS);
    for (std::string layer; std::getline(list, layer, ',');) layers.push_back(layer);
    return layers;
}

void WriteSource(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before the walk
    // reads the file.
    std::ofstream(file) << text;
}

}  // namespace

TEST(Layering, NoFileOfTheServiceLibraryIncludesALayerAboveItsOwn) {
    const auto violations = FindLayerViolations(OLIX_LIBRARY_DIR, LibraryLayers());
    for (const auto& v : violations)
        ADD_FAILURE() << v.file << ":" << v.line << " includes the folder \"" << v.included << "\"";
    EXPECT_TRUE(violations.empty());
}

struct LayerCase {
    const char* file;
    const char* include;
    bool allowed;
};

TEST(Layering, ReportsUpwardAndUnknownIncludesOnly) {
    const LayerCase cases[] = {
        {"core/Log.cpp", "Host/OLIXSvc/core/Other.h", true},
        {"comms/Port.h", "Host/OLIXSvc/wire/Packet.h", true},
        {"comms/tests/PortTest.cpp", "Host/OLIXSvc/core/tests/LogCapture.h", true},
        {"wire/Packet.cpp", "Host/OLIXSvc/comms/Port.h", false},
        {"core/fuzz/Fuzz.cpp", "Host/OLIXSvc/service/Service.h", false},
        {"comms/Port.cpp", "Host/OLIXSvc/nowhere/X.h", false},
        {"stray/File.cpp", "Host/OLIXSvc/core/Log.h", false},
    };
    const std::vector<std::string> layers = {"core", "wire", "comms", "service"};
    olixtest::TempDataRoot scratch;
    int n = 0;
    for (const auto& c : cases) {
        // A fresh numbered folder per case keeps the files of earlier cases out of later walks.
        const fs::path library = scratch.Path() / std::to_string(n++);
        WriteSource(library / c.file, std::string("#include \"") + c.include + "\"\n");
        const auto violations = FindLayerViolations(library, layers);
        EXPECT_EQ(violations.empty(), c.allowed) << c.file << " including " << c.include;
    }
}
