// Any bytes as "Config.txt": the reader must neither crash nor read past the text or a value.
#include "Host/OLIXSvc/core/ConfigFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Four items, one of each kind, so that every value parser sees the fuzz input.
class FuzzConfig : public CConfigFile {
public:
    FuzzConfig() : CConfigFile("\\", "Config.txt", "1")
    {
        Register(m_Dir);
        Register(m_Flag);
        Register(m_Count);
        Register(m_Offset);
    }
    CConfigStringItem m_Dir{"DIR", "a folder", "\\Default"};
    CConfigBoolItem m_Flag{"FLAG", "a switch", false};
    CConfigUIntItem m_Count{"COUNT", "a count", 7};
    CConfigIntItem m_Offset{"OFFSET", "an offset", -21};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and kept across inputs, so each input is parsed over the values left by earlier
    // ones.
    static FuzzConfig* config = new FuzzConfig;
    // The view carries its own size, so the bytes need no terminator.
    config->Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string line;
    CConfigFile::FormatLine(config->m_Dir, line);
    // Traps when the line formatted for the string item is longer than this fixed sum, whatever
    // Parse stored in it.
    if (line.size() > 25 + 3 + CConfigStringItem::kCapacity + 3 + 8)
        __builtin_trap();
    return 0;
}
