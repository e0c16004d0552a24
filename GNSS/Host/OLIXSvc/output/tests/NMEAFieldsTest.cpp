// The field writers every sentence is made of: degrees and minutes with their rounding carry, the
// time of day, the calendar date of a GPS week time, the speed widths and the checksum frame.
#include "Host/OLIXSvc/output/NMEAFields.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Host/OLIXSvc/output/NMEAPacketOut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Radians in one arc minute: a radian holds 180 × 60 / π minutes, so a count of minutes times this
// constant gives the angle the writers take.
constexpr double kRadiansPerMinute = 1.0 / 3437.746770784939;

// The packet's bytes up to its length, so the comparison needs no terminator and sees exactly what
// was written.
std::string Text(const CNMEAPacketOut& packet)
{
    return std::string(reinterpret_cast<const char*>(packet.GetData()), packet.GetLength());
}

// One call of NMEAAddLatLon: the angle in radians, whether it is a latitude (two degree digits,
// limit π/2) or a longitude (three digits, limit π), the decimals asked for, and the field
// expected with its leading comma.
struct LatLonCase {
    double angle;
    bool latitude;
    uint32_t decimals;
    const char* text;
};

class NMEALatLonTest : public testing::TestWithParam<LatLonCase> {};

TEST_P(NMEALatLonTest, DegreesAndMinutes)
{
    const LatLonCase& c = GetParam();
    auto packet = std::make_unique<CNMEAPacketOut>();
    NMEAAddLatLon(*packet, c.angle, c.latitude, c.decimals);
    EXPECT_EQ(Text(*packet), c.text);
}

// The field carries no sign. For example, -0.5 rad is 28.6478898°, so it is written as 28° and
// 0.6478898 × 60 = 38.873385 minutes, and 2.0 rad of longitude is 114.591559°, giving 114 and
// 35.493542. With 6 decimals, 659.99999996 minutes rounds to 660.000000 and is written as 11°
// 00.000000, not 10° 60.000000; with 7 decimals the neighbouring value stays below the carry.
INSTANTIATE_TEST_SUITE_P(Cases, NMEALatLonTest,
    testing::Values(LatLonCase{-0.5, true, 6, ",2838.873385"}, LatLonCase{2.0, false, 6, ",11435.493542"},
        LatLonCase{0.8, true, 6, ",4550.197417"}, LatLonCase{0.0, true, 6, ",0000.000000"},
        LatLonCase{0.0, false, 2, ",00000.00"},
        // Minutes that round up to a whole minute carry into the degrees.
        LatLonCase{659.99999996 * kRadiansPerMinute, true, 6, ",1100.000000"},
        LatLonCase{659.99999994 * kRadiansPerMinute, true, 7, ",1059.9999999"},
        LatLonCase{(179 * 60 + 59.9999996) * kRadiansPerMinute, false, 6, ",18000.000000"},
        // Decimals are held to 1..7.
        LatLonCase{0.8, true, 0, ",4550.2"}, LatLonCase{0.8, true, 9, ",4550.1974166"},
        // Not a latitude or longitude: an empty field.
        LatLonCase{2.0, true, 6, ","}, LatLonCase{4.0, false, 6, ","}, LatLonCase{NAN, true, 6, ","},
        LatLonCase{INFINITY, false, 6, ","}));

// Seconds into the week, whether hundredths are written, and the time field expected.
struct TimeCase {
    double seconds;
    bool hundredths;
    const char* text;
};

class NMEATimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(NMEATimeTest, TimeOfDay)
{
    const TimeCase& c = GetParam();
    auto packet = std::make_unique<CNMEAPacketOut>();
    NMEAAddTime(*packet, c.seconds, c.hundredths);
    EXPECT_EQ(Text(*packet), c.text);
}

// Seconds are taken modulo one day, so 3 × 86400 + 45296.5 gives 12:34:56.50. 3723.456 rounds to
// .46, and without hundredths 45296.999 rounds up to 123457. 86399.996 rounds to a full day and
// wraps to 000000.00. Negative or NaN seconds give an empty field.
INSTANTIATE_TEST_SUITE_P(Cases, NMEATimeTest,
    testing::Values(TimeCase{0.0, true, ",000000.00"}, TimeCase{3723.456, true, ",010203.46"},
        TimeCase{3 * 86400.0 + 45296.5, true, ",123456.50"}, TimeCase{45296.999, false, ",123457"},
        TimeCase{86399.994, true, ",235959.99"}, TimeCase{86399.996, true, ",000000.00"},
        TimeCase{6 * 86400.0 + 86399.0, true, ",235959.00"}, TimeCase{-1.0, true, ","}, TimeCase{NAN, true, ","}));

