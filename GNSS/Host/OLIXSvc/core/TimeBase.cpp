/*
 * Keeps one process-wide time base that converts between the module's GPS week and time of week,
 * the service stopwatch and UTC. SetWeekTime records each report with the stopwatch reading at
 * which it came, so the getters can extrapolate from it. Every 16 GPS seconds or more, once leap
 * seconds are known, the report also drives UpdateSystemClock. UpdateLeapSeconds and
 * LoadLeapSeconds keep m_LeapSeconds in step with the persisted offset. The calendar helpers below
 * convert a platform UTC date to GPS week time without leap seconds.
 */
#include "Host/OLIXSvc/core/TimeBase.h"

#include "Host/OLIXSvc/core/LastUtcGpsOffset.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/Mutex.h"

#include <cmath>
#include <mutex>

namespace {

std::mutex g_instanceLock;
CTimeBase* g_instance = nullptr;

// In 100 ns FILETIME units, 5,000,000 × 100 ns = 0.5 s; a clock within this distance of the
// GPS-derived UTC is left alone.
constexpr int64_t kClockTolerance = 5000000; // 0.5 s in FILETIME units

// Truncation to 32 bits that stays defined for any input (the value wraps; NaN gives 0).
uint32_t TruncateToU32(double value)
{
    // The 9.0e18 bound keeps the value inside int64_t before the narrowing cast, so a huge or
    // infinite sum gives 0 instead of undefined behaviour.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

} // namespace

// The object is created on the first call and lives until DeleteInstance, after which the next
// call builds a new one.
CTimeBase* CTimeBase::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new CTimeBase;
    return g_instance;
}

void CTimeBase::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

CTimeBase::CTimeBase() : m_Lock(plat::CreateMutex(false), false) { LoadLeapSeconds(); }

void CTimeBase::LoadLeapSeconds()
{
    plat::FileTime epoch = 0;
    (void)plat::SystemTimeToFileTime(plat::SYSTEMTIME{1970, 1, 4, 1, 0, 0, 0, 0}, epoch);
    const int32_t leapSeconds = static_cast<int32_t>(GetLastUTCGPSOffset());
    CSyncLock::Scoped guard(m_Lock);
    m_Epoch = epoch;
    // Resetting the last update makes the next report with a nonzero week set the clock again.
    m_LastClockUpdate = 0;
    m_LeapSeconds = leapSeconds;
}

void CTimeBase::SetWeekTime(double timeOfWeek, uint32_t week, double stamp)
{
    bool check = false;
    {
        CSyncLock::Scoped guard(m_Lock);
        m_TimeOfWeek = timeOfWeek;
        m_Week = week;
        m_Stamp = stamp;
        // Week 2300 with time of week 100 gives 2300 × 604800 + 100 = 1,391,040,100.
        m_GPSSeconds = TruncateToU32(week * kSecondsPerWeek + timeOfWeek);
        // The first report after the leap seconds are known sets the clock; later ones check it again
        // at most once every 16 GPS seconds.
        if (week != 0 && m_LeapSeconds != 0 && m_GPSSeconds > m_LastClockUpdate + 15) {
            m_LastClockUpdate = m_GPSSeconds;
            check = true;
        }
    }
    // The clock is set after the lock is released; UpdateSystemClock takes the lock again only to
    // read the fields.
    if (check)
        UpdateSystemClock();
}

double CTimeBase::GetTimeOfWeek()
{
    CSyncLock::Scoped guard(m_Lock);
    // Time of week 100.0 stamped at stopwatch 50.0 and read at 52.5 gives 102.5.
    return (GetElapsedSeconds() - m_Stamp) + m_TimeOfWeek;
}

double CTimeBase::GetReportedTimeOfWeek()
{
    CSyncLock::Scoped guard(m_Lock);
    return m_TimeOfWeek;
}

uint32_t CTimeBase::GetWeek()
{
    CSyncLock::Scoped guard(m_Lock);
    return m_Week;
}

GPSTimeReading CTimeBase::GetGPSTime()
{
    CSyncLock::Scoped guard(m_Lock);
    return {m_TimeOfWeek, m_Week, m_LeapSeconds};
}

uint32_t CTimeBase::GetGPSSecondsAt(double stopwatch)
{
    CSyncLock::Scoped guard(m_Lock);
    // Shifts the stored GPS seconds by the stopwatch time since the report: 1,391,040,100 stamped
    // at 50.0 gives 1,391,040,110 at 60.0.
    return TruncateToU32(m_GPSSeconds - m_Stamp + stopwatch);
}

