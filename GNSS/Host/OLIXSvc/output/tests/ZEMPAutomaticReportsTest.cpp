// Reports the handler sends without being asked: the per-port fix reports at each port's rate, the
// measurement reports, the health and configuration status, the fix summary reports on changes and
// every 15th epoch, the configuration echoes, the ephemeris announcements, the almanacs and the power
// readings.
#include "ZEMPAutoFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zempcheck::Bytes;
using zemptest::Newer;
using zemptest::ZEMPAutoTest;

TEST_F(ZEMPAutoTest, FixReportsFollowEachPortsRateAndMultipliers)
{
    ZEMPPortOptions& fast = m_handler->PortOptions(0);
    fast.outputRate = 5;
    fast.periodMultiplier = 2;
    fast.offsetMultiplier = 1;
    fast.positionByte = 0x01;
    fast.velocityByte = 0;
    fast.RecomputePeriods();
    ASSERT_EQ(fast.positionPeriod, 400u);
    ASSERT_EQ(fast.positionOffset, 200u);
    // Port 1 keeps the defaults: double-precision 0x84 and 0x56 on whole seconds. Ports 2 and 3 carry a rate and a
    // multiplier of 0, as only a damaged options file gives them: they get nothing, and nothing divides by 0.
    m_handler->PortOptions(2).outputRate = 0;
    m_handler->PortOptions(2).RecomputePeriods();
    m_handler->PortOptions(3).periodMultiplier = 0;
    m_handler->PortOptions(3).RecomputePeriods();

    std::vector<uint32_t> fastTimes;
    for (uint32_t ms = 0; ms <= 2000; ms += 200) {
        const size_t before = m_ports.Sent(0).size();
        Epoch(ms);
        if (m_ports.Sent(0).size() > before)
            fastTimes.push_back(ms);
    }
    EXPECT_EQ(fastTimes, (std::vector<uint32_t>{200, 600, 1000, 1400, 1800}));
    EXPECT_EQ(Ids(0), Newer({0x42, 0x42, 0x42, 0x42, 0x42}));
    EXPECT_EQ(Ids(1), Newer({0x84, 0x56, 0x84, 0x56, 0x84, 0x56}));
    EXPECT_TRUE(Ids(2).empty());
    EXPECT_TRUE(Ids(3).empty());
}

TEST_F(ZEMPAutoTest, OptionsChooseTheFixReportsAndTimingBitHoldsOnlyItsPort)
{
    ZEMPPortOptions& all = m_handler->PortOptions(0);
    all.statisticsA = 1;
    all.statisticsB = 1;
    all.positionByte = 0x13; // both positions, double precision
    all.velocityByte = 0x03;
    m_handler->PortOptions(1).timingByte |= 0x04;
    m_handler->PortOptions(3).positionByte = 0x01;
    m_handler->PortOptions(3).velocityByte = 0;
    Epoch(5000);
    EXPECT_EQ(Ids(0), Newer({0x8B02, 0x8B03, 0x83, 0x84, 0x43, 0x56}));
    EXPECT_TRUE(Ids(1).empty());
    EXPECT_EQ(Ids(2), Newer({0x84, 0x56}));
    EXPECT_EQ(Ids(3), Newer({0x42}));
    // An invalid fix sends no port reports.
    Forget();
    m_fix->Fix().valid = 0;
    Epoch(6000);
    EXPECT_TRUE(Ids(0).empty());
}

TEST_F(ZEMPAutoTest, MeasurementReportsOncePerEpochAndTimeOfWeekOnlyWhenTheStateAllows)
{
    m_handler->SetNewerFraming(false);
    ZEMPPortOptions& measuring = m_handler->PortOptions(2);
    measuring.measurementMode = 1;
    measuring.measurementInterval = 1000;
    Measurement(12000, 1); // without a Cfg nothing is sent
    EXPECT_TRUE(m_ports.Sent(0).empty());
    Config();
    Forget();
    Measurement(12000, 1); // state 1: no 0x41, and the measurement reports need a complete epoch
    EXPECT_TRUE(m_ports.Sent(0).empty());
    EXPECT_TRUE(m_ports.Sent(2).empty());
    Measurement(13000, 5);
    Measurement(13000, 5); // the same time again sends nothing
    Measurement(13500, 5); // not a multiple of the interval
    // 0x41 to every port, then the port's two reports.
    const auto& frames = m_ports.Sent(2);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(zempcheck::DecodeReport(frames[0], 0x41));
    EXPECT_TRUE(zempcheck::DecodeReport(frames[1], 0x6F01));
    EXPECT_TRUE(zempcheck::DecodeReport(frames[2], 0x6F10));
    EXPECT_EQ(m_ports.Sent(0).size(), 1u);

    // In the newer framing, with a fix, the port gets the measurement set (its satellite has no
    // signal to page).
    m_handler->SetNewerFraming(true);
    m_state->SetCurrentFix(*m_fix);
    Forget();
    Measurement(14000, 5);
    EXPECT_EQ(Ids(2), Newer({0x41, 0x6F20}));
}