// A GPS week and the milliseconds into it, with the calendar date GetDate must give.
struct DateCase {
    uint16_t week;
    uint32_t msOfWeek;
    int day, month, year;
};

class NMEADateTest : public testing::TestWithParam<DateCase> {};

TEST_P(NMEADateTest, CalendarDate)
{
    const DateCase& c = GetParam();
    NMEATimeRecord time;
    time.m_Week = c.week;
    time.m_MsOfWeek = c.msOfWeek;
    int day = 0, month = 0, year = 0;
    CNMEAOutputHandler::GetDate(time, day, month, year);
    EXPECT_EQ(day, c.day);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(year, c.year);
}

// Milliseconds in one day.
constexpr uint32_t kDay = 86400000;

// Expected dates from the calendar (days since 6 January 1980), not from the week arithmetic.
INSTANTIATE_TEST_SUITE_P(Cases, NMEADateTest,
    testing::Values(DateCase{0, 0, 6, 1, 1980}, DateCase{1024, 0, 22, 8, 1999},
        DateCase{2294, 604799999, 30, 12, 2023}, // the last millisecond of a week
        DateCase{2295, 0, 31, 12, 2023}, DateCase{2295, kDay, 1, 1, 2024}, // year end
        DateCase{2303, 4 * kDay, 29, 2, 2024}, DateCase{2303, 5 * kDay, 1, 3, 2024}, // leap day
        DateCase{1051, 2 * kDay, 29, 2, 2000}, DateCase{1095, 0, 31, 12, 2000}, DateCase{1095, kDay, 1, 1, 2001},
        DateCase{2449, kDay + 3600000, 14, 12, 2026}));

struct SpeedCase {
    double metresPerSecond;
    double factor;
    uint32_t decimals;
    const char* text;
};

class NMEASpeedTest : public testing::TestWithParam<SpeedCase> {};

TEST_P(NMEASpeedTest, WidthAndLargestValue)
{
    const SpeedCase& c = GetParam();
    auto packet = std::make_unique<CNMEAPacketOut>();
    NMEAAddSpeed(*packet, c.metresPerSecond, c.factor, c.decimals);
    EXPECT_EQ(Text(*packet), c.text);
}

// Speed times factor is written with three zero-padded integer digits. A value beyond that is held
// at 999 with every decimal a nine, so 600 m/s × 3.6 = 2160 km/h is written 999.9. Zero decimals
// round 1.5 to 002.
INSTANTIATE_TEST_SUITE_P(Cases, NMEASpeedTest,
    testing::Values(SpeedCase{1.5, 1.0, 1, ",001.5"}, SpeedCase{1.5, 1.0, 0, ",002"}, SpeedCase{1.5, 1.0, 2, ",001.50"},
        SpeedCase{1.5, 1.0, 3, ",001.500"}, SpeedCase{1.5, 1.0, 5, ",001.500"}, // more than 3 decimals count as 3
        SpeedCase{600.0, 1.9438444924406046, 1, ",999.9"}, SpeedCase{600.0, 3.6, 1, ",999.9"},
        SpeedCase{2000.0, 1.0, 0, ",999"}, SpeedCase{2000.0, 1.0, 3, ",999.999"},
        SpeedCase{NAN, 1.0, 1, ","}));

// An empty NMEAAddField still writes its comma, and a sentence with no fields is just talker and
// type between $ and *. Each NMEAEndSentence closes its sentence with the checksum and CR LF, and
// two sentences can share one packet.
TEST(NMEASentenceFrameTest, ChecksumCoversEverythingBetweenDollarAndStar)
{
    auto packet = std::make_unique<CNMEAPacketOut>();
    NMEABeginSentence(*packet, "GP", "ZDA");
    NMEAAddField(*packet, "%s", "235942.00");
    NMEAAddField(*packet);
    NMEAEndSentence(*packet);
    NMEABeginSentence(*packet, "GP", "TXT");
    NMEAEndSentence(*packet);
    // XOR by hand: "GPZDA,235942.00," gives 0x6D; "GPTXT" gives 0x4F.
    EXPECT_EQ(Text(*packet), "$GPZDA,235942.00,*6D\r\n$GPTXT*4F\r\n");
}

// A field whose text would be too long, or a number that is not finite, leaves only its comma: the
// four calls give four commas, the last followed by -12.25.
TEST(NMEASentenceFrameTest, FieldTooLongOrNotFiniteStaysEmpty)
{
    auto packet = std::make_unique<CNMEAPacketOut>();
    NMEAAddField(*packet, "%.2f", 1e30);
    NMEAAddNumber(*packet, "%.2f", 1e30);
    NMEAAddNumber(*packet, "%.2f", NAN);
    NMEAAddNumber(*packet, "%.2f", -12.25);
    EXPECT_EQ(Text(*packet), ",,,,-12.25");
}

} // namespace
