// Raw requests to the persistent store, several per input: each step is a little-endian u16 input
// length, a u16 output size, then that many input bytes. Whatever they ask, the store answers within
// its output buffer and nothing outside its folder (and its image) changes, links pointing out
// included.
#include "Platform/DataRoot.h"
#include "Platform/KernelIoControl.h"
#include "Platform/PathMapper.h"
#include "Platform/PersistentStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_base;

const fs::path& Outside()
{
    static const fs::path outside = [] {
        std::string pattern = (fs::temp_directory_path() / "olix-fuzz-XXXXXX").string();
        g_base = ::mkdtemp(pattern.data());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(g_base, ec);
        });
        fs::create_directories(g_base / "root");
        fs::create_directories(g_base / "outside");
        std::ofstream(g_base / "outside" / "canary") << "keep";
        if (!plat::SetDataRoot(g_base / "root"))
            std::abort();
        return g_base / "outside";
    }();
    return outside;
}

// A fresh store with links that lead out of it, one to a folder and one up to the root.
void ResetStore()
{
    const fs::path store = plat::PersistentStoreFolder();
    std::error_code ec;
    fs::remove_all(store, ec); // never follows the links inside
    if (ec)
        std::abort();
    fs::create_directories(store / "TMP");
    fs::create_directory_symlink(Outside(), store / "out");
    fs::create_directory_symlink("../..", store / "TMP" / "up");
}

void CheckNothingLeaked()
{
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(Outside())) {
        ++entries;
        std::ifstream in(entry.path());
        if (entry.path().filename() != "canary" || std::string(std::istreambuf_iterator<char>(in), {}) != "keep")
            std::abort();
    }
    for (const auto& entry : fs::directory_iterator(plat::DataRoot())) {
        const std::string name = entry.path().filename().string();
        if (name != "persistent-store" && name != "persistent-store.image")
            std::abort();
    }
    if (entries != 1 || !fs::is_directory(fs::symlink_status(plat::PersistentStoreFolder())))
        std::abort();
}

uint16_t Take16(const uint8_t*& data, size_t& size)
{
    uint16_t value = 0;
    for (int i = 0; i < 2 && size; ++i, ++data, --size)
        value |= static_cast<uint16_t>(*data << (8 * i));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Outside();
    ResetStore();
    while (size) {
        const size_t inSize = std::min<size_t>(Take16(data, size), size);
        std::vector<uint8_t> in(data, data + inSize); // exactly the bytes given, so overreads show
        data += inSize;
        size -= inSize;
        std::vector<uint8_t> out(Take16(data, size));
        uint32_t returned = 0;
        (void)plat::KernelIoControl(plat::IOCTL_OEM_PERSISTENT_STORE, in.data(), uint32_t(in.size()), out.data(),
                                    uint32_t(out.size()), &returned);
        if (returned > out.size())
            std::abort();
    }
    CheckNothingLeaked();
    return 0;
}
