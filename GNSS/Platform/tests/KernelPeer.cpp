// A second process for the named-object tests: holds an object until it is killed, or releases a
// named semaphore once. Takes the data root from OLIX_ROOT.
#include "Platform/Event.h"
#include "Platform/Mutex.h"
#include "Platform/Semaphore.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const char* command = argv[1];
    const char* name = argv[2];
    plat::Handle held;
    if (std::strcmp(command, "hold-event") == 0)
        held = plat::CreateEvent(true, false, name);
    else if (std::strcmp(command, "hold-mutex") == 0)
        held = plat::CreateMutex(true, name);
    else if (std::strcmp(command, "release-semaphore") == 0)
        return plat::ReleaseSemaphore(plat::CreateSemaphore(0, 1, name), 1) ? 0 : 1;
    if (!held)
        return 2;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause(); // until killed: the test plays a crash
}
