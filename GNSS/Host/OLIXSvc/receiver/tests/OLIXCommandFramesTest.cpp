// Every command builder against the module port: the frame it sends, byte for byte as written here
// from the frame and payload layouts, the response it then awaits, and that response taken as its
// answer, after which the sender goes on to the next command.
#include "CommandFrame.h"
#include "SenderFixture.h"

#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/FixPackets.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace olixtest;
using namespace olixtest::frames;

constexpr uint32_t kPort = 7;

// Stored packets with a few distinctive fields, among them 0x80 bytes that go out doubled and
// record fields that no payload carries.
struct Stored {
    Stored()
    {
        UTCRecord& u = utc.GetRecord();
        u.bytes0[0] = 0xAA;
        u.value8 = 0x01020304;
        u.referenceTime = 1.0f;
        u.leapSeconds = 18;
        u.referenceWeek = 2300;
        u.leapChangeWeek = -1;
        u.byte26 = 7;

        iono.GetRecord().coefficients[0] = 0x04030201;
        iono.GetRecord().coefficients[7] = 0x80;
        iono.GetRecord().byte32 = 0x80;

        AlmanacRecord& g = gpsAlmanac.GetRecord();
        g.satelliteNumber = 12;
        g.systemIndex = 0;
        g.kepler.eccentricity = 0.5f;
        g.kepler.week = 2300;
        g.kepler.health = 0x0180;

        // Stored under a stale sub-ID: the record's system index (GLONASS) decides the layout.
        AlmanacRecord& r = glonassAlmanac.GetRecord();
        r.satelliteNumber = 5;
        r.systemIndex = 2;
        r.glonass.values2[0] = 1.0;
        r.glonass.word66 = 0x0102;
        r.glonass.byte68 = 3;
        r.glonass.byte69 = 4;
        r.glonass.byte70 = 5;
        r.glonass.byte71 = -1;

        AlmanacHealthRecord& h = health.GetRecord();
        h.byte0 = 1;
        for (uint8_t i = 0; i < AlmanacHealthRecord::kGpsSatellites; ++i)
            h.health[i] = static_cast<uint8_t>(i + 1);
        h.lastByte = 0x80;

        ConfigRecord& c = config.GetRecord();
        c.positionMode = 1;
        c.dgpsMode = 2;
        c.operatingParameter = 3;
        c.Byte<78>() = 0x44;
        c.Byte<90>() = 0x80;
        c.byte91 = 0x55;
        c.bytes92to95[0] = 9;
        c.bytes92to95[1] = 10;
        c.bytes92to95[2] = 11;
        c.bytes92to95[3] = 12;
        c.wordSettingA = 0x1FF;
        c.settingTable[0][3] = 7;
        c.settingTable[6][25] = 9;
        c.doubleSetting = 2.0;
        c.wordSettingB = 0x102;
        c.shortSettings[0] = 1;
        c.shortSettings[1] = -1;
        c.correctionAgeLimits[0] = 60;
        c.correctionAgeLimits[1] = 99;
        c.correctionAgeLimits[7] = 30;
        c.bytes317to319[0] = 0x11;
        c.bytes317to319[1] = 0x12;
        c.bytes317to319[2] = 0x13;
        c.byte336 = 0x21;
        c.elevationMask = 0.25f;
        c.signalMask = 1.0f;
        c.floatSettings9to12[3] = -2.0f;
        c.byte345 = 0x31;
        config.SetSubId(1);

        DGPSConfigRecord& d = dgps.GetRecord();
        d.stationId = -2;
        d.source = 3;
        d.byte7 = 4;
        d.field8 = 0xBEEF;
        d.byte10 = 5;
        d.sbasSatellites[0] = 1;
        d.sbasSatellites[38] = 0x80;
        d.byte50 = 6;
        d.byte51 = 7;

        feature.GetRecord().egpsSwitch = 1;

        mask.GetRecord().system = 2;
        mask.GetRecord().count = 3;
        mask.GetRecord().masks[0] = 1;
        mask.GetRecord().masks[2] = 1;

        antenna.GetRecord().antennaValue = -1;
        antenna.GetRecord().antennaByte = -3;

        FixRecord& f = fix.GetRecord();
        f.latitude = 1.0;
        f.longitude = -0.5;
        f.altitude = 99.0;
        f.ellipsoidHeight = 100.25;
        f.clockDrift = 0.5f;
    }

