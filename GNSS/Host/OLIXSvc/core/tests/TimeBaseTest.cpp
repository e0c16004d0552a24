#include "Host/OLIXSvc/core/TimeBase.h"

#include "Host/OLIXSvc/core/LastUtcGpsOffset.h"
#include "Platform/ManualClock.h"
#include "Platform/Registry.h"
#include "support/TempDataRoot.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using plat::FileTime;

constexpr uint32_t kWeek = 1817;
constexpr double kTow = 300000.0;

// The UTC instant of a GPS time with 16 leap seconds, as the platform clock should show it.
FileTime UtcOf(double tow, int leapSeconds = 16)
{
    double seconds = kWeek * 604800.0 + tow + 315964800.0 - leapSeconds;
    return plat::kFileTimeOf1970 + static_cast<uint64_t>(seconds * 10000000.0);
}

class TimeBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CTimeBase::DeleteInstance(); // the log's first line made one; each case starts its own
    }
    void TearDown() override { CTimeBase::DeleteInstance(); }
    // A report at stopwatch time "now", as the receiver state store makes it.
    void Report(CTimeBase* tb, double tow, uint32_t week = kWeek) { tb->SetWeekTime(tow, week, tb->GetElapsedSeconds()); }

    olixtest::TempDataRoot m_root;
    plat::ManualClock m_clock;
    LogCapture m_log;
};

TEST_F(TimeBaseTest, ExtrapolatesTheTimeOfWeekFromTheStopwatch)
{
    CTimeBase* tb = CTimeBase::GetInstance();
    m_clock.AdvanceMs(2500);
    EXPECT_DOUBLE_EQ(tb->GetElapsedSeconds(), 2.5);
    EXPECT_DOUBLE_EQ(tb->GetTimeOfWeek(), 2.5); // before any report: the stopwatch
    EXPECT_EQ(tb->GetWeek(), 0u);

    tb->SetWeekTime(100.5, 1818, 2.0);
    m_clock.AdvanceMs(500);
    EXPECT_DOUBLE_EQ(tb->GetTimeOfWeek(), 101.5);
    EXPECT_EQ(tb->GetWeek(), 1818u);
    EXPECT_EQ(tb->GetGPSSecondsAt(7.75), 1818u * 604800 + 100 - 2 + 7);

    tb->SetWeekTime(604799.0, 1818, tb->GetElapsedSeconds());
    m_clock.AdvanceMs(2000);
    EXPECT_DOUBLE_EQ(tb->GetTimeOfWeek(), 604801.0); // not wrapped
}

TEST_F(TimeBaseTest, SetsThePlatformClockOnlyWhenMoreThanHalfASecondOff)
{
    ASSERT_EQ(SetLastUTCGPSOffset(16), 0u);
    CTimeBase* tb = CTimeBase::GetInstance();

    m_clock.SetHostUtc(UtcOf(kTow) + 4000000); // 0.4 s ahead
    Report(tb, kTow);
    EXPECT_EQ(plat::GetClockOffset(), 0);
    EXPECT_TRUE(m_log.Lines().empty());

    m_clock.SetHostUtc(UtcOf(kTow + 16) - 6000000); // 0.6 s behind, 16 GPS seconds later
    Report(tb, kTow + 16);
    EXPECT_EQ(plat::GetClockOffset(), 6000000);
    EXPECT_EQ(plat::GetSystemTimeAsFileTime(), UtcOf(kTow + 16));
    ASSERT_EQ(m_log.Lines().size(), 1u);
    char expected[96];
    std::snprintf(expected, sizeof expected, "Updating system time %u %u %d",
                  uint32_t((UtcOf(kTow + 16) - 6000000) / 10000), uint32_t(UtcOf(kTow + 16) / 10000), -600);
    EXPECT_NE(m_log.Lines()[0].text.find(expected), std::string::npos) << m_log.Lines()[0].text;

    m_clock.SetHostUtc(UtcOf(kTow + 31) + 20000000); // 2 s off, but within 15 GPS seconds of the last check
    Report(tb, kTow + 31);
    EXPECT_EQ(m_log.Lines().size(), 1u);
    Report(tb, kTow + 32); // the next check
    ASSERT_EQ(m_log.Lines().size(), 2u);
    EXPECT_EQ(plat::GetSystemTimeAsFileTime(), UtcOf(kTow + 32));
}

