/*
 * Keeps the module handle in an atomic, so one thread may set it while another reads it. Finds the
 * library's folder from its file path.
 */
#include "Host/OLIXSvc/core/ServiceModule.h"

#include "Platform/SystemInfo.h"

#include <atomic>

namespace {
std::atomic<const void*> g_hModule{nullptr};
}

const void* ServiceModuleHandle()
{
    return g_hModule;
}

void SetServiceModuleHandle(const void* module)
{
    g_hModule = module;
}

std::string ServiceModuleFolder()
{
    std::string path = plat::ModuleFileName(ServiceModuleHandle());
    const auto cut = path.find_last_of("/\\");
    // For "\Windows\x.dll" this gives "\Windows"; a path with no separator gives an empty string.
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}
