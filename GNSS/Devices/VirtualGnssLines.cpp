/*
 * Serves "GNS1:": each accepted I/O control is written as a text line to the record file, then the
 * power watchers and the single observer are told of it. The queries read that file back, so
 * Requests and Powered reflect every request recorded under the current data root, not only this
 * process's. Watchers are kept by ticket under g_watchLock, and the observer sits under its own
 * lock.
 */
#include "Devices/VirtualGnssLines.h"

#include "Devices/DeviceRecordFile.h"
#include "Platform/Device.h"
#include "Platform/LastError.h"
#include "Platform/LittleEndian.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace devices {
namespace {

constexpr char kRecordFile[] = "GNS1.txt";

std::mutex g_observerLock;

// Made on first use: the library's devices are set up before its other statics are initialised.
VirtualGnssLines::LineObserver& Observer()
{
    static VirtualGnssLines::LineObserver observer;
    return observer;
}

void Notify(uint32_t function, uint32_t value)
{
    // The observer is called with its lock held, so SetObserver waits for a running call to end;
    // an observer that calls SetObserver would lock the same mutex again.
    std::lock_guard<std::mutex> guard(g_observerLock);
    if (Observer())
        Observer()(function, value);
}

// The power watchers; the lock also orders each request against the watches.
std::mutex g_watchLock;
std::map<uint64_t, std::function<void(bool)>> g_watchers;
uint64_t g_nextTicket = 1;

class GnssLinesDevice : public plat::Device {
public:
    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void*, uint32_t, uint32_t* returned) override
    {
        if (returned)
            *returned = 0;
        // Only the exact 8-byte input is accepted; anything else fails with an invalid-parameter
        // error and records nothing.
        if (code != VirtualGnssLines::kSetLineIoControl || !in || inSize != 8) {
            plat::SetLastError(plat::ERROR_INVALID_PARAMETER);
            return false;
        }
        const auto* bytes = static_cast<const uint8_t*>(in);
        char line[32];
        const uint32_t function = plat::LoadLe<uint32_t>(bytes), value = plat::LoadLe<uint32_t>(bytes + 4);
        // Function 0 with value 1 gives "0 1\n"; two 32-bit values take at most 22 characters, so
        // the line fits in 32.
        const int length = std::snprintf(line, sizeof line, "%u %u\n", function, value);
        {
            // Recording and telling watchers under the same lock WatchPower holds means a new
            // watch either finds this request through Powered or is called with it, never both or
            // neither.
            std::lock_guard<std::mutex> guard(g_watchLock);
            // A failed append tells neither the watchers nor the observer.
            if (!AppendRecord(kRecordFile, line, static_cast<size_t>(length)))
                return false;
            if (function == VirtualGnssLines::kPowerLine)
                for (const auto& [ticket, watcher] : g_watchers)
                    watcher(value != 0);
        }
        // The observer is told after the watch lock is released.
        Notify(function, value);
        return true;
    }
    int32_t Read(void*, uint32_t) override { return -1; }
    int32_t Write(const void*, uint32_t) override { return -1; }
};

} // namespace

void VirtualGnssLines::Register()
{
    plat::RegisterVirtualDevice("GNS1:", [](const std::string&) { return std::make_unique<GnssLinesDevice>(); });
}

void VirtualGnssLines::SetObserver(LineObserver observer)
{
    std::lock_guard<std::mutex> guard(g_observerLock);
    Observer() = std::move(observer);
}

std::vector<std::pair<uint32_t, uint32_t>> VirtualGnssLines::Requests()
{
    std::vector<std::pair<uint32_t, uint32_t>> requests;
    std::ifstream file(RecordFilePath(kRecordFile));
    uint32_t function = 0;
    uint32_t value = 0;
    // Reading stops at the end or at the first pair that does not parse; an absent file gives an
    // empty list.
    while (file >> function >> value)
        requests.emplace_back(function, value);
    return requests;
}

uint64_t VirtualGnssLines::WatchPower(std::function<void(bool)> watcher)
{
    std::lock_guard<std::mutex> guard(g_watchLock);
    // The first call happens under the watch lock, so a watcher that watches or unwatches from
    // inside it would lock the same mutex again.
    watcher(Powered());
    g_watchers.emplace(g_nextTicket, std::move(watcher));
    // Tickets start at 1 and only count up, so 0 is never returned.
    return g_nextTicket++;
}

void VirtualGnssLines::UnwatchPower(uint64_t ticket)
{
    std::lock_guard<std::mutex> guard(g_watchLock);
    g_watchers.erase(ticket);
}

bool VirtualGnssLines::Powered()
{
    bool powered = false;
    // The last power-line request wins: (0,1), (3,1), (0,0) gives off, and no power request at all
    // also gives off.
    for (const auto& [function, value] : Requests())
        if (function == kPowerLine)
            powered = value != 0;
    return powered;
}

} // namespace devices