    CUTCPacket utc;
    CIonoPacket iono;
    CAlmanacPacket gpsAlmanac;
    CAlmanacPacket glonassAlmanac;
    CAlmanacHealthPacket health;
    CConfigPacket config;
    CDGPSConfigPacket dgps;
    CFeatureConfigPacket feature;
    CSVMaskPacket mask;
    CAntennaConfigPacket antenna;
    CFixPacket fix;
};

// 300 correction bytes, two of them 0x80.
Bytes CorrectionBlock()
{
    Bytes block;
    for (uint32_t i = 0; i < 300; ++i)
        block.push_back(static_cast<uint8_t>(i * 7 % 128));
    block[10] = 0x80;
    block[200] = 0x80;
    return block;
}

// Bytes 60 to 90 of the stored configuration, as the full form carries them.
Bytes ConfigBytes60To90()
{
    Bytes bytes = Zeros(31);
    bytes[0] = 1;
    bytes[1] = 2;
    bytes[2] = 3;
    bytes[78 - 60] = 0x44;
    bytes[90 - 60] = 0x80;
    return bytes;
}

const Bytes kOne{0x00, 0x00, 0x80, 0x3F};       // 1.0f
const Bytes kHalf{0x00, 0x00, 0x00, 0x3F};      // 0.5f
const Bytes kOneDouble{0, 0, 0, 0, 0, 0, 0xF0, 0x3F};

struct CommandCase {
    const char* name;
    void (*build)(COLIXOutputHandler&, Stored&);
    uint8_t id;
    uint8_t subId;
    Bytes payload;
    uint8_t awaitedId = 0; // 0: awaits nothing
    uint8_t awaitedSubId = 0;
    uint32_t measRate = 0; // OLIX_MEAS_RATE written to the configuration file; 0: none written
    bool answerable = true; // no module packet of the awaited kind exists
};

