// olix-sensors: a Senslink client that subscribes to sensor events of a data root's service and
// prints them, so that a person sees what the sensor board and the rangefinder deliver.
#include "Platform/Library.h"
#include "Platform/ProgramOptions.h"
#include "Sensor/Senslink/Senslink.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDone = 0;
// Only the timed-out wait in main returns this.
constexpr int kNotNow = 1; // the events did not come in time
constexpr int kFailed = 2;

const char kUsage[] =
    "usage: olix-sensors [--root DIR] [MASK [COUNT [SECONDS]]]\n"
    "\n"
    "Subscribes through libSenslink to the sensor events of the service of a data root (--root,\n"
    "else OLIX_ROOT) and prints COUNT events (default 20), one a line: the time stamp as seconds of\n"
    "the GPS week, the sensor, its values and its accuracy (0 to 3).\n"
    "\n"
    "  MASK     bit n asks for sensor n (default 0x10D: magnetic field, accelerometer, rotation\n"
    "           vector and magnetic dip):\n"
    "           0 magnetic field, 1 gyroscope, 2 accelerometer, 3 rotation vector,\n"
    "           4 raw magnetic field, 5 raw gyroscope, 6 raw accelerometer, 7 range, 8 magnetic dip\n"
    "           The sensor board posts ten samples of each sensor at once and a client holds 49\n"
    "           events: ask for at most four of sensors 0 to 6 and 8, or events are lost unprinted.\n"
    "  SECONDS  how long to wait for each event (default 30)\n"
    "\n"
    "Numbers are decimal or 0x hexadecimal. Exit 0 when COUNT events came, 1 when one did not\n"
    "come in time, 2 on any other failure.\n";

// Indexed by SensorEvtData::sensorIndex, in the same order as the MASK bits in the usage.
const char* const kSensorNames[kSensorCount] = {
    "magnetic field", "gyroscope", "accelerometer", "rotation vector", "raw magnetic field",
    "raw gyroscope", "raw accelerometer", "range", "magnetic dip",
};

// The client functions of the library, bound by name.
struct Client {
    plat::Library library;
    decltype(&ClientInit) init = nullptr;
    decltype(&ClientDeinit) deinit = nullptr;
    decltype(&ClientSetSensorMask) setMask = nullptr;
    decltype(&ClientWaitEventData) wait = nullptr;
    decltype(&ClientGetNextEventData) next = nullptr;
    decltype(&ClientReleaseEventData) release = nullptr;

    // Fails if the library does not load or any of the six functions is not found, so after true
    // every pointer may be called.
    bool Load()
    {
        if (!library.Load("Senslink.dll"))
            return false;
        init = library.Find<decltype(ClientInit)>("ClientInit");
        deinit = library.Find<decltype(ClientDeinit)>("ClientDeinit");
        setMask = library.Find<decltype(ClientSetSensorMask)>("ClientSetSensorMask");
        wait = library.Find<decltype(ClientWaitEventData)>("ClientWaitEventData");
        next = library.Find<decltype(ClientGetNextEventData)>("ClientGetNextEventData");
        release = library.Find<decltype(ClientReleaseEventData)>("ClientReleaseEventData");
        return init && deinit && setMask && wait && next && release;
    }
};

void Print(const SensorEvtData& event)
{
    const bool known = event.sensorIndex >= 0 && event.sensorIndex < kSensorCount;
    // The integer division drops everything below a millisecond before the scaling, e.g.
    // 345600123456789 / 1000000 = 345600123, printed as 345600.123.
    std::printf("%11.3f  %-18s", static_cast<double>(event.timestamp / 1000000) / 1000.0,
                known ? kSensorNames[event.sensorIndex] : "?");
    // Prints at most four values, even when valueCount is larger.
    for (int32_t i = 0; i < event.valueCount && i < 4; ++i)
        std::printf(" %12.5g", static_cast<double>(event.values[i]));
    std::printf("  accuracy %d\n", event.accuracy);
    // Flushes each line so a pipe sees events as they come.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (int exitCode = plat::TakeProgramOptions(argc, argv, "olix-sensors", kUsage, kFailed); exitCode >= 0)
        return exitCode;
    // The default mask's 40 events a packet fit the client's ring of 49.
    uint32_t numbers[3] = {0x10D, 20, 30}; // mask, count, seconds
    // MASK, COUNT and SECONDS are positional, so more than three arguments are a bad use.
    if (argc > 4) {
        std::fputs(kUsage, stderr);
        return kFailed;
    }
    for (int i = 1; i < argc; ++i) {
        // argv[i] fills numbers[i - 1], so omitted trailing numbers keep their defaults.
        if (!plat::ParseProgramNumber(argv[i], UINT32_MAX, numbers[i - 1])) {
            std::fprintf(stderr, "olix-sensors: not a number: %s\n", argv[i]);
            return kFailed;
        }
    }
    const auto [mask, count, seconds] = numbers;
    Client client;
    if (!client.Load()) {
        std::fprintf(stderr, "olix-sensors: cannot load Senslink: %s\n", client.library.Error().c_str());
        return kFailed;
    }
    const int32_t slot = client.init();
    // A slot that was taken but whose mask could not be set is given back before exiting.
    if (slot < 0 || !client.setMask(slot, mask)) {
        std::fprintf(stderr, "olix-sensors: no client slot\n");
        if (slot >= 0)
            (void)client.deinit(slot);
        return kFailed;
    }
    int exitCode = kDone;
    // A COUNT of 0 prints nothing and exits 0.
    for (uint32_t printed = 0; printed < count;) {
        // Queued events are drained before any wait.
        SensorEvtData* event = client.next(slot);
        if (!event) {
            // The timeout is in milliseconds, computed in 64 bits and clamped: 5000000 s gives
            // 5000000000 ms, which becomes 0xFFFFFFFE.
            if (!client.wait(static_cast<uint32_t>(std::min<uint64_t>(seconds * 1000ull, 0xFFFFFFFEu)))) {
                std::fprintf(stderr, "olix-sensors: no event for %u s\n", seconds);
                exitCode = kNotNow;
                break;
            }
            // After a wake-up the loop asks for the next event again, without counting.
            continue;
        }
        Print(*event);
        (void)client.release(event);
        ++printed;
    }
    (void)client.deinit(slot);
    return exitCode;
}
