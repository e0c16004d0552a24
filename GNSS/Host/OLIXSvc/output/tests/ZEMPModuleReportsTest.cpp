// Reports that carry module data: golden payloads in both framings, read back by the independent
// decoder, and the records that have no report.
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "ZEMPAlmanacRecord.h"
#include "ZEMPReportDecoder.h"
#include "ZEMPReportPayload.h"
#include "ZEMPReportsAlone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using zempcheck::Bytes;

// SetUp fills each record with distinct values so that each field lands on recognisable bytes of
// the golden payloads.
class ZEMPModuleReportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        KeplerAlmanac& k = almanac.kepler;
        almanac.satelliteNumber = 7;
        // FillKeplerOrbit sets the orbit values; only the time, week and satellite number are set
        // by hand.
        FillKeplerOrbit(k);
        k.almanacTimeValue = 61440.0f;
        k.week = 2300;
        for (uint8_t i = 0; i < 32; ++i)
            health.health[i] = static_cast<uint8_t>(i + 1);
        const double a0 = 1.5e-9;
        // The double's bytes are copied, as they lie in memory, into the raw field bytes0.
        std::memcpy(utc.bytes0, &a0, sizeof a0);
        utc.value8 = 0xA1B2C3D4;
        utc.leapSeconds = 18;
        utc.referenceTime = 503808.0f;
        utc.referenceWeek = 2300;
        utc.leapChangeWeek = 2301;
        utc.leapChangeDay = 7;
        utc.leapSecondsAfterChange = 19;
        config.operatingParameter = 4;
        config.elevationMask = 0.17453292f;
        config.signalMask = 35.0f;
        config.pdopMask = 6.0f;
        config.floatSetting4 = 2.5f;
        // These two config bytes, together with egpsSwitch 1, form the first four bytes 1, 0, 3, 9
        // of the 0x4C02 payload.
        config.Byte<92>() = 3;
        config.Byte<317>() = 9;
        features.egpsSwitch = 1;
        // Only the low 16 bits of value1 and value2 appear in the 0x4C10 payload, as 0x56 0x78 and
        // 0x80 0x01.
        status.value1 = 0x12345678;
        status.byte4 = 0xFE;
        status.bytes[0] = 1;
        status.value2 = 0xFFFF8001;
        // -3 appears as 0xFF 0xFD, its 16-bit two's complement, at the head of the 0x4C11 payload.
        antenna.antennaValue = -3;
        version.platformHigh = 3;
        version.platformLow = 7;
        version.firmwareMajor = 1;
        version.firmwareMinor = 2;
        // In the 0x4502 payload the build appears as the four bytes 0, 0, 0x12, 0x34, and the
        // years 2025 and 2026 as 0x07E9 and 0x07EA.
        version.firmwareBuild = 0x1234;
        version.firmwareMonth = 2;
        version.firmwareDay = 16;
        version.firmwareYear = 2025;
        version.serviceMajor = 4;
        version.serviceMinor = 2;
        version.serviceBuild = 0x9A;
        version.serviceMonth = 11;
        version.serviceDay = 30;
        version.serviceYear = 2026;
    }
    Bytes Payload(OLIXPacketOut* packet, uint32_t id, int idBytes) { return ReportPayload(packet, id, idBytes); }

    ZEMPReportsAlone reports;
    AlmanacRecord almanac{};
    AlmanacHealthRecord health{};
    UTCParameters utc{};
    ConfigRecord config{};
    FeatureConfigRecord features{};
    HealthRecord status{};
    AntennaConfigRecord antenna{};
    ReceiverVersionBlock version;
};

