// Feeds any text to the port configuration reader. Beyond not crashing, the written form of every
// port value must be stable: reading a written value and writing it again gives the same text.
#include "Host/OLIXSvc/comms/PortConfigItem.h"
#include "Host/OLIXSvc/core/ConfigFile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class PortFile : public CConfigFile {
public:
    PortFile() : CConfigFile("\\Windows\\OLIXData\\", "PortConfig.txt", "1.04")
    {
        const char* keys[] = {"PORT1", "PORT2", "PORT3", "PORT4", "PORT5", "PORT6", "PORT7", "PORT0"};
        PortEntry defaults{3, 9, 3, 0, 0, 0, 3, 2, 2, 0, "COM", 0x42};
        for (int i = 0; i < 8; ++i) {
            items[i] = std::make_unique<CPortConfigItem>(keys[i], defaults);
            Register(*items[i]);
        }
    }
    std::unique_ptr<CPortConfigItem> items[8];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PortFile file;
    file.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& item : file.items) {
        std::string written;
        item->Write(written);
        CPortConfigItem again("PORTX", item->Entry());
        again.ReadValue(written);
        std::string rewritten;
        again.Write(rewritten);
        if (rewritten != written)
            std::abort();
    }
    return 0;
}
