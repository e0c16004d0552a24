#pragma once
// The platform's clocks. Steady time and the performance counter come from the host's monotonic clock.
// UTC is the host's UTC plus the platform's own offset: setting the platform clock moves that offset
// (kept under the data root, so it outlives the process) and never the host clock.
#include <cstdint>

namespace plat {

// FILETIME: 100-nanosecond units since 1601-01-01 00:00:00 UTC.
using FileTime = uint64_t;
inline constexpr FileTime kFileTimeOf1970 = 116444736000000000ull;

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;     // 1..12
    uint16_t wDayOfWeek; // 0 = Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// Where the clocks come from; tests install their own (ManualClock.h).
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual uint64_t SteadyNanoseconds() = 0;
    virtual FileTime HostUtc() = 0;
    // A platform without a performance counter is simulated by answering false.
    virtual bool HasPerformanceCounter() { return true; }
};
// Installs `source` for the whole process; null restores the host clocks.
void SetClockSource(ClockSource* source);

uint64_t SteadyNanoseconds();
uint32_t GetTickCount(); // milliseconds of steady time, wrapping at 2^32
bool QueryPerformanceFrequency(uint64_t& countsPerSecond);
bool QueryPerformanceCounter(uint64_t& count);

FileTime GetSystemTimeAsFileTime();
void GetSystemTime(SYSTEMTIME& out);
// Makes the platform's UTC clock read `time` from now on; false for a time that is not valid.
bool SetSystemTime(const SYSTEMTIME& time);
// The platform clock's offset from the host's UTC, in FILETIME units.
int64_t GetClockOffset();

// Calendar conversions over 1601..30827; the day of week of the input is ignored and of the output set.
bool SystemTimeToFileTime(const SYSTEMTIME& time, FileTime& out);
bool FileTimeToSystemTime(FileTime time, SYSTEMTIME& out);

// The host's time zone now: bias in minutes to add to local time to get UTC.
struct TimeZoneState {
    enum Kind { eUnknown = 0, eStandard = 1, eDaylight = 2 } kind;
    int32_t biasMinutes;
};
TimeZoneState GetTimeZoneState();

} // namespace plat
