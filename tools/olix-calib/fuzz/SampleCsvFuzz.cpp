// Any bytes as a sample file: the parser either reads rows of finite numbers or names a line.
#include "SampleCsv.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::vector<double>> rows;
    std::string error;
    if (olixcalib::ParseCsv({reinterpret_cast<const char*>(data), size}, 3, 8, rows, error)) {
        for (const auto& row : rows) {
            if (row.size() < 3 || row.size() > 8) std::abort();
            for (double v : row)
                if (!std::isfinite(v)) std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
