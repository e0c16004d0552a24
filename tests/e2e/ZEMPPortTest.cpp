// A ZEMP client program on the ZEMP port "COM3" of the service in its own process, in the framing the
// service is set to: it hears the automatic reports of the running scenario, its requests are
// answered, and the options it sets survive a restart. Every frame is read back by the independent
// report decoder.
#include "RunningServiceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

namespace {

using namespace e2etest;
using namespace std::chrono;
using ZEMPPort = RunningServiceFixture;

constexpr double kDegree = 57.29577951308232;
constexpr int kIdLengths[] = {1, 2, 3};

std::string Hex(const zempcheck::Bytes& bytes)
{
    std::string text;
    for (uint8_t byte : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", byte);
        text += two;
    }
    return text;
}

// A position report lies where the scenario's receiver is, to about 1 km.
void ExpectAtTheReceiver(const zempcheck::DecodedReport& position)
{
    zempcheck::FieldReader fields(position.payload);
    EXPECT_NEAR(fields.F64() * kDegree, 47.4, 0.01);
    EXPECT_NEAR(fields.F64() * kDegree, 8.5, 0.01);
}

TEST_F(ZEMPPort, AClientHearsItsReportsAndItsOptionsSurviveARestart)
{
    {
        ASSERT_TRUE(Start());
        ZEMPClient& zemp = OpenZemp();
        ASSERT_TRUE(zemp.IsOpen());

        // Three seconds of automatic reports: every frame checks, and the position report lies where
        // the scenario's receiver is (it moves about 60 m in that time).
        std::set<uint32_t> ids;
        for (const zempcheck::Bytes& frame : zemp.Frames(seconds(3))) {
            std::string error;
            const auto report = zempcheck::DecodeFrame(frame, 1, false, &error);
            ASSERT_TRUE(report) << error;
            ids.insert(report->id);
            if (report->id != zempcheck::NewerId(0x84))
                continue;
            ASSERT_TRUE(zempcheck::DecodeReport(frame, 0x84, &error)) << error;
            ExpectAtTheReceiver(*report);
        }
        EXPECT_TRUE(ids.count(zempcheck::NewerId(0x84))) << "a position report";
        EXPECT_TRUE(ids.count(zempcheck::NewerId(0x46))) << "a health report";

        // The output rate and the automatic report masks, set in the newer framing.
        const auto rate = zemp.Ask(ZEMPRequest(0x7C00, {5}), 0x7D00);
        ASSERT_TRUE(rate);
        EXPECT_EQ(rate->payload, (zempcheck::Bytes{5}));
        const auto masks = zemp.Ask(ZEMPRequest(0x7C01, {0x05, 0x02}), 0x7D01);
        ASSERT_TRUE(masks);
        EXPECT_EQ(masks->payload, (zempcheck::Bytes{0x05, 0x02}));
        EXPECT_TRUE(Service().Quit());
    }
    ASSERT_TRUE(Start());
    ZEMPClient& zemp = OpenZemp();
    // The queries read back what the client set before the restart.
    const auto rate = zemp.Ask(ZEMPRequest(0x7C00, {}), 0x7D00);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->payload, (zempcheck::Bytes{5}));
    const auto masks = zemp.Ask(ZEMPRequest(0x7C01, {}), 0x7D01);
    ASSERT_TRUE(masks);
    EXPECT_EQ(masks->payload, (zempcheck::Bytes{0x05, 0x02}));
    EXPECT_TRUE(Service().Quit());
}

// With the classic framing set, the service speaks it both ways: its automatic reports are classic
// frames, and classic requests of one, two and three id bytes are answered in that framing.
TEST_F(ZEMPPort, AClassicClientIsAnsweredInTheClassicFraming)
{
    ASSERT_TRUE(Start("COMM_ZEMP_EXTENDED = 0\n"));
    ZEMPClient& zemp = OpenZemp();
    ASSERT_TRUE(zemp.IsOpen());

    // A classic frame does not tell how many id bytes it has, and they are not doubled (0x4C10 is sent
    // as 10 4C 10 ...): a frame checks when one of the id lengths reads it.
    bool position = false;
    for (const zempcheck::Bytes& frame : zemp.Frames(seconds(3))) {
        ASSERT_EQ(frame[0], 0x10) << "a frame in the newer framing";
        const bool checks = std::any_of(std::begin(kIdLengths), std::end(kIdLengths),
                                        [&](int idBytes) { return zempcheck::DecodeFrame(frame, idBytes, false).has_value(); });
        ASSERT_TRUE(checks) << Hex(frame);
        if (frame[1] != 0x84)
            continue;
        std::string error;
        const auto report = zempcheck::DecodeReport(frame, 0x84, &error);
        ASSERT_TRUE(report) << error;
        ExpectAtTheReceiver(*report);
        position = true;
    }
    EXPECT_TRUE(position) << "a position report";

    struct Case {
        uint32_t request;
        std::vector<uint8_t> payload;
        uint32_t answer;
        std::optional<zempcheck::Bytes> answerPayload; // none: only the frame and its size are checked
    };
    const Case cases[] = {
        {0x1F, {}, 0x45, std::nullopt},
        {0x7C00, {5}, 0x7D00, zempcheck::Bytes{5}},
        {0x7C01, {0x05, 0x02}, 0x7D01, zempcheck::Bytes{0x05, 0x02}},
        {0x7C02, {0x00, 0x02, 0x00, 0x01}, 0x7D02, zempcheck::Bytes{0x00, 0x02, 0x00, 0x01}},
        {0x8E89, {}, 0x8F89, std::nullopt},
        // An id the classic framing does not carry: its echo holds the first id byte.
        {0x21, {}, 0x13, zempcheck::Bytes{0x21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.request);
        const auto answer = zemp.Ask(ClassicZEMPRequest(c.request, c.payload), c.answer);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->newer);
        if (c.answerPayload) {
            EXPECT_EQ(answer->payload, *c.answerPayload);
        }
    }

    // Satellite reports for GPS's first signal group only: one block, where the automatic ones that go
    // out at the same time carry a block per group of GPS and GLONASS.
    const auto satellites = zemp.Ask(ClassicZEMPRequest(0x8EB100, {1, 1, 0, 0, 0}), 0x8FB100,
                                     [](const zempcheck::DecodedReport& report) { return report.payload.at(5) == 1; });
    ASSERT_TRUE(satellites);
    zempcheck::FieldReader fields(satellites->payload);
    const uint8_t count = fields.U8();
    EXPECT_GT(count, 0);
    fields.Take(7);
    for (uint8_t i = 0; i < count; ++i) {
        // index, satellite, system, state, elevation and azimuth (f32 each), two zero bytes
        const zempcheck::Bytes entry = fields.Take(14);
        EXPECT_EQ(entry[2], 1) << "a satellite of another system than GPS";
    }
    EXPECT_EQ(fields.Left(), 0u) << Hex(satellites->payload);
    EXPECT_TRUE(Service().Quit());
}

} // namespace
