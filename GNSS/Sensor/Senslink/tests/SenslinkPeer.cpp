// A Senslink client process for the cross-process tests and the benchmark. It runs its arguments as
// steps and reports each on its own output line:
//   init             claim a slot                       -> "slot N"
//   mask M           subscribe (M in any C base)        -> "mask M"
//   recv N           take and release N events          -> "event <index> <time stamp> <v0> <count> <accuracy>" each
//   recv-of S N      the same until N events of sensor index S have come, however many others come
//   quiet-recv N     the same without a line per event  -> "received N"
//   values N         the same with all four values      -> "values <index> <time stamp> <v0> <v1> <v2> <v3>" each
//   gate NAME        wait for the named auto-reset event NAME -> "gate NAME"
//   lock-slot        take the slot's mutex and keep it  -> "locked"
//   unlock-slot      release the mutex taken above      -> "unlocked"
//   deinit           free the slot                      -> "deinit R"
//   hold             stay until killed                  -> "holding"
//   ack NAME         until killed: take and release events, and set the named event NAME after each
//                    one whose first value is not 0     -> "acking"
// The data root comes from OLIX_ROOT. Exit code 0 when every step worked.
#include "SenslinkLibrary.h"

#include "Platform/Event.h"
#include "Platform/Format.h"
#include "Platform/Mutex.h"
#include "Platform/Wait.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using senslink::test::SenslinkLibrary;

constexpr uint32_t kStepTimeoutMs = 60000;

void Say(const char* format, auto... args)
{
    std::printf(format, args...);
    std::putchar('\n');
    std::fflush(stdout);
}

enum class Report { eEvents, eQuiet, eValues };

// Takes `count` events (of sensor index `sensor` when it is not -1; the others are taken too);
// false when one does not come in time.
bool Receive(const SenslinkLibrary& lib, int32_t slot, long count, Report report, int sensor = -1)
{
    for (long received = 0; received < count;) {
        SensorEvtData* event = lib.ClientGetNextEventData(slot);
        if (!event) {
            if (!lib.ClientWaitEventData(kStepTimeoutMs))
                return false;
            continue;
        }
        const auto value = [&](int i) { return static_cast<double>(event->values[i]); };
        if (report == Report::eEvents)
            Say("event %d %" PRId64 " %g %d %d", event->sensorIndex, event->timestamp, value(0), event->valueCount,
                event->accuracy);
        else if (report == Report::eValues)
            Say("values %d %" PRId64 " %.9g %.9g %.9g %.9g", event->sensorIndex, event->timestamp, value(0), value(1),
                value(2), value(3));
        if (sensor == -1 || event->sensorIndex == sensor)
            ++received;
        lib.ClientReleaseEventData(event);
    }
    if (report == Report::eQuiet)
        Say("received %ld", count);
    return true;
}

// Answers marked events for the benchmark; returns only when a wait fails.
void Acknowledge(const SenslinkLibrary& lib, int32_t slot, const char* name)
{
    plat::Handle ack = plat::CreateEvent(false, false, name);
    Say("acking");
    for (;;) {
        SensorEvtData* event = lib.ClientGetNextEventData(slot);
        if (!event) {
            if (!lib.ClientWaitEventData(plat::INFINITE))
                return;
            continue;
        }
        const bool marked = event->values[0] != 0.0f;
        lib.ClientReleaseEventData(event);
        if (marked)
            plat::SetEvent(ack);
    }
}

} // namespace

int main(int argc, char** argv)
{
    SenslinkLibrary lib;
    if (!lib.Complete()) {
        std::fprintf(stderr, "cannot load Senslink: %s\n", lib.Error().c_str());
        return 2;
    }
    int32_t slot = -1;
    plat::Handle held;
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const char* argument = i + 1 < argc ? argv[i + 1] : "";
        if (step == "init") {
            slot = lib.ClientInit();
            Say("slot %d", slot);
        } else if (step == "mask") {
            if (!lib.ClientSetSensorMask(slot, static_cast<uint32_t>(std::strtoul(argument, nullptr, 0))))
                return 1;
            Say("mask %s", argv[++i]);
        } else if (step == "recv" || step == "quiet-recv" || step == "values") {
            const Report report = step == "recv" ? Report::eEvents : step == "values" ? Report::eValues : Report::eQuiet;
            if (!Receive(lib, slot, std::strtol(argument, nullptr, 0), report))
                return 1;
            ++i;
        } else if (step == "recv-of") {
            const char* count = i + 2 < argc ? argv[i + 2] : "";
            if (!Receive(lib, slot, std::strtol(count, nullptr, 0), Report::eEvents,
                    static_cast<int>(std::strtol(argument, nullptr, 0))))
                return 1;
            i += 2;
        } else if (step == "gate") {
            plat::Handle gate = plat::CreateEvent(false, false, argument);
            if (plat::WaitForSingleObject(gate, kStepTimeoutMs) != plat::WAIT_OBJECT_0)
                return 1;
            Say("gate %s", argv[++i]);
        } else if (step == "lock-slot") {
            char name[40];
            (void)plat::FormatText(name, sizeof name, "__SENSOR__CLIENT%d__MUTEX__", slot);
            held = plat::CreateMutex(false, name);
            if (plat::WaitForSingleObject(held, kStepTimeoutMs) != plat::WAIT_OBJECT_0)
                return 1;
            Say("locked");
        } else if (step == "unlock-slot") {
            if (!plat::ReleaseMutex(held))
                return 1;
            Say("unlocked");
        } else if (step == "deinit") {
            Say("deinit %d", lib.ClientDeinit(slot));
        } else if (step == "ack") {
            Acknowledge(lib, slot, argument);
            return 1;
        } else if (step == "hold") {
            Say("holding");
            for (;;)
                ::pause(); // until killed: the test plays a crash
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 2;
        }
    }
    return 0;
}
