// Settings answers, fix statistics, differential, configuration, port and satellite reports:
// golden payloads in both framings, each frame read back by the independent decoder, which checks
// the id, the classic sum and the report's size on its own.
#include "Host/OLIXSvc/comms/CommPortSettings.h"
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/output/NMEAPortOptions.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/receiver/PositionFix.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/PacketKind.h"
#include "MeasurementEpochs.h"
#include "ZEMPGoldenCases.h"
#include "ZEMPReportDecoder.h"
#include "ZEMPReportsAlone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using zempcheck::Bytes;

// Joins the golden pieces in order into one payload.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A station fix whose received copies differ from latitude, so a report that reads the wrong copy
// shows up.
std::unique_ptr<PositionFix> StatisticsFix()
{
    auto fix = std::make_unique<PositionFix>();
    fix->source = eFixSourceOlix;
    fix->valid = 1;
    fix->fixType = eFixOlixStation;
    fix->ecefPosition[0] = 1.0;
    fix->ecefPosition[1] = -2.0;
    fix->ecefPosition[2] = 0.5;
    fix->clockBias = 1.5;
    fix->timeOfWeek = 1.25;
    fix->latitude = 0.1; // the reports read the selected copies
    fix->receivedLatitude = 0.5;
    fix->receivedLongitude = -0.25;
    fix->receivedEllipsoidHeight = 100.0;
    fix->receivedSeaLevelHeight = 64.0;
    FixAccuracy& a = fix->receivedAccuracy;
    a.computed = 1;
    a.residualRss = 2.0;
    a.sigmaEast = 1.5;
    a.sigmaNorth = 0.5;
    a.eastNorthCovariance = -0.25;
    a.sigmaUp = 3.0;
    a.semiMajor = 4.0;
    a.semiMinor = 1.0;
    a.orientation = 0.75;
    a.varianceFactor = 1.0;
    a.degreesOfFreedom = 5;
    for (int i = 0; i < 6; ++i)
        fix->positionCovariance[i] = static_cast<float>(i + 1);
    fix->correctionStation = 0x12345;
    fix->correctionAge = 2.5f;
    return fix;
}

TEST(ZEMPStatusReports, SettingsAnswers)
{
    ZEMPReportsAlone reports;
    const uint8_t kept[4] = {1, 2, 3, 4};
    auto config = std::make_unique<ConfigRecord>();
    std::memset(config.get(), 0, sizeof *config);
    config->correctionAgeLimits[0] = -2;
    auto switched = std::make_unique<ConfigRecord>(*config);
    // Byte 65 of the record decides the 0x76 answer: 0 gives 1 and 9 gives 2.
    switched->Byte<65>() = 9;
    NMEAPortOptions nmea;
    nmea.m_Options = 0x21;
    // 5999 ms comes out as 5 in the 0x7BC0 answer; the fraction of a second is dropped.
    nmea.m_IntervalMs = 5999;
    ZEMPPortOptions zemp;
    zemp.outputRate = 5;
    zemp.autoReportMask1 = 0x1234;
    zemp.autoReportMask2 = 0x0009;
    // -2 stored unsigned answers as FF FE in 0x7D02; mask 0x1234 answers with its low byte 0x34 in
    // 0x7D01.
    zemp.periodMultiplier = static_cast<uint32_t>(-2);
    zemp.offsetMultiplier = 1;
    const std::vector<ZEMPGoldenCase> cases = {
        {"0x70", 0x70, [&] { return reports->GenSettingsEcho_0x70(kept); }, {1, 2, 3, 4}},
        {"0x76 off", 0x76, [&] { return reports->GenConfigEcho_0x76(*config); }, {1}},
        {"0x76 on", 0x76, [&] { return reports->GenConfigEcho_0x76(*switched); }, {2}},
        {"0x78", 0x78, [&] { return reports->GenConfigValue_0x78(*config); }, {0xFF, 0xFE}},
        {"0x7B07", 0x7B07, [&] { return reports->GenNMEAOptions_0x7B07(3, nmea); }, {3, 0x21, 0, 0}},
        {"0x7BC0", 0x7BC0, [&] { return reports->GenNMEAIntervalMask_0x7BC0(1, nmea); }, {1, 5, 0, 0, 0, 0xBF}},
        {"0x7BC6 GGA", 0x7BC6, [&] { return reports->GenNMEAFormatOptions_0x7BC6(2, 0, nmea); }, {2, 0, 2, 6}},
        {"0x7BC6 VTG speed", 0x7BC6, [&] { return reports->GenNMEAFormatOptions_0x7BC6(2, 3, nmea); }, {2, 3, 1}},
        {"0x7BC6 RMC", 0x7BC6, [&] { return reports->GenNMEAFormatOptions_0x7BC6(2, 4, nmea); }, {2, 4, 2, 6, 1}},
        {"0x7BC6 unknown", 0x7BC6, [&] { return reports->GenNMEAFormatOptions_0x7BC6(2, 5, nmea); }, {2, 5}},
        {"0x7D00", 0x7D00, [&] { return reports->GenOutputRate_0x7D00(zemp); }, {5}},
        {"0x7D01", 0x7D01, [&] { return reports->GenAutoReportMasks_0x7D01(zemp); }, {0x34, 0x09}},
        {"0x7D02", 0x7D02, [&] { return reports->GenOutputDecimation_0x7D02(zemp); }, {0xFF, 0xFE, 0x00, 0x01}},
    };
    CheckInBothFramings(reports, cases);
}

