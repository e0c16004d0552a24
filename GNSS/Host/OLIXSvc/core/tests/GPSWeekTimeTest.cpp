/*
 * Tests the GPS time arithmetic: the week-wrapping difference of two times of week, Julian dates
 * across the 1582 calendar switch, CGPSWeekTime built from a calendar date and shifted by seconds,
 * and GetWeekTimeFromCalendar reading a SYSTEMTIME. Each test runs a table of cases and tags every
 * failure with the inputs that caused it.
 */
#include "Host/OLIXSvc/core/GPSWeekTime.h"
#include "Host/OLIXSvc/core/TimeBase.h"

#include <gtest/gtest.h>

namespace {

// The difference is folded into half a week either way. For example, 10 - 604790 is -604780, and
// adding one week of 604800 gives 20. Exactly half a week (302400) comes out negative in both
// orders, while 302399.5 stays positive. Every case with a -700000 input expects -700000 back.
TEST(TimeOfWeekDifference, WrapsAcrossTheWeekBoundary)
{
    struct Case {
        double a, b, expected;
    } cases[] = {
        {10.0, 604790.0, 20.0},         {604790.0, 10.0, -20.0},       {302400.0, 0.0, -302400.0},
        {0.0, 302400.0, -302400.0},     {302399.5, 0.0, 302399.5},     {100.0, 40.5, 59.5},
        {-700000.0, 5.0, -700000.0},    {5.0, -700000.0, -700000.0},   {-700000.0, -700000.0, -700000.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TimeOfWeekDifference(c.a, c.b), c.expected) << c.a << " - " << c.b;
}

// Up to 1582-10-04 the Julian calendar applies, and from 10-15 the Gregorian. Those two days are
// one apart (2299159.5 and 2299160.5). The nonexistent 10-14 is read as Julian, ten days after
// 10-04. secondsOfDay adds a fraction of a day: 43200 turns 2000-01-01 into 2451545.0.
TEST(JulianDate, FollowsTheCalendarIncludingThe1582Switch)
{
    struct Case {
        int year, month, day;
        double secondsOfDay, expected;
    } cases[] = {
        {1980, 1, 6, 0.0, 2444244.5},     {2000, 1, 1, 43200.0, 2451545.0}, {1582, 10, 15, 0.0, 2299160.5},
        {1582, 10, 4, 0.0, 2299159.5},    {1582, 10, 14, 0.0, 2299169.5},   {2016, 2, 29, 21600.0, 2457447.75},
        {1858, 11, 17, 0.0, 2400000.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(JulianDate(c.year, c.month, c.day, c.secondsOfDay), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
}

// Weeks count from 1980-01-06, and 2000-01-01 lies 1042 weeks and 6 days (518400 s) later. Before
// the epoch the week is unsigned: 1980-01-01 is 5 days early, which gives week 65535 and 604800 -
// 432000 = 172800. 1979-12-27 is 10 days early, which gives week 65534 and 1209600 - 864000 =
// 345600.
TEST(GPSWeekTime, SetFromCalendarGivesWeekAndSeconds)
{
    struct Case {
        int year, month, day;
        int16_t hour, minute;
        double seconds;
        uint16_t week;
        double secondsOfWeek;
    } cases[] = {
        {1980, 1, 6, 0, 0, 0.0, 0, 0.0},
        {2000, 1, 1, 0, 0, 0.0, 1042, 518400.0},
        {2014, 11, 12, 10, 20, 30.0, 1818, 296430.0},
        {2016, 2, 29, 23, 59, 59.5, 1886, 172799.5},
        {1980, 1, 1, 0, 0, 0.0, 65535, 172800.0}, // before the epoch the week wraps
        {1979, 12, 27, 0, 0, 0.0, 65534, 345600.0},
        {2014, 11, 15, 23, 59, 60.0, 1819, 0.0},  // a leap second carries into the next week
    };
    for (const auto& c : cases) {
        CGPSWeekTime t;
        t.SetFromCalendar(c.year, c.month, c.day, c.hour, c.minute, c.seconds);
        EXPECT_EQ(t.m_Week, c.week) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_DOUBLE_EQ(t.m_Seconds, c.secondsOfWeek) << c.year << "-" << c.month << "-" << c.day;
    }
}

// Results are kept in [0, 604800) with the week wrapping modulo 65536. For example, 0.5 - 1
// becomes week 99 at 604799.5. In the last case, 604800 - 1e-12 is not distinct from 604800 as a
// double, so the result stays in week 7 at 0.
TEST(GPSWeekTime, AddingSecondsNormalises)
{
    struct Case {
        uint16_t week;
        double seconds, add;
        uint16_t expectedWeek;
        double expectedSeconds;
    } cases[] = {
        {100, 0.5, -1.0, 99, 604799.5},
        {100, 10.0, 604800.0, 101, 10.0},
        {100, 604799.0, 2.0, 101, 1.0},
        {100, 0.0, -3.0 * 604800.0, 97, 0.0},
        {0, 0.0, -1.0, 65535, 604799.0},
        {65535, 604799.0, 1.0, 0, 0.0},
        {7, 5.0, -1e-12, 7, 5.0 - 1e-12},
        {7, 0.0, -1e-12, 7, 0.0}, // rounds to the start of the week, never to 604800
    };
    for (const auto& c : cases) {
        CGPSWeekTime start(c.week, c.seconds);
        CGPSWeekTime sum = start.PlusSeconds(c.add);
        EXPECT_EQ(sum.m_Week, c.expectedWeek) << c.week << " " << c.seconds << " + " << c.add;
        EXPECT_DOUBLE_EQ(sum.m_Seconds, c.expectedSeconds) << c.week << " " << c.seconds << " + " << c.add;
        EXPECT_EQ(start.m_Week, c.week); // PlusSeconds leaves the original alone
        start.AddSeconds(c.add);
        EXPECT_EQ(start.m_Week, sum.m_Week);
        EXPECT_DOUBLE_EQ(start.m_Seconds, sum.m_Seconds);
    }
}

// The SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, milliseconds. The
// day of week must match the date (2014-11-12 is a Wednesday, 3). The result is whole seconds of
// week times 1000, so the 999 ms in the first case is dropped. Only dates from 2000 through 2068
// pass.
TEST(GetWeekTimeFromSystemClock, ReadsTheCalendarAsGPSTime)
{
    struct Case {
        plat::SYSTEMTIME utc;
        bool ok;
        uint16_t week;
        uint32_t ms;
    } cases[] = {
        {{2014, 11, 3, 12, 10, 20, 30, 999}, true, 1818, 296430000},
        {{2016, 2, 1, 29, 0, 0, 0, 0}, true, 1886, 86400000},   // leap day
        {{2016, 3, 2, 1, 0, 0, 1, 0}, true, 1886, 172801000},   // day after it
        {{2000, 1, 6, 8, 23, 59, 59, 0}, true, 1043, 604799000},
        {{2068, 12, 1, 31, 0, 0, 0, 0}, true, 4643, 86400000},
        {{1999, 12, 5, 31, 0, 0, 0, 0}, false, 0, 0},           // before 2000
        {{2069, 1, 2, 1, 0, 0, 0, 0}, false, 0, 0},             // past the 16-bit day count
        {{2014, 11, 4, 12, 10, 20, 30, 0}, false, 0, 0},        // Thursday is wrong
        {{2016, 2, 2, 29, 0, 0, 0, 0}, false, 0, 0},
    };
    for (const auto& c : cases) {
        // The 77s show that a failed call still sets both outputs, to 0.
        uint16_t week = 77;
        uint32_t ms = 77;
        EXPECT_EQ(GetWeekTimeFromCalendar(c.utc, week, ms), c.ok) << c.utc.wYear << "-" << c.utc.wMonth << "-" << c.utc.wDay;
        EXPECT_EQ(week, c.week) << c.utc.wYear << "-" << c.utc.wMonth << "-" << c.utc.wDay;
        EXPECT_EQ(ms, c.ms) << c.utc.wYear << "-" << c.utc.wMonth << "-" << c.utc.wDay;
    }
}

} // namespace
