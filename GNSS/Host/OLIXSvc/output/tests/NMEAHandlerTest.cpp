// The handler's epochs: output intervals and whole seconds, GSV once per measurement, the sentence
// order, ZEMP ports, ALM on almanacs and the UTC week time.
#include "Host/OLIXSvc/core/LastUtcGpsOffset.h"
#include "NMEAHandlerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

using namespace nmeatest;
using Names = std::vector<std::string>;

TEST_F(NMEAHandlerTest, OneSecondIntervalAtFiveHertzSendsOnWholeSecondsOnly)
{
    MakeHandler();
    const Names all{"GGA", "GLL", "VTG", "GSV", "GSA", "ZDA", "RMC"};
    for (uint32_t ms : {32000u, 32200u, 32300u, 32400u, 32600u, 32800u, 33000u}) {
        Measurement(ms);
        Epoch(ms / 1000.0);
        EXPECT_EQ(Received(0), ms % 1000 == 0 ? all : Names{}) << ms;
    }
}

TEST_F(NMEAHandlerTest, IntervalZeroSendsEveryFixAndWholeSecondSentencesOnlyOnWholeSeconds)
{
    MakeHandler();
    m_handler->GetPortOptions(0)->m_IntervalMs = 0;
    Measurement(32000);
    Epoch(32.0);
    EXPECT_EQ(Received(0), (Names{"GGA", "GLL", "VTG", "GSV", "GSA", "ZDA", "RMC"}));
    Measurement(32200);
    Epoch(32.2);
    EXPECT_EQ(Received(0), (Names{"GGA", "GLL", "GSA", "RMC"}));
    Epoch(32.4); // no measurement since the last epoch: the flag was cleared
    EXPECT_EQ(Received(0), (Names{"GGA", "GLL", "GSA", "RMC"}));
}

TEST_F(NMEAHandlerTest, GSVOnceForEveryNewMeasurementAndToEveryPort)
{
    m_comm.SetOutput(5, eProtocolNMEA);
    MakeHandler();
    for (uint32_t port : {0u, 5u})
        m_handler->GetPortOptions(port)->m_SentenceMask = eNMEAGSV | eNMEAGGA;
    Measurement(40000);
    Epoch(40.0);
    EXPECT_EQ(SplitSentences(m_comm.Sent(0)), SplitSentences(m_comm.Sent(5)));
    EXPECT_EQ(Received(0), (Names{"GGA", "GSV"}));
    Epoch(41.0); // the same measurement: no GSV
    EXPECT_EQ(Received(5), (Names{"GGA"}));
}

TEST_F(NMEAHandlerTest, OnlyNMEAPortsAndZEMPPortsThatAskGetSentences)
{
    m_comm.SetOutput(2, eProtocolZEMP);
    m_comm.SetOutput(3, eProtocolZEMP);
    m_comm.SetOutput(4, eProtocolNMEA);
    MakeHandler();
    m_handler->GetPortOptions(2)->m_Options = NMEAPortOptions::kWrapInZEMP;
    m_handler->GetPortOptions(4)->m_Options = NMEAPortOptions::kWrapInZEMP; // no effect on an NMEA port
    Measurement(50000);
    Epoch(50.0);
    EXPECT_TRUE(m_comm.Sent(3).empty());
    EXPECT_EQ(m_comm.Sent(4), m_comm.Sent(0));

    // Port 2: one report 0x1A01 per line in the newer framing: 80 1A 01, two length bytes, the
    // line's length, the line, two sum bytes, 80 01.
    std::string lines;
    const std::string& wrapped = m_comm.Sent(2);
    size_t at = 0;
    int reports = 0;
    while (at < wrapped.size()) {
        ASSERT_EQ(wrapped.substr(at, 3), std::string("\x80\x1A\x01", 3));
        const auto n = static_cast<uint8_t>(wrapped[at + 5]);
        const uint32_t length = (static_cast<uint8_t>(wrapped[at + 3]) >> 1) << 6 | static_cast<uint8_t>(wrapped[at + 4]) >> 1;
        ASSERT_EQ(length, n + 1u);
        const std::string line = wrapped.substr(at + 6, n);
        ASSERT_EQ(line.back(), '\n');
        lines += line;
        ASSERT_EQ(wrapped.substr(at + 8 + n, 2), std::string("\x80\x01", 2));
        at += 10 + n;
        ++reports;
    }
    EXPECT_EQ(lines, m_comm.Sent(0));
    EXPECT_EQ(reports, static_cast<int>(SplitSentences(m_comm.Sent(0)).size()));
}

