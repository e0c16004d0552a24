/*
 * Tests the platform clock. It checks calendar conversions against known dates and a settable
 * offset kept in the data root's clock-offset file and shared by the processes of that root. It
 * also checks a ManualClock that drives steady and UTC time, and the time-zone bias taken from TZ.
 */
#include "Platform/Clock.h"
#include "Platform/ManualClock.h"

#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

using namespace plat;

SYSTEMTIME Calendar(uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi, uint16_t s, uint16_t ms = 0)
{
    // wDayOfWeek is left 0; the round trip in the conversion test supplies the day of week.
    return SYSTEMTIME{y, mo, 0, d, h, mi, s, ms};
}

FileTime HostNow()
{
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    // Microseconds times 10 give the 100-nanosecond units of FileTime.
    return kFileTimeOf1970 + uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(since1970).count()) * 10;
}

TEST(Clock, CalendarConversionsMatchKnownDates)
{
    // 1601-01-01 is FileTime 0 and a Monday; 1980-01-06 is 315964800 s after 1970 and a Sunday.
    // Whole seconds scale by 10000000 and milliseconds by 10000.
    struct Case {
        SYSTEMTIME time;
        FileTime fileTime;
        uint16_t dayOfWeek;
    } cases[] = {
        {Calendar(1601, 1, 1, 0, 0, 0), 0, 1},
        {Calendar(1970, 1, 1, 0, 0, 0), kFileTimeOf1970, 4},
        {Calendar(1980, 1, 6, 0, 0, 0), kFileTimeOf1970 + 315964800ull * 10000000, 0},
        {Calendar(2014, 11, 12, 10, 20, 30, 250), kFileTimeOf1970 + 1415787630250ull * 10000, 3},
        {Calendar(2016, 2, 29, 23, 59, 59, 999), kFileTimeOf1970 + 1456790399999ull * 10000, 1},
        {Calendar(2100, 3, 1, 0, 0, 0), kFileTimeOf1970 + 4107542400ull * 10000000, 1},
    };
    for (const auto& c : cases) {
        FileTime ft = 0;
        ASSERT_TRUE(SystemTimeToFileTime(c.time, ft)) << c.time.wYear;
        EXPECT_EQ(ft, c.fileTime) << c.time.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(ft, back));
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.time.wYear;
        EXPECT_EQ(std::tie(back.wYear, back.wMonth, back.wDay, back.wHour, back.wMinute, back.wSecond, back.wMilliseconds),
                  std::tie(c.time.wYear, c.time.wMonth, c.time.wDay, c.time.wHour, c.time.wMinute, c.time.wSecond,
                           c.time.wMilliseconds));
    }
    FileTime ft = 0;
    // Each of these is refused: 2015 and 2100 are not leap years (2100 is a century not divisible
    // by 400), then month 13, hour 24, a year before 1601 and day 0.
    for (const auto& bad : {Calendar(2015, 2, 29, 0, 0, 0), Calendar(2014, 13, 1, 0, 0, 0), Calendar(2100, 2, 29, 0, 0, 0),
                            Calendar(2014, 1, 1, 24, 0, 0), Calendar(1600, 12, 31, 0, 0, 0), Calendar(2014, 1, 0, 0, 0, 0)})
        EXPECT_FALSE(SystemTimeToFileTime(bad, ft)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
}