TEST(ZEMPStatusReports, PortConfigurationCodes)
{
    ZEMPReportsAlone reports;
    // Byte 0 of each answer is the port argument; the two protocol arguments choose the later
    // bytes, as the rows for detect, DCOL/CMR and none show.
    const CommPortSettings outOfRange{0, 13, 3, 2, 1, 4};
    const CommPortSettings odd{0, 6, 5, 3, 2, 3};
    const CommPortSettings plain{0, 12, 0, 0, 0, 8};
    const std::vector<ZEMPGoldenCase> cases = {
        {"detect for ZEMP", 0xBC, [&] { return reports->GenPortConfig_0xBC(2, outOfRange, eProtocolDetect, eProtocolZEMP); },
         {2, 0, 0, 3, 2, 1, 4, 2, 2, 0}},
        {"detect for NMEA", 0xBC, [&] { return reports->GenPortConfig_0xBC(2, outOfRange, eProtocolDetect, eProtocolNMEA); },
         {2, 0, 0, 3, 2, 1, 4, 0, 4, 0}},
        {"codes out of range", 0xBC, [&] { return reports->GenPortConfig_0xBC(1, odd, eProtocolRTCM, eProtocolZARK); },
         {1, 6, 6, 0, 0, 0, 0, 8, 1, 0}},
        {"DCOL and CMR", 0xBC, [&] { return reports->GenPortConfig_0xBC(0, plain, eProtocolDCOL, eProtocolCMR); },
         {0, 12, 12, 0, 0, 0, 8, 16, 64, 0}},
        {"no protocol", 0xBC, [&] { return reports->GenPortConfig_0xBC(0, plain, eProtocolNone, eProtocolOLIX); },
         {0, 12, 12, 0, 0, 0, 8, 0, 0, 0}},
    };
    CheckInBothFramings(reports, cases);
}