TEST_F(NMEAHandlerTest, AlmanacOfAGPSSatelliteGoesToPortsThatSelectALM)
{
    m_comm.SetOutput(1, eProtocolNMEA);
    MakeHandler();
    m_handler->GetPortOptions(1)->m_SentenceMask |= eNMEAALM;
    Deliver<AlmanacRecord>(5, 0, [](AlmanacRecord& r) {
        r.satelliteNumber = 9;
        r.kepler.almanacTimeValue = 1.0f;
        r.kepler.week = 2295;
    });
    EXPECT_TRUE(m_comm.Sent(0).empty());
    const auto alm = SplitSentences(m_comm.Sent(1));
    ASSERT_EQ(alm.size(), 1u);
    EXPECT_EQ(Fields(alm[0].begin(), alm[0].begin() + 5), (Fields{"GPALM", "1", "1", "09", "2295"}));
    EXPECT_FALSE(m_handler->SendAlmanac(m_state.get(), 33, m_zemp.get()));
}

TEST_F(NMEAHandlerTest, UTCWeekTimeGoesBackAWeekAtTheStartOfAWeek)
{
    MakeHandler();
    m_handler->GetPortOptions(0)->m_IntervalMs = 0;
    m_handler->GetPortOptions(0)->m_SentenceMask = eNMEAZDA | eNMEARMC;
    m_handler->GetPortOptions(0)->m_WholeSecondMask = 0;
    Deliver<UTCRecord>(7, 0, [](UTCRecord& r) {
        r.leapSeconds = 18;
        r.byte26 = 1;
    });
    Measurement(10000); // the offset is taken with the measurement
    Epoch(10.0);
    // Week 2300 starts on Sunday 4 February 2024; 10 s of GPS time is 23:59:52 UTC on the Saturday.
    const auto s = SplitSentences(m_comm.Sent(0));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(Fields(s[0].begin(), s[0].begin() + 5), (Fields{"GPZDA", "235952.00", "03", "02", "2024"}));
    EXPECT_EQ(s[1][1], "235952.00");
    EXPECT_EQ(s[1][9], "030224");
    EXPECT_EQ(m_handler->Context().m_UTCWeekTime.m_Week, kWeek - 1);
}

// Fixes come before the first measurement of a running receiver, some even before the module's UTC
// parameters: their sentences take the leap seconds of the stored parameters when these are marked
// valid, and while none are stored the count the time base kept from the last run.
TEST_F(NMEAHandlerTest, EpochsBeforeAnyMeasurementTakeTheLeapSecondsAlreadyKnown)
{
    const struct {
        const char* name;
        std::optional<uint8_t> storedValid; // a UTC packet stored, with this valid byte
        int32_t kept;                       // leap seconds kept from the last run
        const char* time;
    } cases[] = {
        {"valid parameters", 1, 0, "000042.00"},
        {"parameters not valid", 0, 0, "000100.00"},
        {"none yet, kept from the last run", std::nullopt, 18, "000042.00"},
        {"none yet, a unit that never knew", std::nullopt, 0, "000100.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_state->ReleaseAll();
        ASSERT_EQ(SetLastUTCGPSOffset(c.kept), 0u);
        CTimeBase::DeleteInstance(); // the next one starts as the service does
        MakeHandler();
        m_handler->GetPortOptions(0)->m_IntervalMs = 0;
        m_handler->GetPortOptions(0)->m_SentenceMask = eNMEAGGA;
        if (c.storedValid)
            Deliver<UTCRecord>(7, 0, [&](UTCRecord& r) {
                r.leapSeconds = 18;
                r.byte26 = *c.storedValid;
            });
        Epoch(60.0);
        const auto s = SplitSentences(m_comm.Sent(0));
        m_comm.ClearSent();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0][1], c.time);
    }
}

TEST_F(NMEAHandlerTest, ZoneIsReadAgainAtTheFirstEpochOfAUTCMinute)
{
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    MakeHandler();
    ::setenv("TZ", "IST-5:30", 1); // 5 h 30 min east: a bias of -330 minutes
    ::tzset();
    Epoch(119.5);
    EXPECT_EQ(m_handler->GetPortOptions(0)->m_ZoneHours, 0);
    Epoch(120.0);
    EXPECT_EQ(m_handler->GetPortOptions(3)->m_ZoneHours, -5);
    EXPECT_EQ(m_handler->GetPortOptions(3)->m_ZoneMinutes, -30);
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(NMEAHandlerTest, AFixWithoutSourceCountsAsNoFix)
{
    MakeHandler();
    m_fix->Fix().source = eFixSourceNone;
    Epoch(60.0);
    EXPECT_EQ(m_handler->Context().m_FixValid, 0);
    const auto s = SplitSentences(m_comm.Sent(0));
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0][0], "GPGGA");
    EXPECT_EQ(s[0][6], "0");
}

} // namespace
