#include "Devices/TableSerialLines.h"

#include "Devices/VirtualSerialLine.h"
#include "Platform/Device.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace devices {
namespace {

std::mutex g_linesLock;
// By outside end, which names the data root too; under g_linesLock. Kept till the process ends.
std::map<std::filesystem::path, std::shared_ptr<VirtualSerialLine>> g_lines;

std::unique_ptr<plat::Device> OpenTableLine(const std::string&, const std::filesystem::path& farEnd)
{
    std::lock_guard<std::mutex> guard(g_linesLock);
    std::shared_ptr<VirtualSerialLine>& line = g_lines[farEnd];
    if (!line) {
        auto made = VirtualSerialLine::Create();
        if (!made->LinkFarEnd(farEnd)) {
            g_lines.erase(farEnd);
            return nullptr;
        }
        line = std::move(made);
    }
    return line->OpenPortEnd();
}

} // namespace

void TableSerialLines::Register()
{
    plat::RegisterLineFactory(&OpenTableLine);
}

} // namespace devices
