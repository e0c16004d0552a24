/*
 * Implements the platform clocks over a swappable ClockSource. Steady time, the tick count and the
 * performance counter come straight from the source. UTC is the source's host UTC plus a signed
 * offset that OffsetFile keeps under the data root. SetSystemTime never moves the host clock: it
 * stores the target minus the current host UTC, and every later GetSystemTimeAsFileTime adds that
 * back. Calendar conversions go through day counts since 1970, shifted by the days from 1601.
 */
#include "Platform/Clock.h"

#include "Platform/DataRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

namespace plat {
namespace {

// FILETIME ticks per second in 100 ns units, so kPerDay is 864,000,000,000.
constexpr uint64_t kPerSecond = 10'000'000;
constexpr uint64_t kPerDay = 86400 * kPerSecond;

class HostClock : public ClockSource {
public:
    uint64_t SteadyNanoseconds() override
    {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1'000'000'000 + uint64_t(ts.tv_nsec);
    }
    FileTime HostUtc() override
    {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        // Nanoseconds are cut to 100 ns units, so 1 s and 250 ns since 1970 gives kFileTimeOf1970
        // + 10,000,002.
        return kFileTimeOf1970 + uint64_t(ts.tv_sec) * kPerSecond + uint64_t(ts.tv_nsec) / 100;
    }
};

HostClock g_hostClock;
// Only the pointer is kept, so an installed source must outlive every call that can reach it; the
// atomic lets SetClockSource swap it while other threads read.
std::atomic<ClockSource*> g_source{&g_hostClock};

// The offset lives in a small file of the data root, so that every process of the root and the next
// start see the clock that was set; without a root it lives only in this process. The file is read
// again only when it changed: it is replaced whole by a rename, and the file last read is kept open,
// so its inode number cannot come back for another file while it is the one compared with.
class OffsetFile {
public:
    // Without a data root the offset lives only in memory. A missing file means offset 0. A file
    // matching the one held open returns the cached value. Otherwise the file is opened again and
    // its leading decimal text is parsed, and empty or unreadable text gives 0.
    int64_t Read()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const std::filesystem::path path = OffsetPath();
        if (path.empty())
            return m_offset;
        struct stat now {};
        if (::stat(path.c_str(), &now) != 0) {
            Forget();
            return m_offset = 0;
        }
        if (m_fd >= 0 && Same(now, m_seen))
            return m_offset;
        Forget();
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0 || ::fstat(m_fd, &m_seen) != 0) {
            Forget();
            return m_offset = 0;
        }
        char text[32] = {};
        // At most 31 bytes are read into a zeroed buffer, so strtoll always sees a terminator.
        const ssize_t got = ::pread(m_fd, text, sizeof text - 1, 0);
        m_offset = got > 0 ? std::strtoll(text, nullptr, 10) : 0;
        return m_offset;
    }

    // Writes go to "clock-offset.tmp" and are synced, then renamed over the file, so a reader sees
    // the old or the new text whole. The folder is then synced so that the rename persists.
    bool Write(int64_t offset)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_offset = offset;
        const std::filesystem::path path = OffsetPath();
        if (path.empty())
            return true;
        auto temp = path;
        temp += ".tmp";
        const std::string text = std::to_string(offset) + "\n";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
        // The close runs even when the write failed, and its own failure also fails the call.
        ok = ::close(fd) == 0 && ok;
        if (!ok || std::rename(temp.c_str(), path.c_str()) != 0)
            return false;
        if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
        Forget(); // the next read takes the new file
        return true;
    }

private:
    static std::filesystem::path OffsetPath()
    {
        return DataRoot().empty() ? std::filesystem::path() : DataRoot() / "clock-offset";
    }
    // Besides the inode, size and both timestamps are compared, so a file rewritten in place is
    // also read again.
    static bool Same(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }
    void Forget()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // Serialises Read and Write, which share the open descriptor and the cached offset.
    std::mutex m_lock;
    int64_t m_offset = 0;
    // The file last read, kept open until it no longer matches, or -1.
    int m_fd = -1;
    struct stat m_seen {};
};

OffsetFile g_offsetFile;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March so that a leap day ends the year; era counts 400-year cycles of
    // 146097 days. Trace of 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: z=0 gives doe=135080, yoe=369, doy=306, mp=10, hence day 1, month 1
// and year 1970.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

