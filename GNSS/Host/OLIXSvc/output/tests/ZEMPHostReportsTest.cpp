// Reports from the service's clock and platform: the GPS time with its leap seconds, and the power
// readings, byte for byte in both framings as the independent decoder reads them.
#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Platform/ManualClock.h"
#include "support/TempDataRoot.h"
#include "ZEMPPowerHost.h"
#include "ZEMPReportPayload.h"
#include "ZEMPReportsAlone.h"

#include <gtest/gtest.h>

namespace {

using zempcheck::Bytes;

class ZEMPHostReportsTest : public testing::Test {
protected:
    void SetUp() override { CTimeBase::DeleteInstance(); }
    void TearDown() override { CTimeBase::DeleteInstance(); }

    olixtest::TempDataRoot root; // the leap seconds are saved in the registry
    plat::ManualClock clock;     // the time base may set the platform clock
    ZEMPReportsAlone reports;
};

TEST_F(ZEMPHostReportsTest, GPSTimeWithWeekAndLeapSeconds)
{
    struct Case {
        int16_t leapSeconds; // 0: none learned
        Bytes leapField;
    } cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},
        {18, {0x41, 0x90, 0x00, 0x00}},
        {-1, {0x4F, 0x80, 0x00, 0x00}}, // read as an unsigned count
    };
    for (const Case& c : cases) {
        CTimeBase::DeleteInstance();
        CTimeBase& timeBase = *CTimeBase::GetInstance();
        timeBase.SetWeekTime(123456.0, 2300, timeBase.GetElapsedSeconds());
        if (c.leapSeconds != 0)
            timeBase.UpdateLeapSeconds({0.0f, c.leapSeconds, 2300, 2300, 1, c.leapSeconds});
        Bytes expected{0x47, 0xF1, 0x20, 0x00, 0x08, 0xFC};
        expected.insert(expected.end(), c.leapField.begin(), c.leapField.end());
        for (bool newer : {false, true}) {
            reports.SetNewerFraming(newer);
            EXPECT_EQ(ReportPayload(reports->GenTimeOfWeek_0x41(timeBase), 0x41, 1), expected) << c.leapSeconds;
        }
    }
}

TEST_F(ZEMPHostReportsTest, PowerReadingsInTheirPlaces)
{
    PowerReadingsHost host;
    const Bytes expected{0x41, 0xCC, 0x00, 0x00, 0xC2, 0xF0, 0x00, 0x00, 0x42, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x3F, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0xD1, 0xEB, 0x85, 0x00, 0x00, 0x01, 0x02};
    for (bool newer : {false, true}) {
        reports.SetNewerFraming(newer);
        EXPECT_EQ(ReportPayload(reports->GenHostReadings_0x53(host), 0x53, 1), expected);
    }
}

TEST_F(ZEMPHostReportsTest, NoPowerReadingsNoReportAndNoPacketHeld)
{
    PowerReadingsHost host;
    host.answers = false;
    for (uint32_t i = 0; i < CZEMPPacketPool::kSize + 1; ++i)
        ASSERT_EQ(reports->GenHostReadings_0x53(host), nullptr);
    OLIXPacketOut* packet = nullptr;
    ASSERT_TRUE(reports.Pool().GetFreePacket(packet));
    packet->References().Release();
}

} // namespace