const CommandCase kCases[] = {
    {"UTC", [](COLIXOutputHandler& h, Stored& s) { h.SendUTC(kPort, s.utc); }, 101, 0,
        Cat({{0xAA}, Zeros(7), {0x04, 0x03, 0x02, 0x01}, kOne, {0x12, 0x00}, {0xFC, 0x08}, {0xFF, 0xFF},
            Zeros(4), {0x07}}),
        7, 0},
    {"Iono", [](COLIXOutputHandler& h, Stored& s) { h.SendIono(kPort, s.iono); }, 102, 0,
        Cat({{0x01, 0x02, 0x03, 0x04}, Zeros(24), {0x80, 0, 0, 0}, {0x80}}), 8, 0},
    {"GpsAlmanac", [](COLIXOutputHandler& h, Stored& s) { h.SendAlmanac(kPort, s.gpsAlmanac); }, 103, 0,
        Cat({{12, 0}, kHalf, Zeros(36), Zeros(24), Zeros(4), {0xFC, 0x08}, Zeros(2), Zeros(3), {0x80, 0x01}}), 5, 0},
    {"GlonassAlmanac",
        [](COLIXOutputHandler& h, Stored& s) {
            s.glonassAlmanac.SetSubId(0);
            h.SendAlmanac(kPort, s.glonassAlmanac);
        },
        103, 1, Cat({{5, 2}, kOneDouble, Zeros(56), {0x02, 0x01}, {3, 4, 5, 0xFF}}), 5, 1},
    {"AlmanacHealth", [](COLIXOutputHandler& h, Stored& s) { h.SendAlmanacHealth(kPort, s.health); }, 104, 0,
        Cat({{1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                     28, 29, 30, 31, 32},
            {0x80}}),
        10, 0},
    {"FullConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendConfig(kPort, s.config, 0x1D, 1); }, 107, 1,
        Cat({{0x1D, 0, 0, 0}, ConfigBytes60To90(), {10, 11, 12}, {0xFF}, {2}, {0, 3, 7, 6, 25, 9},
            {0, 0, 0, 0, 0, 0, 0, 0x40}, {0x02}, {0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0}, {0x3C, 0x00}, {0x1E, 0x00},
            {9}, {0x11, 0x12, 0x13}, {0x21}, {0x00, 0x00, 0x80, 0x3E}, Zeros(4), kOne, Zeros(24), Zeros(12), {0, 0, 0, 0xC0}, {0x31}}),
        19, 1},
    // An elevation mask of 0.25 rad is 1432.39 hundredths of a degree.
    {"MiniConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendConfig(kPort, s.config, 0x2C, 2); }, 107, 2,
        Cat({{0x2C, 0, 0, 0}, {0x98, 0x05}, {0x64, 0x00}, {0x00, 0x00}, {0x3C, 0x00}, {9, 0x11, 0x12},
            {1, 2, 3, 0, 0, 0}, {0x44}}),
        19, 2},
    {"ConfigOfAnotherForm", [](COLIXOutputHandler& h, Stored& s) { h.SendConfig(kPort, s.config, 0x2C, 3); }, 107,
        3, {}, 19, 3, 0, false},
    {"DGPSConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendDGPSConfig(kPort, s.dgps, 0x1234); }, 108, 0,
        Cat({{0x34, 0x12, 0, 0}, {0xFE, 0xFF}, {3, 4, 5}, {1}, Zeros(37), {0x80}, {6, 7}}), 22, 0},
    {"FeatureConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendFeatureConfig(kPort, s.feature, 0x22); }, 109,
        0, {0x22, 0, 0, 0, 1, 0}},
    {"AltitudeAiding", [](COLIXOutputHandler& h, Stored&) { h.SendAltitudeAiding(kPort, 100.0f, 2.0f, 1); }, 110, 0,
        {0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0x00, 0x40, 0x01}},
    {"AltitudeWithdrawn", [](COLIXOutputHandler& h, Stored&) { h.SendAltitudeAiding(kPort, 0.0f, 0.0f, 0); }, 110, 0,
        Zeros(9)},
    {"StartupBegins", [](COLIXOutputHandler& h, Stored&) { h.SendStartupMode(kPort, 5); }, 114, 0, {1}},
    {"StartupComplete", [](COLIXOutputHandler& h, Stored&) { h.SendStartupMode(kPort, 0); }, 114, 0, {0}},
    {"ForceTrack", [](COLIXOutputHandler& h, Stored&) { h.SendForceTrackCommand(kPort, 3, 17, 2, 0x80); }, 115, 0,
        {3, 17, 2, 0x80}},
    {"SVMask", [](COLIXOutputHandler& h, Stored& s) { h.SendSVMask(kPort, s.mask); }, 116, 0, {2, 3, 1, 0, 1}},
    {"DiagConfig", [](COLIXOutputHandler& h, Stored&) { h.SendDiagConfig(kPort, 1, 2, 0x01000800); }, 117, 0,
        {1, 2, 0x00, 0x08, 0x00, 0x01}, 17, 0},
    {"AidingWithoutFixAtRate1", [](COLIXOutputHandler& h, Stored&) { h.SendAidingData(kPort, 2300, 345678000, -18, nullptr); },
        118, 0, {0xFC, 0x08, 0xB0, 0xA0, 0x9A, 0x14, 0xEE, 0xFF, 0xE8, 0x03, 0x00}, 0, 0, 1},
    {"AidingWithFixAtRate2", [](COLIXOutputHandler& h, Stored& s) { h.SendAidingData(kPort, 2300, 345678000, -18, &s.fix); },
        118, 0,
        Cat({{0xFC, 0x08, 0xB0, 0xA0, 0x9A, 0x14, 0xEE, 0xFF, 0xF4, 0x01, 0x01}, kOneDouble,
            {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}, {0, 0, 0, 0, 0, 0x10, 0x59, 0x40}, kHalf}),
        0, 0, 2},
    {"AidingAtRate4", [](COLIXOutputHandler& h, Stored&) { h.SendAidingData(kPort, 1, 2, 3, nullptr); }, 118, 0,
        {1, 0, 2, 0, 0, 0, 3, 0, 0xE8, 0x03, 0}, 0, 0, 4},
    {"AidingAtRate5", [](COLIXOutputHandler& h, Stored&) { h.SendAidingData(kPort, 1, 2, 3, nullptr); }, 118, 0,
        {1, 0, 2, 0, 0, 0, 3, 0, 0xC8, 0x00, 0}, 0, 0, 5},
    {"AidingAtRate10", [](COLIXOutputHandler& h, Stored&) { h.SendAidingData(kPort, 1, 2, 3, nullptr); }, 118, 0,
        {1, 0, 2, 0, 0, 0, 3, 0, 0x64, 0x00, 0}, 0, 0, 10},
    {"CorrectionData",
        [](COLIXOutputHandler& h, Stored&) {
            const Bytes block = CorrectionBlock();
            h.SendCorrectionData(block.data(), static_cast<uint32_t>(block.size()));
        },
        120, 0, Cat({{0x2C, 0x01}, CorrectionBlock()})},
    {"AntennaConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendAntennaConfig(kPort, s.antenna, 0x7C); }, 127, 0,
        {0x7C, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}},
    {"AlmanacOfGlonass", [](COLIXOutputHandler& h, Stored&) { h.RequestAlmanac(kPort, 5, 2); }, 204, 1, {5, 2}, 5, 1},
    {"AlmanacOfSbas", [](COLIXOutputHandler& h, Stored&) { h.RequestAlmanac(kPort, 5, 1); }, 204, 2, {5, 1}, 5, 2},
    {"AlmanacOfUnknownSystem", [](COLIXOutputHandler& h, Stored&) { h.RequestAlmanac(kPort, 5, 9); }, 204, 0, {5, 9},
        5, 0},
    {"NavOfGps", [](COLIXOutputHandler& h, Stored&) { h.RequestNav(kPort, 24, 0); }, 206, 0, {24, 0}, 6, 0},
    {"NavOfGlonass", [](COLIXOutputHandler& h, Stored&) { h.RequestNav(kPort, 24, 2); }, 206, 1, {24, 2}, 6, 1},
    {"RequestConfig", [](COLIXOutputHandler& h, Stored&) { h.RequestConfig(kPort, 0x2C); }, 208, 2,
        {0x2C, 0, 0, 0}, 19, 2},
    {"RequestDGPSConfig", [](COLIXOutputHandler& h, Stored&) { h.RequestDGPSConfig(kPort, 0x41); }, 209, 0,
        {0x41, 0, 0, 0}, 22, 0},
    {"Reset", [](COLIXOutputHandler& h, Stored&) { h.SendResetCommand(kPort); }, 210, 0, {}},
    {"Command211", [](COLIXOutputHandler& h, Stored&) { h.SendCommand211(kPort); }, 211, 0, {}},
    {"RequestHealth", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kPort, 201); }, 201, 0, {}, 15, 0},
    {"RequestUTC", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kPort, 202); }, 202, 0, {}, 7, 0},
    {"RequestIono", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kPort, 203); }, 203, 0, {}, 8, 0},
    {"RequestAlmanacHealth", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kPort, 205); }, 205, 0, {}, 10, 0},
    {"RequestPlatform", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kPort, 207); }, 207, 0, {}, 18, 0},
    {"RequestOfAClient", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kPort, 212); }, 212, 0, {}},
    {"KeepAlive", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kPort, 215); }, 215, 0, {}, 17, 0},
};

