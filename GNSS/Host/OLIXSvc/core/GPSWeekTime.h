#pragma once
// GPS time as a week and seconds of week, with calendar conversion and normalisation.
#include <cstdint>

inline constexpr double kSecondsPerWeek = 604800.0;
inline constexpr double kGPSEpochSince1970 = 315964800.0;   // 1980-01-06 00:00:00 UTC
inline constexpr double kGPSEpochJulianDate = 2444244.5;
inline constexpr double kTimeOfWeekUnset = -700000.0;       // a time of week that is not known

class CGPSWeekTime {
public:
    CGPSWeekTime() = default;
    CGPSWeekTime(uint16_t week, double seconds) : m_Week(week), m_Seconds(seconds) {}

    void SetFromCalendar(int year, int month, int day, int16_t hour, int16_t minute, double seconds);
    // Brings the seconds into [0, 604800), moving whole weeks into the week (which wraps at 16 bits).
    void Normalize();
    CGPSWeekTime PlusSeconds(double seconds) const;
    void AddSeconds(double seconds);

    uint16_t m_Week = 0;
    double m_Seconds = 0.0;
};

// Julian date of a Gregorian calendar date (Julian calendar before 1582-10-15) and seconds of that day.
double JulianDate(int year, int month, int day, double secondsOfDay);
