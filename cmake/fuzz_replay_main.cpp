// Runs fuzz entry points over their seed files (and a few synthetic inputs) as an ordinary test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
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
    int files = 0;
    for (int a = 1; a < argc; ++a) {
        std::filesystem::path dir(argv[a]);
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++files;
        }
    }
    std::printf("replayed %d seed files\n", files);
    return 0;
}
