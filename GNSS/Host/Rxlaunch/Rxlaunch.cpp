// Rxlaunch: runs the receiver service library in a process of its own. Only one copy runs; the
// library's path is HKLM "SYSTEM\RECEIVER" "Svc"; the service runs from KRV_Init until another program
// sets the event "Rxlaunch:QuitEvent", then KRV_Deinit ends it.
#include "Platform/DataRoot.h"
#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/Library.h"
#include "Platform/Mutex.h"
#include "Platform/Registry.h"
#include "Platform/Wait.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Exit codes. The service's own host reports each failure apart, so that whoever starts it can tell.
constexpr int kExitDone = 0;
constexpr int kExitAlreadyRunning = 1;
constexpr int kExitNoLibraryPath = 2;
constexpr int kExitLibraryUnusable = 3;
constexpr int kExitServiceFailed = 4;
constexpr int kExitUsage = 64;

constexpr uint32_t kPathBufferBytes = 520;

const char kUsage[] =
    "usage: Rxlaunch [--root DIR]\n"
    "\n"
    "Runs the receiver service library named by HKLM \"SYSTEM\\RECEIVER\" \"Svc\" in the registry of the\n"
    "data root (--root, else OLIX_ROOT) until the named event \"Rxlaunch:QuitEvent\" is set\n"
    "(olix-event set Rxlaunch:QuitEvent). Only one copy runs per data root.\n"
    "\n"
    "Exit codes: 0 the service ran and stopped, 1 another copy runs, 2 no library path,\n"
    "3 the library cannot be loaded or lacks KRV_Init or KRV_Deinit, 4 KRV_Init failed.\n";

// The single-copy guard. The library's serial lines, with their links under the data root, live
// until the process's exit handlers end them, and another copy must not link its own while they
// run; so the guard goes in an exit handler that is registered before the library is loaded, and
// therefore runs after theirs.
plat::Handle g_instance;
void ReleaseInstance() { (void)plat::CloseHandle(g_instance); }

using InitFunction = uint32_t(uint32_t);
using DeinitFunction = uint32_t(uint32_t);

// The library path: a text value that fits the platform's 520-byte buffer with its terminator;
// anything else counts as no path.
std::string LibraryPath()
{
    plat::RegKey key;
    std::string path;
    if (key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER") != plat::ERROR_SUCCESS ||
        key.GetString("Svc", path, kPathBufferBytes) != plat::ERROR_SUCCESS)
        return {};
    return path;
}

int RunService(const std::string& path)
{
    plat::Library library;
    if (!library.Load(path)) {
        std::fprintf(stderr, "Rxlaunch: %s\n", library.Error().c_str());
        return kExitLibraryUnusable;
    }
    auto* init = library.Find<InitFunction>("KRV_Init");
    auto* deinit = library.Find<DeinitFunction>("KRV_Deinit");
    if (!init || !deinit)
        return kExitLibraryUnusable;
    const uint32_t context = init(0);
    if (context == 0)
        return kExitServiceFailed;
    plat::Handle quit = plat::CreateEvent(false, false, "Rxlaunch:QuitEvent");
    (void)plat::WaitForSingleObject(quit, plat::INFINITE); // returns at once when the event is missing
    (void)deinit(context);
    plat::CloseHandle(quit);
    return kExitDone;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return kExitDone;
        }
    }
    std::string error;
    if (!plat::ApplyRootOption(argc, argv, error) || argc > 1) {
        std::fprintf(stderr, "Rxlaunch: %s\n%s", error.empty() ? "unexpected argument" : error.c_str(), kUsage);
        return kExitUsage;
    }

    g_instance = plat::CreateMutex(true, "Rxlaunch:AppMutexName");
    if (plat::GetLastError() == plat::ERROR_ALREADY_EXISTS) {
        ReleaseInstance();
        return kExitAlreadyRunning;
    }
    std::atexit(ReleaseInstance);
    const std::string path = LibraryPath();
    return path.empty() ? kExitNoLibraryPath : RunService(path);
}
