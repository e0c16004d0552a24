// A second process for the named-object tests: holds an object until it is killed, releases a named
// semaphore once, makes its first platform calls from two threads at once, or reads and writes a
// shared section. Takes the data root from OLIX_ROOT.
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/Mutex.h"
#include "Platform/Semaphore.h"
#include "Platform/SharedSection.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Both threads make their first platform call, which starts the data root, at the same moment.
int FirstCallsTogether(const std::string& name)
{
    std::atomic<bool> go{false};
    std::atomic<int> made{0};
    auto call = [&](const std::string& own) {
        while (!go.load()) {
        }
        made += plat::CreateEvent(false, false, own) != nullptr;
    };
    std::thread first(call, name + "/1");
    std::thread second(call, name + "/2");
    go = true;
    first.join();
    second.join();
    return made == 2 ? 0 : 1;
}

// Prints the last word of the section and writes 0x5A5A5A5A into its first.
int TouchSection(const char* name)
{
    plat::SharedSection section;
    if (!section.Open(name, 4096))
        return 2;
    auto* words = static_cast<uint32_t*>(section.Data());
    std::printf("%x\n", words[1023]);
    words[0] = 0x5A5A5A5A;
    return 0;
}

} // namespace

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
    else if (std::strcmp(command, "hold-queue") == 0)
        held = plat::CreateMsgQueue(name, plat::MsgQueueOptions{plat::MSGQUEUE_ALLOW_BROKEN, 64, 1024, true});
    else if (std::strcmp(command, "release-semaphore") == 0)
        return plat::ReleaseSemaphore(plat::CreateSemaphore(0, 1, name), 1) ? 0 : 1;
    else if (std::strcmp(command, "first-calls") == 0)
        return FirstCallsTogether(name);
    else if (std::strcmp(command, "touch-section") == 0)
        return TouchSection(name);
    if (!held)
        return 2;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause(); // until killed: the test plays a crash
}