TEST_F(TimeBaseTest, NeverSetsTheClockWithoutLeapSecondsOrWeek)
{
    CTimeBase* tb = CTimeBase::GetInstance(); // nothing stored: leap seconds unknown
    m_clock.SetHostUtc(UtcOf(kTow) + 100000000);
    Report(tb, kTow);
    tb->UpdateLeapSeconds({0.0f, 16, 1817, 1800, 1, 16});
    Report(tb, kTow, 0); // week 0 is no time
    EXPECT_EQ(plat::GetClockOffset(), 0);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(TimeBaseTest, LeapSecondsFollowTheAnnouncedChange)
{
    struct Case {
        UtcLeapSecondInfo utc;
        int16_t expected;
    } cases[] = {
        {{0.0f, 17, 1800, 1800, 7, 17}, 17},         // no change announced
        {{0.0f, 17, 1799, 1800, 1, 18}, 17},         // change in a later week
        {{86400.0f, 17, 1800, 1800, 1, 18}, 17},     // same week, change day not passed
        {{86400.5f, 17, 1800, 1800, 1, 18}, 18},     // same week, after the change
        {{0.0f, 17, 1801, 1800, 7, 18}, 18},         // later week
        {{0.0f, 17, -32768, 32767, 7, 18}, 18},      // 16-bit week difference wraps to +1
    };
    CTimeBase* tb = CTimeBase::GetInstance();
    for (const auto& c : cases)
        EXPECT_EQ(tb->UpdateLeapSeconds(c.utc), c.expected) << c.utc.referenceWeek << " " << c.utc.referenceTime;
}

TEST_F(TimeBaseTest, GPSTimeReadingHoldsTheReportedTimeWeekAndLeapSeconds)
{
    CTimeBase* tb = CTimeBase::GetInstance();
    EXPECT_EQ(tb->GetGPSTime().leapSeconds, 0);
    tb->SetWeekTime(123456.25, 2300, 0.0); // a stamp long past: the reading is not extrapolated
    tb->UpdateLeapSeconds({0.0f, 18, 2300, 2300, 1, 18});
    const GPSTimeReading reading = tb->GetGPSTime();
    EXPECT_EQ(reading.timeOfWeek, 123456.25);
    EXPECT_EQ(reading.week, 2300u);
    EXPECT_EQ(reading.leapSeconds, 18);
}

TEST_F(TimeBaseTest, LeapSecondsAreSavedAsAFloatOnlyWhenTheyChange)
{
    CTimeBase* tb = CTimeBase::GetInstance();
    EXPECT_EQ(tb->UpdateLeapSeconds({0.0f, 18, 2000, 1900, 1, 18}), 18);
    plat::RegKey key;
    ASSERT_EQ(key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    uint32_t type = 0;
    float stored = 0.0f;
    uint32_t size = sizeof stored;
    ASSERT_EQ(key.QueryValue("Last Known UTCGPS Offset", &type, &stored, &size), plat::ERROR_SUCCESS);
    EXPECT_EQ(type, uint32_t(plat::REG_BINARY));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(stored, 18.0f);

    ASSERT_EQ(key.DeleteValue("Last Known UTCGPS Offset"), plat::ERROR_SUCCESS);
    EXPECT_EQ(tb->UpdateLeapSeconds({0.0f, 18, 2000, 1900, 1, 18}), 18); // unchanged: not written
    EXPECT_EQ(GetLastUTCGPSOffset(), 0u);

    // A new time base (the next start) learns the saved value back.
    EXPECT_EQ(tb->UpdateLeapSeconds({0.0f, 17, 2000, 1900, 1, 17}), 17);
    CTimeBase::DeleteInstance();
    m_clock.SetHostUtc(UtcOf(kTow, 17) + 100000000);
    Report(CTimeBase::GetInstance(), kTow);
    EXPECT_EQ(plat::GetSystemTimeAsFileTime(), UtcOf(kTow, 17));
}

TEST_F(TimeBaseTest, AnUnusableStoredOffsetReadsAsUnknown)
{
    plat::RegKey key;
    ASSERT_EQ(key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t expected;
    } cases[] = {
        {{0x00, 0x00, 0x90, 0x41}, 18},  // 18.0f
        {{0x00, 0x00, 0x90, 0xC1}, 0},   // -18.0f
        {{0x00, 0x00, 0xC0, 0x7F}, 0},   // NaN
        {{0x00, 0x00, 0x90}, 0},         // short
        {{0, 0, 0x90, 0x41, 0, 0, 0, 0}, 0}, // too long for the 4-byte read
    };
    for (const auto& c : cases) {
        ASSERT_EQ(key.SetBinary("Last Known UTCGPS Offset", c.bytes.data(), uint32_t(c.bytes.size())), plat::ERROR_SUCCESS);
        EXPECT_EQ(GetLastUTCGPSOffset(), c.expected) << c.bytes.size();
    }
}

TEST_F(TimeBaseTest, ReadsTheWeekTimeFromThePlatformClock)
{
    plat::SYSTEMTIME wednesday{2014, 11, 0, 12, 10, 20, 30, 0};
    ASSERT_TRUE(plat::SetSystemTime(wednesday));
    uint16_t week = 0;
    uint32_t ms = 0;
    ASSERT_TRUE(GetWeekTimeFromSystemClock(week, ms));
    EXPECT_EQ(week, 1818);
    EXPECT_EQ(ms, 296430000u);
}

} // namespace