TEST(ZEMPStatusReports, FixStatisticsAndDoublePrecision)
{
    ZEMPReportsAlone reports;
    auto fix = StatisticsFix();
    ZEMPPortOptions ellipsoid;
    ellipsoid.statisticsA = 1;
    ZEMPPortOptions seaLevel;
    seaLevel.positionByte = 0x16;
    // 0x000004E2 is 1250, the time of week 1.25 s in milliseconds.
    const Bytes ms{0x00, 0x00, 0x04, 0xE2};
    // 0xBFF8 followed by zeros is -1.5, the clock bias 1.5 with its sign turned.
    const Bytes clock{0xBF, 0xF8, 0, 0, 0, 0, 0, 0};
    const Bytes tail{0x3C, 0x8E, 0xFA, 0x35, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0};
    // In 0x84 the latitude bytes 0x3FE0 are 0.5, the received copy rather than 0.1. The height is
    // 100.0 (0x4059) for the ellipsoid options and 64.0 (0x4050) for the sea-level ones.
    const std::vector<ZEMPGoldenCase> cases = {
        {"0x83", 0x83, [&] { return reports->GenPosECEFDouble_0x83(fix.get()); },
         Cat({{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, {0xC0, 0, 0, 0, 0, 0, 0, 0}, {0x3F, 0xE0, 0, 0, 0, 0, 0, 0}, clock, ms})},
        {"0x84 ellipsoid", 0x84, [&] { return reports->GenPosLLADouble_0x84(fix.get(), ellipsoid); },
         Cat({{0x3F, 0xE0, 0, 0, 0, 0, 0, 0}, {0xBF, 0xD0, 0, 0, 0, 0, 0, 0}, {0x40, 0x59, 0, 0, 0, 0, 0, 0}, clock, ms})},
        {"0x84 sea level", 0x84, [&] { return reports->GenPosLLADouble_0x84(fix.get(), seaLevel); },
         Cat({{0x3F, 0xE0, 0, 0, 0, 0, 0, 0}, {0xBF, 0xD0, 0, 0, 0, 0, 0, 0}, {0x40, 0x50, 0, 0, 0, 0, 0, 0}, clock, ms})},
        {"0x8B00", 0x8B00, [&] { return reports->GenStatsSwitchA_0x8B00(ellipsoid); }, {1, 0, 0, 0, 0}},
        {"0x8B01", 0x8B01, [&] { return reports->GenStatsSwitchB_0x8B01(ellipsoid); }, {0, 0, 0, 0, 0}},
        {"0x8B02", 0x8B02, [&] { return reports->GenPositionStatsA_0x8B02(fix.get(), ellipsoid); },
         Cat({ms, {1, 0x40, 0, 0, 0}, {0x3F, 0xC0, 0, 0, 0x3F, 0, 0, 0, 0xBE, 0x80, 0, 0, 0x40, 0x40, 0, 0},
              {1, 0x40, 0x80, 0, 0, 0x3F, 0x80, 0, 0, 0x3F, 0x40, 0, 0}, tail})},
        {"0x8B03", 0x8B03, [&] { return reports->GenPositionStatsB_0x8B03(fix.get(), ellipsoid); },
         Cat({ms, {1, 0x40, 0, 0, 0},
              {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0, 0x40, 0x80, 0, 0, 0x40, 0xA0, 0, 0, 0x40, 0xC0, 0, 0},
              tail})},
    };
    CheckInBothFramings(reports, cases);
    // A missing fix gives no packet at all.
    EXPECT_EQ(reports->GenPosECEFDouble_0x83(nullptr), nullptr);
    EXPECT_EQ(reports->GenPosLLADouble_0x84(nullptr, ellipsoid), nullptr);
    EXPECT_EQ(reports->GenPositionStatsA_0x8B02(nullptr, ellipsoid), nullptr);
    EXPECT_EQ(reports->GenPositionStatsB_0x8B03(nullptr, ellipsoid), nullptr);
}

// The fixes each differential mode is told apart by.
struct FixKinds {
    PositionFix autonomous, differential, usable, precise;
    FixKinds()
    {
        autonomous.source = differential.source = eFixSourceOlix;
        differential.fixType = eFixOlixSbas;
        usable.source = precise.source = eFixSourceOvara;
        usable.fixType = eFixOvaraFloat;
        usable.quality = 1;
        precise.fixType = eFixOvaraFixed;
        precise.quality = PositionFix::kPreciseQuality;
        precise.precise = 1;
    }
};

TEST(ZEMPStatusReports, DifferentialModeCodeByModeAndFix)
{
    ZEMPReportsAlone reports;
    // Only the classic framing is decoded here.
    reports.SetNewerFraming(false);
    auto kinds = std::make_unique<FixKinds>();
    struct Row {
        const PositionFix* fix;
        uint8_t mode;
        uint8_t code;
    };
    // A mode is echoed as the code only when the fix fits it; otherwise the code is 0. For
    // example, mode 1 gives 1 with the differential fix but 0 with the autonomous one, and mode 4
    // gives 4 with the usable fix but 0 with the precise one. A missing fix always gives 0.
    const Row rows[] = {
        {nullptr, 2, 0}, {&kinds->precise, 8, 0}, {&kinds->differential, 0, 0},
        {&kinds->differential, 1, 1}, {&kinds->autonomous, 1, 0},
        {&kinds->autonomous, 2, 2}, {&kinds->differential, 3, 3}, {&kinds->usable, 5, 5}, {&kinds->precise, 7, 7},
        {&kinds->usable, 4, 4}, {&kinds->precise, 4, 0},
        {&kinds->usable, 6, 0}, {&kinds->precise, 6, 6},
    };
    for (const Row& row : rows) {
        OLIXPacketOut* packet = reports->GenDGPSMode_0x82(row.fix, row.mode, 0x1234);
        ASSERT_NE(packet, nullptr);
        const auto report =
            zempcheck::DecodeReport(Bytes(packet->GetData(), packet->GetData() + packet->GetLength()), 0x82);
        // The frame was copied into the bytes the decoder read, so the packet's reference is given
        // up right after decoding.
        packet->References().Release();
        ASSERT_TRUE(report);
        // The last argument, 0x1234, travels big-endian in the last two bytes.
        EXPECT_EQ(report->payload, (Bytes{row.code, 0, 0x12, 0x34})) << "mode " << int(row.mode);
    }
}

TEST(ZEMPStatusReports, CorrectionStateByFixType)
{
    ZEMPReportsAlone reports;
    auto fix = StatisticsFix();
    auto kinds = std::make_unique<FixKinds>();
    PositionFix preciseFix = kinds->precise;
    PositionFix floatFix = kinds->usable;
    floatFix.fixType = eFixOvaraFixed; // a fixed solution that is not precise
    PositionFix autonomous = *fix;
    autonomous.fixType = eFixOlixAutonomous;
    PositionFix sbas = *fix;
    sbas.fixType = eFixOlixSbasT1;
    LastCorrectionRecord bySubtype{};
    bySubtype.subtype = 3;
    bySubtype.flag = 0x03;
    LastCorrectionRecord byType = bySubtype;
    byType.type = 1;
    LastCorrectionRecord carrier{};
    carrier.subtype = 7;
    carrier.flag = 0x21;
    // The station 0x12345 appears only as its low 16 bits, 0x2345.
    const Bytes head{0x23, 0x45, 0x40, 0x04, 0, 0, 0, 0, 0, 0};
    const Bytes noStation{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes zeros(7, 0);
    const std::vector<ZEMPGoldenCase> cases = {
        {"station, subtype 3", 0x8F9A, [&] { return reports->GenFixSummary_0x8F9A(&bySubtype, fix.get()); },
         Cat({{0, 2}, head, {1, 0x49, 0}, zeros})},
        {"station, type 1", 0x8F9A, [&] { return reports->GenFixSummary_0x8F9A(&byType, fix.get()); },
         Cat({{0, 2}, head, {1, 0x11, 0}, zeros})},
        {"station without LastCorr", 0x8F9A, [&] { return reports->GenFixSummary_0x8F9A(nullptr, fix.get()); },
         Cat({{0, 2}, head, {0, 0, 0}, zeros})},
        {"SBAS", 0x8F9A, [&] { return reports->GenFixSummary_0x8F9A(&bySubtype, &sbas); },
         Cat({{0, 5}, head, {0, 0, 0}, zeros})},
        {"autonomous", 0x8F9A, [&] { return reports->GenFixSummary_0x8F9A(&bySubtype, &autonomous); },
         Cat({{0xFF, 0xFF}, head, {0, 0, 0}, zeros})},
        {"precise RTK", 0x8F9A, [&] { return reports->GenFixSummary_0x8F9A(&carrier, &preciseFix); },
         Cat({{0, 7}, noStation, {1, 0xC2, 1}, zeros})},
        {"fixed RTK, not precise", 0x8F9A, [&] { return reports->GenFixSummary_0x8F9A(&bySubtype, &floatFix); },
         Cat({{0, 6}, noStation, {1, 0x49, 0}, zeros})},
    };
    // The RTK rows carry no station (-1) and no age.
    CheckInBothFramings(reports, cases);
    // Without a fix there is no 0x8F9A packet.
    EXPECT_EQ(reports->GenFixSummary_0x8F9A(&bySubtype, nullptr), nullptr);
}

TEST(ZEMPStatusReports, ConfigurationAndModuleReports)
{
    ZEMPReportsAlone reports;
    DGPSConfigRecord dgps{};
    dgps.source = 3;
    dgps.byte10 = 0xFF;
    for (int i = 0; i < DGPSConfigRecord::kSbasSatellites; ++i)
        dgps.sbasSatellites[i] = static_cast<uint8_t>(i % 3);
    DGPSConfigRecord beacon = dgps;
    beacon.source = 4;
    DGPSConfigRecord other = dgps;
    other.source = 5;
    // The SV list starts with 39, then has one pair per SBAS satellite: number 120 + i, then the
    // value i % 3 stored for it.
    Bytes svList{39};
    for (int i = 0; i < DGPSConfigRecord::kSbasSatellites; ++i) {
        svList.push_back(static_cast<uint8_t>(120 + i));
        svList.push_back(static_cast<uint8_t>(i % 3));
    }
    ExtCorrectionRecord ext{0x01020304, 5, 6, 7, 8, 0x0910, 0x1112, 0x13};
    RFPowerRecord rf{0xAA, 0x01};
    auto config = std::make_unique<ConfigRecord>();
    std::memset(config.get(), 0, sizeof *config);
    config->Byte<103>() = 1;
    config->Byte<107>() = 1;
    config->Byte<165>() = 1;
    config->Byte<194>() = 1;
    config->Byte<211>() = 1;
    config->Byte<228>() = 1;
    AltimeterStatus altimeter;
    altimeter.calibrated = 1;
    altimeter.pressure = 101325.0f;
    altimeter.pressureTime = 999;
    altimeter.altitude = 12.5f;
    altimeter.values[0] = 1.0f;
    altimeter.values[1] = 2.0f;
    // The first byte is the code for the source: sources 3, 4 and 5 give 2, 3 and 4.
    auto dgpsConfig = [](uint8_t first) {
        Bytes payload(26, 0);
        payload[0] = first;
        payload[24] = 3;
        return payload;
    };
    const std::vector<ZEMPGoldenCase> cases = {
        {"0x8F89 source 3", 0x8F89, [&] { return reports->GenDGPSConfig_0x8F89(&dgps); }, dgpsConfig(2)},
        {"0x8F89 source 4", 0x8F89, [&] { return reports->GenDGPSConfig_0x8F89(&beacon); }, dgpsConfig(3)},
        {"0x8F89 other", 0x8F89, [&] { return reports->GenDGPSConfig_0x8F89(&other); }, dgpsConfig(4)},
        {"0x8FA500", 0x8FA500, [&] { return reports->GenSVList_0x8FA5(&dgps); }, svList},
        {"0x8FB201", 0x8FB201, [&] { return reports->GenFixAux_0x8FB201(ext); },
         {1, 2, 3, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0x13, 0, 0, 0, 7, 0, 0, 0, 8, 0x09, 0x10, 0x11, 0x12}},
        {"0x8FB102", 0x8FB102, [&] { return reports->GenModuleReport_0x8FB102(rf); }, {2, 1, 1, 0xAA, 0, 1, 2, 1, 0}},
        {"0x8FB103", 0x8FB103, [&] { return reports->GenConfigReport_0x8FB103(*config); },
         {5, 1, 0x05, 3, 0x02, 2, 0x01, 5, 0x0C, 6, 0x00}},
        {"0x9C00", 0x9C00, [&] { return reports->GenAuxFix_0x9C00(1000, altimeter); },
         {0, 0, 0x03, 0xE8, 0x47, 0xC5, 0xE6, 0x80, 0x41, 0x48, 0, 0, 0x40, 0, 0, 0, 0x3F, 0x80, 0, 0, 1}},
    };
    CheckInBothFramings(reports, cases);
    // A missing record gives no packet.
    EXPECT_EQ(reports->GenDGPSConfig_0x8F89(nullptr), nullptr);
    EXPECT_EQ(reports->GenSVList_0x8FA5(nullptr), nullptr);
}

TEST(ZEMPStatusReports, SatellitePositionsAndSignalStates)
{
    ZEMPReportsAlone reports;
    auto m = zemptest::EmptyEpoch();
    // GPS 5: first signal valid at 45.0 dB-Hz; second signal flagged 0x06 at 30.0.
    zemptest::PutSatellite(*m, 0, 5, 0, {{3, 0, 450, 1, 1}, {6, 0x06, 300, 2, 0}});
    // SBAS 133: first signal neither valid nor flagged.
    ChannelBlock& sbas = zemptest::PutSatellite(*m, 2, 133, 1, {{3, 0, 380, 1, 0}});
    // 0.25f and 2.0f show up in the SBAS row as 0x3E800000 and 0x40000000.
    sbas.elevation = 0.25f;
    sbas.azimuth = 2.0f;
    sbas.pageSends = 0;
    // Galileo 11 without a first signal, and a satellite of a system the module does not define.
    zemptest::PutSatellite(*m, 5, 11, 3, {});
    zemptest::PutSatellite(*m, 7, 9, 7, {});
    const Bytes time{0x48, 0xA8, 0xC0, 0x08}; // 345600.25 s
    const Bytes gps{0, 5, 1, 1, 0x3F, 0, 0, 0, 0x40, 0x60, 0, 0, 0, 0};
    const Bytes sbasRow{2, 133, 4, 0, 0x3E, 0x80, 0, 0, 0x40, 0, 0, 0, 0, 0};
    const Bytes galileo{5, 11, 2, 1, 0x3F, 0, 0, 0, 0x40, 0x60, 0, 0, 0, 0};
    const Bytes unknown{7, 9, 0, 1, 0x3F, 0, 0, 0, 0x40, 0x60, 0, 0, 0, 0};
    const std::vector<ZEMPGoldenCase> cases = {
        {"all", 0x8FB100, [&] { return reports->GenSatReport_0x8FB100(0, 3, 2, 4, 0, m.get()); },
         Cat({{3}, time, {2, 0, 0}, gps, sbasRow, galileo, unknown})},
        {"SBAS selector", 0x8FB100, [&] { return reports->GenSatReport_0x8FB100(0, 1, 1, 4, 4, m.get()); },
         Cat({{1}, time, {1, 0, 0}, sbasRow})},
        {"one satellite", 0x8FB100, [&] { return reports->GenSatReport_0x8FB100(11, 1, 1, 1, 0, m.get()); },
         Cat({{1}, time, {1, 0, 0}, galileo})},
        {"no blocks", 0x8FB100, [&] { return reports->GenSatReport_0x8FB100(0, 3, 0, 4, 0, m.get()); },
         Cat({{3}, time, {0, 0, 0}})},
        {"no measurement", 0x8FB100, [&] { return reports->GenSatReport_0x8FB100(0, 0, 0, 0, 0, nullptr); },
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"GPS group 1", 0x8FB101, [&] { return reports->GenSatReportDetail_0x8FB101(0, 1, 0, 0, 1, *m); },
         Cat({{0, 1}, time, {1, 1, 0}, {0, 5, 0x01, 0xC2, 1, 0}})},
        {"GPS group 2", 0x8FB101, [&] { return reports->GenSatReportDetail_0x8FB101(0, 1, 1, 0, 2, *m); },
         Cat({{1, 1}, time, {1, 2, 0}, {0, 5, 0x01, 0x2C, 6, 0}})},
        {"GPS group 8 without SAIF", 0x8FB101, [&] { return reports->GenSatReportDetail_0x8FB101(0, 1, 2, 0, 8, *m); },
         Cat({{2, 1}, time, {1, 8, 0}, {0, 5, 0, 0, 0, 0}})},
        {"SBAS group 1", 0x8FB101, [&] { return reports->GenSatReportDetail_0x8FB101(0, 1, 3, 1, 1, *m); },
         Cat({{3, 1}, time, {4, 1, 0}, {2, 133, 0x01, 0x7C, 4, 0}})},
        {"Galileo without signal", 0x8FB101, [&] { return reports->GenSatReportDetail_0x8FB101(0, 1, 4, 3, 1, *m); },
         Cat({{4, 1}, time, {2, 1, 0}, {5, 11, 0, 0, 0, 0}})},
        {"undefined system", 0x8FB101, [&] { return reports->GenSatReportDetail_0x8FB101(0, 1, 5, 7, 1, *m); },
         Cat({{5, 1}, time, {1, 0}, {7, 9, 0, 0, 0, 0}})},
    };
    // The undefined system's detail has a header one byte shorter ({1, 0}) than the other systems'
    // details.
    CheckInBothFramings(reports, cases);
}

} // namespace