TEST(Clock, SettingTheClockMovesOnlyThePlatformOffset)
{
    olixtest::TempDataRoot root;
    // 01:46:40 on 2001-09-09 is 1000000000 s after 1970 and a Sunday, hence wDayOfWeek 0.
    ASSERT_TRUE(SetSystemTime(Calendar(2001, 9, 9, 1, 46, 40)));
    SYSTEMTIME now{};
    GetSystemTime(now);
    EXPECT_EQ(now.wYear, 2001);
    EXPECT_EQ(now.wDayOfWeek, 0);
    // The host clock did not move: the offset is as large as the jump.
    FileTime host = HostNow();
    // The host still reads well past 2001, so the platform time minus the offset must match it
    // within one second (10000000 units).
    EXPECT_GT(host, kFileTimeOf1970 + 1'700'000'000ull * 10'000'000);
    EXPECT_NEAR(double(GetSystemTimeAsFileTime() - uint64_t(GetClockOffset())), double(host), 10'000'000.0);
    EXPECT_FALSE(SetSystemTime(Calendar(2001, 2, 30, 0, 0, 0)));

    // Another process of the same root reads the same platform clock.
    pid_t pid = ::fork();
    if (pid == 0) {
        SYSTEMTIME child{};
        GetSystemTime(child);
        ::_exit(child.wYear == 2001 ? 0 : 1);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Reads keep the offset until its file changes; every change is seen at once, whether another process
// set the clock in quick succession or the file was edited in place.
TEST(Clock, AnOffsetChangedOutsideThisProcessIsSeenAtOnce)
{
    olixtest::TempDataRoot root;
    SYSTEMTIME now{};
    for (uint16_t year = 2001; year < 2009; ++year) {
        // Reading first loads the offset into this process, so the read after the child ends must
        // notice the change rather than keep the loaded value.
        GetSystemTime(now); // the offset as this process last saw it
        pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(SetSystemTime(Calendar(year, 3, 4, 5, 6, 7)) ? 0 : 1);
        int status = -1;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        GetSystemTime(now);
        EXPECT_EQ(now.wYear, year);
    }
    // An offset of 0 written straight into the file returns the clock to host time, which is later
    // than 2020.
    std::ofstream(root.Path() / "clock-offset", std::ios::trunc) << "0\n";
    GetSystemTime(now);
    EXPECT_GT(now.wYear, 2020);
}

TEST(Clock, TestsDriveSteadyTimeAndHostUtc)
{
    olixtest::TempDataRoot root;
    ManualClock clock(kFileTimeOf1970);
    uint64_t frequency = 0, before = 0, after = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(frequency));
    ASSERT_TRUE(QueryPerformanceCounter(before));
    uint32_t ticks = GetTickCount();
    clock.AdvanceMs(1500);
    ASSERT_TRUE(QueryPerformanceCounter(after));
    // 1500 ms is one and a half seconds' worth of counts.
    EXPECT_EQ(after - before, frequency * 3 / 2);
    EXPECT_EQ(GetTickCount() - ticks, 1500u);
    EXPECT_EQ(GetSystemTimeAsFileTime(), kFileTimeOf1970 + 15'000'000);

    ASSERT_TRUE(SetSystemTime(Calendar(1970, 1, 1, 0, 0, 10)));
    // Setting 10 s (100000000 units) while the manual clock reads 1.5 s (15000000) leaves an
    // offset of 85000000. After one more second, 25000000 plus that offset gives 110000000.
    EXPECT_EQ(GetClockOffset(), 85'000'000);
    clock.AdvanceMs(1000);
    EXPECT_EQ(GetSystemTimeAsFileTime(), kFileTimeOf1970 + 110'000'000);
}

TEST(Clock, TimeZoneBiasIsMinutesFromLocalToUtc)
{
    const char* saved = std::getenv("TZ");
    std::string restore = saved ? saved : "";
    ::setenv("TZ", "XYZ-1:30", 1); // local time is UTC + 1:30
    TimeZoneState zone = GetTimeZoneState();
    EXPECT_EQ(zone.kind, TimeZoneState::eStandard);
    // The bias is UTC minus local time, so local time at UTC + 1:30 gives -90.
    EXPECT_EQ(zone.biasMinutes, -90);
    // TZ is put back so later tests see the environment as it was.
    if (saved)
        ::setenv("TZ", restore.c_str(), 1);
    else
        ::unsetenv("TZ");
}

} // namespace
