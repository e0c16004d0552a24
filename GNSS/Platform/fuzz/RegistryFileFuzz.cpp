// The hive reader takes any bytes; what it reads, written again, reads back the same.
#include "Platform/RegistryFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    plat::RegHive hive = plat::ParseRegistryText(text);
    std::string written = plat::FormatRegistryText(hive);
    size_t bad = 0;
    plat::RegHive again = plat::ParseRegistryText(written, &bad);
    if (bad != 0 || !(again == hive) || plat::FormatRegistryText(again) != written)
        std::abort();
    return 0;
}