TEST_F(ZEMPAutoTest, HealthPacketsSendStatusAndConfigurationStatusOnChange)
{
    m_host.configMissing = 1;
    Health(2, 0);
    EXPECT_EQ(Ids(1), Newer({0x46, 0x4B, 0x4C10})) << "the first health packet reports the configuration status";
    // Status A: the mode code of selection byte 4 while no selection is stored; status B: health
    // byte 0 is 2, and the configuration is missing.
    const auto health = zempcheck::DecodeFrame(m_ports.Sent(1)[0], 1, false);
    ASSERT_TRUE(health);
    EXPECT_EQ(health->payload, (Bytes{2, 0x11}));
    const auto status = zempcheck::DecodeFrame(m_ports.Sent(1)[1], 1, false);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->payload[1], 0x08) << "health byte 2 is 0";
    Forget();
    Health(2, 0);
    EXPECT_EQ(Ids(1), Newer({0x46, 0x4B}));
    Forget();
    Health(1, 1);
    EXPECT_EQ(Ids(1), Newer({0x46, 0x4B, 0x4C10}));
}

TEST_F(ZEMPAutoTest, FixSummaryReportsOnChangesAndEveryFifteenthEpoch)
{
    for (uint32_t port = 0; port < kPorts; ++port) {
        m_handler->PortOptions(port).positionByte = 0;
        m_handler->PortOptions(port).velocityByte = 0;
    }
    Config();
    Selection();
    Health(1);
    Forget();
    std::vector<uint32_t> epochs;
    for (uint32_t epoch = 1; epoch <= 46; ++epoch) {
        if (epoch == 20)
            Health(1, 0); // a change of the summary
        const size_t before = m_ports.Sent(0).size();
        Epoch(epoch * 1000);
        if (m_ports.Sent(0).size() > before && m_ports.Sent(0)[before][1] == 0x6D)
            epochs.push_back(epoch);
    }
    EXPECT_EQ(epochs, (std::vector<uint32_t>{1, 16, 20, 31, 46}));
    Forget();
    Epoch(47 * 1000);
    EXPECT_TRUE(Ids(0).empty());
}

TEST_F(ZEMPAutoTest, OnlyTheSilentVersionRequestChangesTheFixSummary)
{
    SummaryOnPortZero();
    Epoch(1000);
    auto summarySent = [&](uint32_t ms) {
        Forget();
        Epoch(ms);
        const auto& sent = m_ports.Sent(0);
        return !sent.empty() && sent[0][1] == 0x6D;
    };
    m_state->Settings().versionRequestFlags[0] = 1; // any version request
    EXPECT_FALSE(summarySent(2000));
    m_state->Settings().versionRequestFlags[1] = 1; // the silent one
    EXPECT_TRUE(summarySent(3000));
}

TEST_F(ZEMPAutoTest, FixSummaryReportsInOrder)
{
    SummaryOnPortZero();
    Deliver<ExtCorrectionRecord>(21, 0, [](ExtCorrectionRecord& r) { r.type = 3; });
    Measurement(1000, 5);
    Forget();
    Epoch(1000);
    // Satellite reports: one GPS satellite, two signal groups.
    EXPECT_EQ(Ids(0), Newer({0x6D, 0x8F9A, 0x8FB201, 0x82, 0x46, 0x4B, 0x8FB100, 0x8FB101, 0x8FB101}));
}

TEST_F(ZEMPAutoTest, OutputRateConfigurationEchoGoesToEachPortWithItsOwnRate)
{
    const uint8_t rates[kPorts] = {1, 5, 10, 2};
    for (uint32_t port = 0; port < kPorts; ++port)
        m_handler->PortOptions(port).outputRate = rates[port];
    Config(0x7C00);
    for (uint32_t port = 0; port < kPorts; ++port) {
        ASSERT_EQ(m_ports.Sent(port).size(), 1u) << port;
        const auto report = zempcheck::DecodeReport(m_ports.Sent(port)[0], 0x7D00);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->payload, Bytes{rates[port]}) << port;
    }
}

TEST_F(ZEMPAutoTest, ConfigurationEchoesByReason)
{
    struct Row {
        uint32_t reason;
        std::vector<uint32_t> ids;
    };
    const Row rows[] = {
        {0x2C, Newer({0x4C})}, {0x75, Newer({0x76})}, {0x77, Newer({0x78})}, {0x2C01, Newer({0x4C01})},
        {0x6200, Newer({0x82})}, {0x6204, Newer({0x82})}, {0x8EB103, Newer({0x8FB103})}, {0x1234, {}},
    };
    for (const Row& row : rows) {
        Forget();
        Config(row.reason);
        EXPECT_EQ(Ids(0), row.ids) << std::hex << row.reason;
    }
}

