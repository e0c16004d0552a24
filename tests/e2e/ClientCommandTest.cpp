// A client's ZEMP command on the ZEMP port "COM3" of the service in its own process reaches the
// virtual module as a configuration command, and the module's echo of the new configuration comes
// back to the client as the operating-parameters report. The operating parameters are set in the
// classic framing, which alone carries their set form.
#include "RunningServiceFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace e2etest;
using ClientCommand = RunningServiceFixture;

TEST_F(ClientCommand, OperatingParametersReachTheModuleAndItsEchoReachesTheClient)
{
    ASSERT_TRUE(Start("COMM_ZEMP_EXTENDED = 0\n"));
    ZEMPClient& zemp = OpenZemp();
    ASSERT_TRUE(zemp.IsOpen());

    // Dynamics 4, elevation mask 0.25 rad, signal mask 32, PDOP mask 9, PDOP switch 6 (big-endian
    // floats). The echo carries the elevation mask as the module keeps it: near, not bit for bit.
    const zempcheck::Bytes set{4, 0x3E, 0x80, 0, 0, 0x42, 0x00, 0, 0, 0x41, 0x10, 0, 0, 0x40, 0xC0, 0, 0};
    const auto isNewConfiguration = [](const zempcheck::DecodedReport& report) {
        zempcheck::FieldReader fields(report.payload);
        const uint8_t dynamics = fields.U8();
        const float elevation = fields.F32(), signal = fields.F32(), pdop = fields.F32();
        return dynamics == 4 && std::fabs(elevation - 0.25f) < 1e-3f && signal == 32.0f && pdop == 9.0f;
    };
    // The module's echo of the new configuration goes out to every port as this report.
    EXPECT_TRUE(zemp.Ask(ClassicZEMPRequest(0x2C, set), 0x4C, isNewConfiguration)) << Service().Log();
    EXPECT_GT(Service().CountInLog("eOLX_PACKET_CFG: 0x2C"), 0u) << "the module echoed the command";
    EXPECT_TRUE(Service().Quit());
}

} // namespace
