// Reports from the service's clock and platform: the GPS time with its leap seconds, and the power
// readings, byte for byte in both framings as the independent decoder reads them.
#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Platform/ManualClock.h"
#include "support/TempDataRoot.h"
#include "ZEMPReportPayload.h"
#include "ZEMPTestPorts.h"

#include <gtest/gtest.h>

namespace {

using zempcheck::Bytes;

// A platform that answers only the power question, with the readings it is given.
class PowerReadingsHost : public CHostManager {
public:
    bool answers = true;
    float voltage = 0.41f, externalPower = 1.5f, current = -120.0f, charge = 50.0f, temperature = 25.5f;
    uint32_t chargeState = 2;

    uint32_t GetPowerStatus(float* v, float* ac, float* i, float* life, float* t, float* reserved, uint32_t* state,
                            uint32_t* present) override
    {
        *v = voltage;
        *ac = externalPower;
        *i = current;
        *life = charge;
        *t = temperature;
        *reserved = 99.0f; // never sent
        *state = chargeState;
        *present = 1;
        return answers ? 1 : 0;
    }
    bool RequestReceiverReset(bool) override { return false; }
    void SetStatus(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    bool UpgradeOS(const char*) override { return false; }
    uint8_t GetConfigMissingFlag() override { return 0; }
    void SetConfigMissingFlag(uint8_t) override {}
    void SetLedPattern(uint32_t) override {}
    void ResetLedPattern() override {}
    uint32_t SaveLastKnownPosition(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t) override { return 0; }
    void PublishReceiverInfo() override {}
    void GetDeviceSerial(char serial[11]) override { serial[0] = 0; }
    uint32_t GetBuildDate(uint32_t*, uint32_t*, uint32_t*) override { return 0; }
    uint32_t GetServiceVersion(uint32_t*, uint32_t*, uint32_t*) override { return 0; }
    void GetFirmwareDate(uint32_t*, uint32_t*, uint32_t*) override {}
    void SetFirmwareDate(uint32_t, uint32_t, uint32_t) override {}
    void GetFirmwareVersion(uint32_t*, uint32_t*, uint32_t*) override {}
    void SetFirmwareVersion(uint32_t, uint32_t, uint32_t) override {}
    const void* SetModulePlatformInfo(const void* data, uint16_t) override { return data; }
    void GetTimeZoneOffset(int32_t*, int32_t*) override {}
    uint32_t GetLastUTCGPSOffset() override { return 0; }
    uint32_t SetLastUTCGPSOffset(uint32_t) override { return 0; }
    bool IsBoardRevisionInRange() override { return true; }
    bool IsHostModeModel() override { return false; }
    uint32_t UsesPersistentStore() override { return 0; }
    uint32_t GetMonitorVersionText(char*, uint32_t) override { return 0; }
    uint32_t GetMonitorConfigText(char*, uint32_t) override { return 0; }
    uint32_t NotifyBreakPort(const char*) override { return 0; }
    uint32_t GetPlatformVariant() override { return 0; }
    uint32_t GetModelName(char*, uint32_t) override { return 0; }
    uint32_t GetModelFamily() override { return 0; }
    uint32_t GetProductCode() override { return 0; }
    int32_t GetHardwareCode() override { return 0; }
    uint32_t GetStatusWord() override { return 0; }
    void SetStatusWord(uint32_t) override {}
};

class ZEMPHostReportsTest : public testing::Test {
protected:
    void SetUp() override { CTimeBase::DeleteInstance(); }
    void TearDown() override { CTimeBase::DeleteInstance(); }

    olixtest::TempDataRoot root; // the leap seconds are saved in the registry
    plat::ManualClock clock;     // the time base may set the platform clock
    ZEMPTestPorts ports{1};
    CZEMPOutputHandler handler{&ports, nullptr};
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
            handler.SetNewerFraming(newer);
            EXPECT_EQ(ReportPayload(handler.GenTimeOfWeek_0x41(timeBase), 0x41, 1), expected) << c.leapSeconds;
        }
    }
}

TEST_F(ZEMPHostReportsTest, PowerReadingsInTheirPlaces)
{
    PowerReadingsHost host;
    const Bytes expected{0x41, 0xCC, 0x00, 0x00, 0xC2, 0xF0, 0x00, 0x00, 0x42, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x3F, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0xD1, 0xEB, 0x85, 0x00, 0x00, 0x01, 0x02};
    for (bool newer : {false, true}) {
        handler.SetNewerFraming(newer);
        EXPECT_EQ(ReportPayload(handler.GenHostReadings_0x53(host), 0x53, 1), expected);
    }
}

TEST_F(ZEMPHostReportsTest, NoPowerReadingsNoReportAndNoPacketHeld)
{
    PowerReadingsHost host;
    host.answers = false;
    for (uint32_t i = 0; i < CZEMPOutputHandler::kPoolSize + 1; ++i)
        ASSERT_EQ(handler.GenHostReadings_0x53(host), nullptr);
    OLIXPacketOut* packet = nullptr;
    ASSERT_TRUE(handler.GetFreePacket(packet));
    packet->References().Release();
}

} // namespace