int16_t CTimeBase::UpdateLeapSeconds(const UtcLeapSecondInfo& utc)
{
    int16_t inForce = utc.currentLeapSeconds;
    if (utc.announcedLeapSeconds != utc.currentLeapSeconds) {
        const int16_t weeksPast = static_cast<int16_t>(utc.referenceWeek - utc.changeWeek);
        // For example, current 18, announced 19, reference week equal to change week, changeDay 3
        // (259200 s) and referenceTime 300000: the change has passed, so 19 is in force.
        if (weeksPast > 0 || (weeksPast == 0 && utc.changeDay * 86400.0 < utc.referenceTime))
            inForce = utc.announcedLeapSeconds;
    }
    bool changed = false;
    {
        CSyncLock::Scoped guard(m_Lock);
        changed = inForce != m_LeapSeconds;
        m_LeapSeconds = inForce;
    }
    // The offset is persisted only when it changes, and outside the lock.
    if (changed)
        (void)SetLastUTCGPSOffset(inForce);
    return inForce;
}

void CTimeBase::UpdateSystemClock()
{
    plat::FileTime target = 0;
    {
        CSyncLock::Scoped guard(m_Lock);
        // The week is cut to 16 bits. Adding the GPS epoch's distance from 1970 and subtracting
        // the leap seconds gives UTC seconds since 1970; multiplied by 10,000,000, they become
        // FILETIME units added to m_Epoch.
        const double seconds = (m_Week & 0xFFFF) * kSecondsPerWeek + m_TimeOfWeek + kGPSEpochSince1970 - m_LeapSeconds;
        if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 1.0e11)
            return; // no time the platform clock could show
        target = m_Epoch + static_cast<uint64_t>(seconds * 10000000.0);
    }
    const plat::FileTime current = plat::GetSystemTimeAsFileTime();
    // The unsigned difference, read as signed, is negative when the platform clock is behind the
    // target.
    const int64_t difference = static_cast<int64_t>(current - target);
    if (difference <= kClockTolerance && difference >= -kClockTolerance)
        return;
    plat::SYSTEMTIME calendar{};
    if (!plat::FileTimeToSystemTime(target, calendar) || !plat::SetSystemTime(calendar))
        return;
    // All three values are logged in milliseconds (FILETIME / 10000), each narrowed to 32 bits.
    CReporter::LogInfo("Updating system time %u %u %d", static_cast<uint32_t>(current / 10000),
                       static_cast<uint32_t>(target / 10000), static_cast<int32_t>(difference / 10000));
}

double TimeOfWeekDifference(double a, double b)
{
    if (a == kTimeOfWeekUnset || b == kTimeOfWeekUnset)
        return kTimeOfWeekUnset;
    const double d = a - b;
    // a = 10 and b = 604790 give d = -604780, which is below -302400, so the result is -604780 +
    // 604800 = 20.
    if (d >= kSecondsPerWeek / 2)
        return d - kSecondsPerWeek;
    if (d < -kSecondsPerWeek / 2)
        return d + kSecondsPerWeek;
    return d;
}

bool GetWeekTimeFromCalendar(const plat::SYSTEMTIME& utc, uint16_t& week, uint32_t& msOfWeek)
{
    static constexpr int kDaysBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    week = 0;
    msOfWeek = 0;
    // The day count is 16-bit signed: it holds until 2069, and a later clock is refused, not wrapped.
    if (utc.wYear < 2000 || utc.wYear > 2068 || utc.wMonth < 1 || utc.wMonth > 12 || utc.wDayOfWeek > 6)
        return false;
    // Whole seconds from the weekday and the time; the milliseconds field is not used.
    const uint32_t secondsOfWeek = ((utc.wDayOfWeek * 24u + utc.wHour) * 60u + utc.wMinute) * 60u + utc.wSecond;
    int days = 2552; // 1980-01-06 to 1987-01-01
    for (int year = 1987; year < utc.wYear; ++year)
        days += year % 4 == 0 ? 366 : 365;
    days += kDaysBeforeMonth[utc.wMonth - 1];
    if (utc.wMonth >= 3 && utc.wYear % 4 == 0)
        ++days;
    days += utc.wDay - 1;
    const int16_t dayCount = static_cast<int16_t>(days);
    // Day 0, 1980-01-06, was a Sunday, so the day count mod 7 must equal wDayOfWeek. Example:
    // 2000-01-01 gives 7300 days, 7300 mod 7 = 6 (Saturday), week 1042, and 518,400,000 ms at
    // midnight.
    if (dayCount % 7 != utc.wDayOfWeek)
        return false;
    week = static_cast<uint16_t>(dayCount / 7);
    msOfWeek = secondsOfWeek * 1000u;
    return true;
}

bool GetWeekTimeFromSystemClock(uint16_t& week, uint32_t& msOfWeek)
{
    plat::SYSTEMTIME utc{};
    plat::GetSystemTime(utc);
    return GetWeekTimeFromCalendar(utc, week, msOfWeek);
}
