#pragma once
// The service's clock: a stopwatch since creation, the module's latest GPS week and time of week with
// the stopwatch reading at which they arrived, the GPS-UTC leap seconds, and the setting of the
// platform clock from GPS time.
#include "Host/OLIXSvc/core/ElapsedTimer.h"
#include "Host/OLIXSvc/core/GPSWeekTime.h"
#include "Host/OLIXSvc/core/SyncLock.h"
#include "Platform/Clock.h"

#include <cstdint>

// The leap-second fields of the module's UTC parameters.
struct UtcLeapSecondInfo {
    float referenceTime;          // seconds of the reference week
    int16_t currentLeapSeconds;
    int16_t referenceWeek;
    int16_t changeWeek;           // week of the announced change
    int16_t changeDay;            // day of the announced change
    int16_t announcedLeapSeconds; // leap seconds after the change
};

// The GPS time as last reported and the leap seconds, taken together under the time base's lock.
struct GPSTimeReading {
    double timeOfWeek;
    uint32_t week;
    int32_t leapSeconds; // GPS - UTC; 0 while not learned
};

class CTimeBase {
public:
    static CTimeBase* GetInstance();
    static void DeleteInstance();

    double GetElapsedSeconds() const { return m_Timer.GetElapsedSeconds(); }

    void SetWeekTime(double timeOfWeek, uint32_t week, double stamp);
    // Extrapolated from the last report; not wrapped at the end of the week.
    double GetTimeOfWeek();
    // The time of week as last reported, not extrapolated (file names are made from it).
    double GetReportedTimeOfWeek();
    uint32_t GetWeek();
    GPSTimeReading GetGPSTime();
    uint32_t GetGPSSecondsAt(double stopwatch);
    int16_t UpdateLeapSeconds(const UtcLeapSecondInfo& utc);
    void LoadLeapSeconds();
    void UpdateSystemClock();

private:
    CTimeBase();

    CElapsedTimer m_Timer;
    CSyncLock m_Lock; // guards the GPS fields below
    uint32_t m_LastClockUpdate = 0;
    plat::FileTime m_Epoch = 0;
    double m_TimeOfWeek = 0.0;
    uint32_t m_Week = 0;
    int32_t m_LeapSeconds = 0; // GPS - UTC, whole seconds; 0 while not learned
    uint32_t m_GPSSeconds = 0;
    double m_Stamp = 0.0;
};

// a - b across the week boundary, in [-302400, 302400); kTimeOfWeekUnset when either is unset.
double TimeOfWeekDifference(double a, double b);

// The platform's UTC clock read as GPS time (leap seconds not applied). False, with both outputs 0,
// when the clock is before 2000, after 2068, or its calendar is not consistent.
bool GetWeekTimeFromSystemClock(uint16_t& week, uint32_t& msOfWeek);
bool GetWeekTimeFromCalendar(const plat::SYSTEMTIME& utc, uint16_t& week, uint32_t& msOfWeek);
