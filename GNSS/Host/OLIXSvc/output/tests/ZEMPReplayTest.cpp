// A minute of module packets and selected fixes at 5 Hz, then client requests, through the ZEMP
// handler; what each port receives must equal its golden transcript byte for byte. The transcripts
// (golden/zemp_replay_port<N>.txt, one frame a line in hex) are rewritten instead of compared when
// OLIX_UPDATE_GOLDEN is set. Every frame must also read back with the independent decoder, and a few
// facts of the script are checked on their own.
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/ZEMPPacketIds.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "SampleFrames.h"
#include "ZEMPAutoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using zempcheck::Bytes;

constexpr uint32_t kStart = 86400000; // Monday 00:00, ms of week
constexpr uint32_t kMinute = 60000;

std::string Hex(const Bytes& frame)
{
    std::string line;
    char byte[4];
    for (uint8_t b : frame) {
        std::snprintf(byte, sizeof byte, "%02X", b);
        line += byte;
    }
    return line;
}

std::string GoldenPath(uint32_t port)
{
    return std::string(OLIX_ZEMP_GOLDEN_DIR) + "/zemp_replay_port" + std::to_string(port) + ".txt";
}

class ZEMPReplayTest : public zemptest::ZEMPAutoTest {
protected:
    void Ask(uint32_t id, const Bytes& payload, uint32_t source)
    {
        CZEMPPacket request;
        ASSERT_TRUE(request.ParseFraming(*olixtest::ZEMPRecord(true, ToZEMPv2PacketId(id), payload), true));
        request.SetSourcePort(source);
        CNMEAOutputHandler nmea(&m_ports, nullptr);
        m_handler->HandleRequest(&request, m_state.get(), &nmea);
        EXPECT_TRUE(request.IsHandled()) << std::hex << id;
    }
    // One 200 ms step of the script: a measurement on whole seconds, then the fix packet (no fix
    // from 10 s to 12 s) and the selected fix.
    void Step(uint32_t t)
    {
        const uint32_t since = t - kStart;
        if (t % 1000 == 0)
            Measurement(t, 5);
        if (since == 20000)
            Ephemeris(7, 0x0112); // the fix goes on using issue 0x11 until 25 s
        if (since == 40000)
            Health(1, 0);
        const bool noFix = since >= 10000 && since < 12000;
        if (noFix)
            NoFix(t);
        else
            FullFix(t, since < 25000 ? 0x11 : 0x12);
        m_fix->Fix().valid = noFix ? 0 : 1;
        Epoch(t);
    }
};

TEST_F(ZEMPReplayTest, AMinuteOfPacketsAndFixesThenRequestsMatchTheGoldenTranscripts)
{
    // Port 0 keeps the defaults. Port 1: 5 Hz with multipliers 2 and 1, the ECEF position alone,
    // measurements once a second, satellite data as it arrives. Port 2: a rate of 0 from a damaged
    // file. Port 3: 10 Hz, automatic reports filtered.
    ZEMPPortOptions& fast = m_handler->PortOptions(1);
    fast.outputRate = 5;
    fast.periodMultiplier = 2;
    fast.offsetMultiplier = 1;
    fast.positionByte = 0x01;
    fast.velocityByte = 0;
    fast.measurementMode = 1;
    fast.measurementInterval = 1000;
    fast.autoReportMask2 = 0x0008;
    m_handler->PortOptions(2).outputRate = 0;
    m_handler->PortOptions(2).statisticsA = 1;
    m_handler->PortOptions(3).outputRate = 10;
    m_handler->PortOptions(3).autoReportMask2 = 0x0001;
    for (uint32_t port = 0; port < kPorts; ++port)
        m_handler->PortOptions(port).RecomputePeriods();
    m_fix->Fix().usedCount = 1;
    m_fix->Fix().usedNumbers[0] = 7;

    Health(1, 1);
    Config(0x2C);
    Selection(4);
    Deliver<DGPSConfigRecord>(22, 0, [](DGPSConfigRecord& r) {
        r.reason = 0x8E89;
        r.source = 3;
        r.stationId = 0x0123;
    });
    Deliver<LastCorrectionRecord>(20, 0, [](LastCorrectionRecord& r) {
        r.channel = 2;
        r.flag = 0x01;
    });
    Ephemeris(7, 0x0111);
    for (uint32_t t = kStart; t <= kStart + kMinute; t += 200)
        Step(t);

    Ask(0x7C00, {5}, 0); // port 0 from whole seconds to every fix
    Ask(0x7C02, {0, 0, 0, 0}, 3); // a period multiplier of 0: no fix reports
    Ask(0x6E05, {2, 0, 0, 0x07, 0xD0}, 1); // port 1: mode 2 every 2 s
    Ask(0x38, {1, 6, 7}, 1);
    Ask(0x3B, {7, 0}, 1);
    Ask(0x3901, {1, 0, 0}, 1);
    Ask(0xBC, {255}, 2);
    for (uint32_t t = kStart + kMinute + 200; t <= kStart + kMinute + 2000; t += 200) {
        Step(t);
        // The satellite reports of the measurement at 61 s (no fix summary epoch sent them), then
        // the same request again within the epoch: handled without reports.
        if (t == kStart + kMinute + 1000) {
            Ask(0x8EB100, {0, 0, 0, 0, 0}, 1);
            Ask(0x8EB100, {0, 0, 0, 0, 0}, 1);
        }
    }

    const bool update = std::getenv("OLIX_UPDATE_GOLDEN") != nullptr;
    for (uint32_t port = 0; port < kPorts; ++port) {
        std::ostringstream transcript;
        std::vector<uint32_t> ids;
        for (const Bytes& frame : m_ports.Sent(port)) {
            std::string error;
            const auto report = zempcheck::DecodeFrame(frame, 1, false, &error);
            ASSERT_TRUE(report) << "port " << port << ": " << error;
            ids.push_back(report->id);
            transcript << Hex(frame) << "\n";
        }
        // Facts of the script: the power readings at 0 s, 30 s and 60 s; the ephemeris announced once
        // at the start and once when the fix took the new issue, and the answer to 0x3B. Port 3
        // filters automatic reports: it gets the answer alone.
        const auto count = [&](uint32_t id) { return std::count(ids.begin(), ids.end(), zempcheck::NewerId(id)); };
        EXPECT_EQ(count(0x8FB100), port == 3 ? 1 : 22 + 1) << port; // fix summaries and one answer
        EXPECT_EQ(count(0x53), port == 3 ? 0 : 3) << port;
        EXPECT_EQ(count(0x5B), port == 3 ? 1 : 3) << port;
        // Port 0: whole seconds but the two without a fix, then every fix of the last two seconds.
        // Port 2's rate of 0 and, after its request, port 3's multiplier of 0 stop the fix reports.
        EXPECT_EQ(count(0x84), port == 0 ? 59 + 10 : port == 3 ? 291 : 0) << port;
        if (update) {
            std::ofstream(GoldenPath(port)) << transcript.str();
            continue;
        }
        std::ifstream golden(GoldenPath(port));
        ASSERT_TRUE(golden) << GoldenPath(port);
        std::stringstream expected;
        expected << golden.rdbuf();
        EXPECT_EQ(transcript.str(), expected.str()) << "port " << port << " differs from " << GoldenPath(port);
    }
}

} // namespace
