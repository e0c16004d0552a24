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
std::map<std::string, std::weak_ptr<VirtualSerialLine>> g_lines; // by device name, under g_linesLock

std::unique_ptr<plat::Device> OpenTableLine(const std::string& name, const std::filesystem::path& farEnd)
{
    std::lock_guard<std::mutex> guard(g_linesLock);
    std::shared_ptr<VirtualSerialLine> line = g_lines[name].lock();
    if (!line) {
        line = VirtualSerialLine::Create();
        if (!line->LinkFarEnd(farEnd))
            return nullptr;
        g_lines[name] = line;
    }
    return line->OpenPortEnd(); // the port end holds the line
}

} // namespace

void TableSerialLines::Register()
{
    plat::RegisterLineFactory(&OpenTableLine);
}

} // namespace devices