unsigned DaysInMonth(unsigned year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Month must be 1..12, which SystemTimeToFileTime checks first; 2024-02 gives 29 and 1900-02
    // gives 28.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// 134774 days times kPerDay equals kFileTimeOf1970, 116444736000000000.
constexpr int64_t kDaysFrom1601To1970 = 134774;

} // namespace

void SetClockSource(ClockSource* source) { g_source = source ? source : &g_hostClock; }

uint64_t SteadyNanoseconds() { return g_source.load()->SteadyNanoseconds(); }

// Milliseconds are cut to 32 bits, so the count wraps after about 49.7 days.
uint32_t GetTickCount() { return static_cast<uint32_t>(SteadyNanoseconds() / 1'000'000); }

bool QueryPerformanceFrequency(uint64_t& countsPerSecond)
{
    if (!g_source.load()->HasPerformanceCounter()) {
        countsPerSecond = 0;
        return false;
    }
    // The counter is steady nanoseconds, so the rate is fixed at 10^9; QueryPerformanceCounter
    // answers even when this reports no counter.
    countsPerSecond = 1'000'000'000;
    return true;
}

bool QueryPerformanceCounter(uint64_t& count)
{
    count = SteadyNanoseconds();
    return true;
}

// The signed offset is cast to unsigned, and wraparound addition makes a negative offset subtract.
FileTime GetSystemTimeAsFileTime() { return g_source.load()->HostUtc() + static_cast<uint64_t>(g_offsetFile.Read()); }

void GetSystemTime(SYSTEMTIME& out) { (void)FileTimeToSystemTime(GetSystemTimeAsFileTime(), out); }

bool SetSystemTime(const SYSTEMTIME& time)
{
    FileTime target = 0;
    if (!SystemTimeToFileTime(time, target))
        return false;
    // Wraparound subtraction read as signed gives the offset: a target one hour behind the host
    // stores -36,000,000,000.
    return g_offsetFile.Write(static_cast<int64_t>(target - g_source.load()->HostUtc()));
}

int64_t GetClockOffset() { return g_offsetFile.Read(); }

bool SystemTimeToFileTime(const SYSTEMTIME& t, FileTime& out)
{
    // wDay is checked against the month's real length, so 2023-02-29 is refused; wDayOfWeek is
    // never read.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999)
        return false;
    int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + kDaysFrom1601To1970;
    // Example: 1970-01-01 00:00:01.500 gives 134774*kPerDay + 10,000,000 + 5,000,000.
    out = static_cast<uint64_t>(days) * kPerDay +
          ((t.wHour * 60ull + t.wMinute) * 60 + t.wSecond) * kPerSecond + t.wMilliseconds * 10'000ull;
    return true;
}

bool FileTimeToSystemTime(FileTime time, SYSTEMTIME& out)
{
    int64_t days = static_cast<int64_t>(time / kPerDay);
    uint64_t rest = time % kPerDay;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days - kDaysFrom1601To1970, year, month, day);
    // A FILETIME can reach years far beyond 30827, so those are refused rather than cut to 16
    // bits.
    if (year > 30827)
        return false;
    out.wYear = static_cast<uint16_t>(year);
    out.wMonth = static_cast<uint16_t>(month);
    out.wDay = static_cast<uint16_t>(day);
    out.wDayOfWeek = static_cast<uint16_t>((days + 1) % 7); // 1601-01-01 was a Monday
    out.wHour = static_cast<uint16_t>(rest / (3600 * kPerSecond));
    out.wMinute = static_cast<uint16_t>(rest / (60 * kPerSecond) % 60);
    out.wSecond = static_cast<uint16_t>(rest / kPerSecond % 60);
    out.wMilliseconds = static_cast<uint16_t>(rest / 10'000 % 1000);
    return true;
}

TimeZoneState GetTimeZoneState()
{
    // The offset is included, so the zone is judged at the platform's UTC rather than the host's.
    std::time_t now = static_cast<std::time_t>((GetSystemTimeAsFileTime() - kFileTimeOf1970) / kPerSecond);
    std::tm local{};
    ::tzset(); // the zone may have changed since the last call
    if (!::localtime_r(&now, &local) || local.tm_isdst < 0)
        return {TimeZoneState::eUnknown, 0};
    // tm_gmtoff is seconds east of UTC; for UTC+2 that is 7200, giving a bias of -120 minutes.
    return {local.tm_isdst > 0 ? TimeZoneState::eDaylight : TimeZoneState::eStandard,
            static_cast<int32_t>(-local.tm_gmtoff / 60)};
}

} // namespace plat
