/*
 * Converts a calendar date and time into a GPS week and seconds of week, and keeps that pair
 * normalised. SetFromCalendar counts days from the GPS epoch with JulianDate, splits them into
 * weeks and leftover seconds, and leaves folding them into range to Normalize, which AddSeconds
 * and PlusSeconds also go through.
 */
#include "Host/OLIXSvc/core/GPSWeekTime.h"

#include <cmath>

double JulianDate(int year, int month, int day, double secondsOfDay)
{
    // January and February count as months 13 and 14 of the previous year; for 1980-01-06 this
    // gives y 6779, m 13, b -51 and j 2476406, and 2476406 + 6 - 32167.5 is 2444244.5, the GPS
    // epoch.
    int y = year + 4800;
    int m = month;
    if (month <= 2) {
        y -= 1;
        m = month + 12;
    }
    const int a = y / 100;
    const bool gregorian = year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
    const int b = gregorian ? a / 4 - a : -38;
    const long long j = 36525LL * y / 100 + b + 306 * (m + 1) / 10;
    return static_cast<double>(j) + secondsOfDay / 86400.0 + day - 32167.5;
}

void CGPSWeekTime::SetFromCalendar(int year, int month, int day, int16_t hour, int16_t minute, double seconds)
{
    const double days = JulianDate(year, month, day, 0.0) - kGPSEpochJulianDate;
    // The whole weeks stay signed for the arithmetic; only the stored week wraps to 16 bits.
    const long long weeks = static_cast<long long>(days / 7.0);
    m_Week = static_cast<uint16_t>(weeks);
    // The leftover days become seconds on top of the time of day; before the epoch they are
    // negative, and Normalize moves them into an earlier week.
    m_Seconds = hour * 3600.0 + minute * 60.0 + seconds + (days - static_cast<double>(weeks) * 7.0) * 86400.0;
    Normalize();
}

void CGPSWeekTime::Normalize()
{
    if (!std::isfinite(m_Seconds))
        return;
    // Flooring makes negative seconds borrow from the week, so week 10 with -1 s becomes week 9
    // with 604799 s.
    const double weeks = std::floor(m_Seconds / kSecondsPerWeek);
    long long whole = static_cast<long long>(std::fmod(weeks, 65536.0));
    m_Seconds -= weeks * kSecondsPerWeek;
    if (m_Seconds >= kSecondsPerWeek) { // a tiny negative value rounds up to a whole week
        m_Seconds = 0.0;
        ++whole;
    }
    m_Week = static_cast<uint16_t>(m_Week + whole);
}

CGPSWeekTime CGPSWeekTime::PlusSeconds(double seconds) const
{
    CGPSWeekTime result = *this;
    result.AddSeconds(seconds);
    return result;
}

void CGPSWeekTime::AddSeconds(double seconds)
{
    m_Seconds += seconds;
    Normalize();
}