TEST_F(ZEMPAutoTest, EphemerisAnnouncedOnceTheFixUsesItsIssue)
{
    m_handler->PortOptions(3).autoReportMask2 = 0x0008;
    Config();
    FullFix(1000, 0x11);
    Ephemeris(7, 0x0112);
    EXPECT_EQ(Ids(3), Newer({0x58})) << "the satellite data port gets the ephemeris as it arrives";
    EXPECT_TRUE(Ids(0).empty());
    FullFix(1200, 0x11); // the fix still uses the older issue
    FullFix(1400, 0x11);
    EXPECT_TRUE(Ids(0).empty());
    FullFix(1600, 0x12);
    EXPECT_EQ(Ids(0), Newer({0x5B, 0x58}));
    Forget();
    FullFix(1800, 0x12);
    EXPECT_TRUE(Ids(0).empty()) << "announced once";

    // A satellite the fix does not use, and any satellite on a no-fix packet: at once.
    Ephemeris(9, 0x20);
    FullFix(2000, 0x12);
    EXPECT_EQ(Ids(0), Newer({0x5B, 0x58}));
    Forget();
    Ephemeris(7, 0x13);
    NoFix(2200);
    EXPECT_EQ(Ids(0), Newer({0x5B, 0x58}));
}

// The almanacs of the systems with Keplerian orbits go to every port as they arrive; GLONASS and SBAS
// almanacs have no such report.
TEST_F(ZEMPAutoTest, AlmanacsOfTheKeplerianSystemsGoToEveryPort)
{
    struct Row {
        const char* system;
        uint32_t subId;
        uint8_t satellite;
        bool reported;
    };
    const Row rows[] = {
        {"GPS", eModuleGps, 32, true},          {"GLONASS", eModuleGlonass, 24, false},
        {"SBAS", eModuleSbas, 120, false},      {"Galileo", eModuleGalileo, 36, true},
        {"QZSS", eModuleQzss, 193, true},       {"BeiDou", eModuleBeiDou, 30, true},
    };
    for (const Row& row : rows) {
        Forget();
        Deliver<AlmanacRecord>(5, row.subId, [&](AlmanacRecord& r) { r.satelliteNumber = row.satellite; });
        for (uint32_t port = 0; port < kPorts; ++port)
            EXPECT_EQ(Ids(port), row.reported ? Newer({0x40}) : std::vector<uint32_t>{}) << row.system << " port " << port;
    }
}

TEST_F(ZEMPAutoTest, PowerReadingsOncePerThirtySeconds)
{
    Config();
    for (uint32_t ms : {29800u, 30000u, 30000u, 30200u, 59800u, 60000u})
        NoFix(ms);
    EXPECT_EQ(Ids(0), Newer({0x53, 0x53}));
}

TEST_F(ZEMPAutoTest, AltimeterReadingGoesWithRecentPositionEpochs)
{
    m_handler->PortOptions(1).outputRate = 2;
    m_handler->PortOptions(1).RecomputePeriods();
    Config();
    Deliver<FeatureConfigRecord>(23, 0, [](FeatureConfigRecord& r) { r.barometerSwitch = 1; });
    AltimeterStatus& altimeter = m_state->Altimeter();
    altimeter.pressure = 101325.0f;
    altimeter.pressureTime = 4800;
    Forget();
    NoFix(5000);  // 200 ms after the reading: both ports
    NoFix(5500);  // port 1's half second, 700 ms after: too old
    altimeter.pressureTime = 5300;
    NoFix(5500);  // the same time again, now 200 ms: port 1 only
    EXPECT_EQ(Ids(0), Newer({0x9C00}));
    EXPECT_EQ(Ids(1), Newer({0x9C00, 0x9C00}));
}

// Satellite reports due while no measurement is stored any more: the header alone, with zero counts.
TEST_F(ZEMPAutoTest, SatelliteReportsWithoutAMeasurementAreTheHeaderAlone)
{
    SummaryOnPortZero();
    Measurement(1000, 5);
    Epoch(1000);
    m_state->ReleaseAll();
    Config();
    Selection();
    Health(1, 0); // a change of the summary
    Forget();
    Epoch(2000);
    EXPECT_EQ(Ids(0), Newer({0x6D, 0x8F9A, 0x82, 0x46, 0x4B, 0x8FB100}));
    const auto head = zempcheck::DecodeReport(m_ports.Sent(0).back(), 0x8FB100);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->payload[0], 0);
    EXPECT_EQ(head->payload[5], 0);
}

} // namespace
