// Any platform path maps inside the data root or is refused; the mapper itself creates nothing.
#include "Platform/DataRoot.h"
#include "Platform/PathMapper.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path g_base;

// A root with a few folders, a link that stays inside and one that points out.
const fs::path& Root()
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "olix-fuzz-XXXXXX").string();
        fs::path base = g_base = ::mkdtemp(pattern.data());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(g_base, ec);
        });
        fs::create_directories(base / "root" / "Windows" / "OLIXData");
        fs::create_directories(base / "outside");
        fs::create_symlink(base / "outside", base / "root" / "out");
        fs::create_symlink("Windows", base / "root" / "win");
        fs::create_symlink("../..", base / "root" / "Windows" / "up");
        if (!plat::SetDataRoot(base / "root"))
            std::abort();
        return plat::DataRoot();
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& root = Root();
    auto mapped = plat::MapPath(std::string(reinterpret_cast<const char*>(data), size));
    if (!mapped)
        return 0;
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(*mapped, ec);
    auto rel = resolved.lexically_relative(root);
    if (ec || rel.empty() || *rel.begin() == "..")
        std::abort();
    return 0;
}