TEST_F(ZEMPModuleReportsTest, GoldenPayloadsInBothFramings)
{
    const Bytes almanacPayload{0x07, 0x47, 0x70, 0x00, 0x00, 0x08, 0xFC, 0x3C, 0x23, 0xD7, 0x0A, 0x47, 0x70,
                               0x00, 0x00, 0x3E, 0x99, 0x99, 0x9A, 0xB2, 0x09, 0x70, 0x5F, 0x45, 0xA1, 0x0C,
                               0xCD, 0x3F, 0x8C, 0xCC, 0xCD, 0x3F, 0x33, 0x33, 0x33, 0xC0, 0x20, 0x00, 0x00};
    Bytes gpsHealth;
    for (uint8_t i = 1; i <= 32; ++i)
        gpsHealth.push_back(i);
    GPSMessageRecord message{};
    Bytes messageBytes;
    for (uint8_t i = 0; i < 23; ++i)
        message.message[i] = static_cast<uint8_t>(0x30 + i);
    for (uint8_t i = 0; i < 22; ++i) // the last of the 23 message bytes stays out
        messageBytes.push_back(static_cast<uint8_t>(0x30 + i));
    struct Case {
        uint32_t id;
        int idBytes;
        // Building inside a lambda makes a new packet on each framing pass.
        std::function<OLIXPacketOut*()> build;
        Bytes payload;
    };
    // One generator can give different ids: GenAlmanacHealth_0x49 with 0 is read under 0x49 with
    // all 32 entries, and with 4 under the two-byte id 0x4901 with five bytes.
    const Case cases[] = {
        {0x40, 1, [&] { return reports->GenAlmanac_0x40(almanac); }, almanacPayload},
        {0x48, 1, [&] { return reports->GenGPSMessage_0x48(message); }, messageBytes},
        {0x49, 1, [&] { return reports->GenAlmanacHealth_0x49(health, 0); }, gpsHealth},
        {0x4901, 2, [&] { return reports->GenAlmanacHealth_0x49(health, 4); }, {1, 2, 3, 4, 5}},
        {0x4F, 1, [&] { return reports->GenUTCParams_0x4F(utc); },
         {0x3E, 0x19, 0xC5, 0x11, 0xDC, 0x3A, 0x41, 0xDF, 0xA1, 0xB2, 0xC3, 0xD4, 0x00,
          0x12, 0x48, 0xF6, 0x00, 0x00, 0x08, 0xFC, 0x08, 0xFD, 0x00, 0x07, 0x00, 0x13}},
        {0x4C, 1, [&] { return reports->GenOperatingParams_0x4C(config); },
         {0x04, 0x3E, 0x32, 0xB8, 0xC2, 0x42, 0x0C, 0x00, 0x00, 0x40, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0x4C01, 2, [&] { return reports->GenSmartSettings_0x4C01(config); }, {0x40, 0x20, 0x00, 0x00}},
        {0x4C02, 2, [&] { return reports->GenFeatureSwitches_0x4C02(features, config); }, {1, 0, 3, 9, 0, 0, 0, 0}},
        {0x4C10, 2, [&] { return reports->GenConfigStatus_0x4C10(status); },
         {0x56, 0x78, 0xFF, 0xFE, 0x00, 0x01, 0x80, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x4C11, 2, [&] { return reports->GenAntennaSwitches_0x4C11(antenna); },
         {0xFF, 0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x46, 1, [&] { return reports->GenHealth_0x46(5, 6); }, {5, 6}},
        {0x4B, 1, [&] { return reports->GenReceiverStatus_0x4B(0x1234, 7); }, {0x34, 7, 0}},
        {0x4502, 2, [&] { return reports->GenVersionDetail_0x4502(version); },
         {3, 7, 1, 2, 0, 0, 0x12, 0x34, 2, 16, 0x07, 0xE9, 4, 2, 0, 0, 0, 0x9A, 11, 30, 0x07, 0xEA,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Both framings must give the same payloads; the id and its byte count tell ReportPayload
    // which report to expect.
    for (bool newer : {false, true}) {
        reports.SetNewerFraming(newer);
        for (const Case& c : cases)
            EXPECT_EQ(Payload(c.build(), c.id, c.idBytes), c.payload) << std::hex << c.id << (newer ? " newer" : "");
    }
}

TEST_F(ZEMPModuleReportsTest, SatelliteDataForms)
{
    IonoRecord iono{};
    for (uint32_t i = 0; i < 8; ++i)
        iono.coefficients[i] = (i + 1) << 24 | (0x10 + i);
    health.byte0 = 0xA0;
    health.lastByte = 0xA1;
    status.bytes[3] = 0x5A;
    status.word = 0x0102;
    const Bytes utcValues{0x3E, 0x19, 0xC5, 0x11, 0xDC, 0x3A, 0x41, 0xDF, 0xA1, 0xB2, 0xC3, 0xD4, 0x00,
                          0x12, 0x48, 0xF6, 0x00, 0x00, 0x08, 0xFC, 0x08, 0xFD, 0x00, 0x07, 0x00, 0x13};
    // The fourth byte, 40, is the 44-byte payload less its four leading bytes; the same rule gives
    // 38, 37 and 10 below, and the loop checks it on each payload.
    Bytes ionoPayload{2, 4, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint8_t i = 0; i < 8; ++i)
        ionoPayload.insert(ionoPayload.end(), {uint8_t(i + 1), 0, 0, uint8_t(0x10 + i)});
    Bytes utcPayload{2, 5, 0, 38, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    utcPayload.insert(utcPayload.end(), utcValues.begin(), utcValues.end());
    Bytes gpsHealth{2, 3, 0, 37, 0xA0};
    for (uint8_t i = 1; i <= 32; ++i)
        gpsHealth.push_back(i);
    gpsHealth.insert(gpsHealth.end(), {0xA1, 0x5A, 0x01, 0x02});
    // System 11 carries five health entries where system 3 carries 32; the bytes around them are
    // the same.
    const Bytes qzssHealth{2, 11, 0, 10, 0xA0, 1, 2, 3, 4, 5, 0xA1, 0x5A, 0x01, 0x02};
    struct Case {
        const char* name;
        std::function<OLIXPacketOut*()> build;
        Bytes payload;
    };
    const Case cases[] = {
        {"status", [&] { return reports->GenSatDataStatus_0x58(3, 2, 33); }, {3, 2, 33}},
        {"iono", [&] { return reports->GenSatDataIono_0x58(iono); }, ionoPayload},
        {"utc", [&] { return reports->GenSatDataUTC_0x58(utc); }, utcPayload},
        {"gps health", [&] { return reports->GenSatDataHealth_0x58(3, health, status); }, gpsHealth},
        {"qzss health", [&] { return reports->GenSatDataHealth_0x58(11, health, status); }, qzssHealth},
    };
    for (bool newer : {false, true}) {
        reports.SetNewerFraming(newer);
        for (const Case& c : cases) {
            const Bytes payload = Payload(c.build(), 0x58, 1);
            EXPECT_EQ(payload, c.payload) << c.name;
            // The status payload starts with 3, not 2, so the length rule is not applied to it.
            if (payload.size() > 4 && payload[0] == 2) {
                EXPECT_EQ(payload[3], payload.size() - 4) << c.name << ": the length byte counts what follows";
            }
        }
    }
    // System 4 gives no health packet, while 3 and 11 do.
    EXPECT_EQ(reports->GenSatDataHealth_0x58(4, health, status), nullptr);
}

TEST_F(ZEMPModuleReportsTest, SatelliteMasksBySystem)
{
    struct Case {
        uint8_t system, count;
        Bytes payload;
        bool logged;
    };
    // The second payload byte follows the system, with 0 to 5 giving 1, 4, 3, 2, 5 and 6; system 7
    // is unknown, logged once and sent as 0. The masks follow the count, one byte each.
    const Case cases[] = {
        {0, 3, {1, 1, 3, 1, 0, 1}, false}, {1, 2, {1, 4, 2, 1, 0}, false}, {2, 1, {1, 3, 1, 1}, false},
        {3, 0, {1, 2, 0}, false},          {4, 1, {1, 5, 1, 1}, false},    {5, 1, {1, 6, 1, 1}, false},
        {7, 2, {1, 0, 2, 1, 0}, true},
    };
    SVMaskRecord masks{};
    for (int i = 0; i < SVMaskRecord::kMaxMasks; ++i)
        masks.masks[i] = static_cast<uint8_t>(i % 2 == 0);
    for (bool newer : {false, true}) {
        reports.SetNewerFraming(newer);
        for (const Case& c : cases) {
            // A new capture for each call, so each count covers only that report.
            LogCapture log;
            masks.system = c.system;
            masks.count = c.count;
            EXPECT_EQ(Payload(reports->GenSVMasks0x5901(masks), 0x5901, 2), c.payload) << int(c.system);
            EXPECT_EQ(log.Count("GenSVMasks0x5901() - Unknown sat type!"), c.logged ? 1u : 0u) << int(c.system);
        }
    }
    masks.system = 0;
    masks.count = 255;
    // A count of 255 is cut to 39 masks, and the count byte says 39 as well.
    const Bytes all = Payload(reports->GenSVMasks0x5901(masks), 0x5901, 2);
    ASSERT_EQ(all.size(), 3u + 39);
    EXPECT_EQ(all[2], 39) << "never more masks than the record holds";
}

TEST_F(ZEMPModuleReportsTest, AlmanacIdBySystemAndInvalidAlmanac)
{
    reports.SetNewerFraming(false);
    // Systems 0, 4, 3 and 5 map to ids 0x40, 0x4001, 0x4002 and 0x4003, and ids above 0xFF take
    // two id bytes; each gives a 39-byte payload.
    const std::pair<uint8_t, uint32_t> systems[] = {{0, 0x40}, {4, 0x4001}, {3, 0x4002}, {5, 0x4003}};
    for (const auto& [system, id] : systems) {
        almanac.systemIndex = system;
        EXPECT_EQ(Payload(reports->GenAlmanac_0x40(almanac), id, id > 0xFF ? 2 : 1).size(), 39u) << int(system);
    }
    // Systems 1, 2, 6 and 255 give no almanac.
    for (uint8_t system : {1, 2, 6, 255}) {
        almanac.systemIndex = system;
        EXPECT_EQ(reports->GenAlmanac_0x40(almanac), nullptr) << int(system);
    }
    almanac.systemIndex = 0;
    // A negative almanac time keeps the satellite number and that time (-1.0 as a big-endian
    // float) and zeroes the rest of the 39 bytes.
    almanac.kepler.almanacTimeValue = -1.0f;
    Bytes expected{0x07, 0xBF, 0x80, 0x00, 0x00, 0x00, 0x00};
    expected.resize(39, 0);
    EXPECT_EQ(Payload(reports->GenAlmanac_0x40(almanac), 0x40, 1), expected);
    // A second argument of 1 gives no health packet, where 0 and 4 did.
    EXPECT_EQ(reports->GenAlmanacHealth_0x49(health, 1), nullptr);
}

} // namespace
