// A ZEMP client program on the ZEMP port "COM3" of the service in its own process: it hears the
// automatic reports of the running scenario, its requests are answered, and the options it sets
// survive a restart. Every frame is read back by the independent report decoder.
#include "ServiceProcess.h"
#include "ZEMPClient.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace e2etest;
using namespace std::chrono;

constexpr double kDegree = 57.29577951308232;

TEST(ZEMPPort, AClientHearsItsReportsAndItsOptionsSurviveARestart)
{
    olixtest::TempDataRoot root;
    {
        ServiceProcess service(root.Path(), "", kMovingSky);
        ASSERT_TRUE(service.StartReceiver());
        ASSERT_TRUE(service.WaitForFix()) << service.Log();
        ZEMPClient zemp(service.ClientPort("COM3"));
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
            zempcheck::FieldReader fields(report->payload);
            EXPECT_NEAR(fields.F64() * kDegree, 47.4, 0.01);
            EXPECT_NEAR(fields.F64() * kDegree, 8.5, 0.01);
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
        EXPECT_TRUE(service.Quit());
    }
    ServiceProcess restarted(root.Path(), "", kMovingSky);
    ASSERT_TRUE(restarted.StartReceiver());
    ASSERT_TRUE(restarted.WaitForFix()) << restarted.Log();
    ZEMPClient zemp(restarted.ClientPort("COM3"));
    // The queries read back what the client set before the restart.
    const auto rate = zemp.Ask(ZEMPRequest(0x7C00, {}), 0x7D00);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->payload, (zempcheck::Bytes{5}));
    const auto masks = zemp.Ask(ZEMPRequest(0x7C01, {}), 0x7D01);
    ASSERT_TRUE(masks);
    EXPECT_EQ(masks->payload, (zempcheck::Bytes{0x05, 0x02}));
    EXPECT_TRUE(restarted.Quit());
}

} // namespace