void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommandFrames : public SenderFixture, public testing::WithParamInterface<CommandCase> {
protected:
    void WriteMeasurementRate(uint32_t rate)
    {
        const auto folder = root.Path() / "Windows" / "OLIXData";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Config.txt") << "OLIX_MEAS_RATE = " << rate << "\n";
    }
};

// "id/sub-ID" as the log lines print them.
std::string Ids(unsigned id, unsigned subId)
{
    return std::to_string(id) + "/" + std::to_string(subId);
}

TEST_P(CommandFrames, SendsItsFrameAndTakesItsResponseAsTheAnswer)
{
    const CommandCase& c = GetParam();
    if (c.measRate)
        WriteMeasurementRate(c.measRate);
    Start();
    Stored stored;
    c.build(*handler, stored);

    const Bytes frame = CommandFrame(c.id, c.subId, c.payload);
    ASSERT_TRUE(WaitSends(1)) << LogText(log);
    EXPECT_EQ(Frames().front(), frame);
    // Correction data has no port argument: its destination stays "the module port".
    char sent[96];
    std::snprintf(sent, sizeof sent, "SendOLIX: %u/%u/%u, len: %zu 0x%x", c.id == 120 ? 65535u : kPort, c.id, c.subId,
        frame.size(), FrameChecksum(frame));
    EXPECT_TRUE(log.WaitFor(sent)) << LogText(log);

    if (c.awaitedId) {
        EXPECT_TRUE(handler->IsResponsePending(c.awaitedId));
        EXPECT_TRUE(Logged(log, "Expecting [1] response of 7/" + Ids(c.awaitedId, c.awaitedSubId) + " to request 7/" +
                                    Ids(c.id, c.subId) + " "))
            << LogText(log);
        if (!c.answerable)
            return;
        Answer(c.awaitedId, c.awaitedSubId, ResponsePayload(c.awaitedId, c.awaitedSubId, c.id, c.subId));
        EXPECT_EQ(CheckNext(), std::optional<bool>(true));
        EXPECT_FALSE(handler->IsResponsePending(c.awaitedId));
        EXPECT_TRUE(Logged(log, "Expecting [0] responses of packet ID: 7/" + Ids(c.awaitedId, c.awaitedSubId)));
    } else {
        EXPECT_FALSE(LoggedPart(log, "Expecting ["));
    }
    // Answered (or awaiting nothing): the next command goes out without the clock moving.
    handler->SendResetCommand(kPort);
    ASSERT_TRUE(WaitSends(2));
    EXPECT_EQ(Frames()[1], CommandFrame(210, 0, {}));
    EXPECT_EQ(Frames().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(EveryBuilder, CommandFrames, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The reference framer above, against frames known from elsewhere.
TEST(CommandFrame, MatchesKnownFrames)
{
    EXPECT_EQ(CommandFrame(215, 0, {}), (Bytes{0x80, 0xD7, 0x00, 0x00, 0x00, 0x2E, 0x06, 0x80, 0x01}));
    EXPECT_EQ(CommandFrame(204, 1, {5, 2}), (Bytes{0x80, 0xCC, 0x02, 0x04, 0x00, 0x05, 0x02, 0x32, 0x06, 0x80, 0x01}));
    EXPECT_EQ(CommandFrame(204, 2, {5, 1}), (Bytes{0x80, 0xCC, 0x04, 0x04, 0x00, 0x05, 0x01, 0x34, 0x06, 0x80, 0x01}));
    EXPECT_EQ(CommandFrame(114, 0, {1}), (Bytes{0x80, 0x72, 0x00, 0x02, 0x00, 0x01, 0x6A, 0x02, 0x80, 0x01}));
    EXPECT_EQ(CommandFrame(17, 0, {0x80}), (Bytes{0x80, 0x11, 0x00, 0x04, 0x00, 0x80, 0x80, 0x2A, 0x08, 0x80, 0x01}));
    EXPECT_EQ(FrameChecksum(CommandFrame(215, 0, {})), 215u);
}

} // namespace
