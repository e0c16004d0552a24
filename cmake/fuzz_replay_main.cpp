// Runs fuzz entry points over their seed files (and a few synthetic inputs) as an ordinary test.
// Usage: replay MAX_LEN DIR...; a seed longer than the target's MAX_LEN fails the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    std::vector<uint8_t> synthetic;
    for (int i = 0; i < 512; ++i) {
        synthetic.push_back(static_cast<uint8_t>(i * 37 + 11));
        LLVMFuzzerTestOneInput(synthetic.data(), synthetic.size());
    }
    const size_t maxLen = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    int files = 0;
    for (int a = 2; a < argc; ++a) {
        std::filesystem::path dir(argv[a]);
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.size() > maxLen) {
                std::fprintf(stderr, "%s: %zu bytes, above the target's max_len of %zu\n", entry.path().c_str(),
                             bytes.size(), maxLen);
                return 1;
            }
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++files;
        }
    }
    std::printf("replayed %d seed files\n", files);
    return 0;
}
