// The module's barometer and fixes through the running receiver: once five good fixes calibrated the
// barometer, each fix sends the calibrated height back to the module (command 110); switching the
// altimeter off withdraws it once.
#include "ChainFixture.h"

#include "Devices/ModuleFixPayloads.h"
#include "Devices/ModuleMeasurementPayload.h"
#include "Devices/ModuleStatusPayloads.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/tests/SampleFrames.h"
#include "Host/OLIXSvc/receiver/BaroAltimeter.h"
#include "support/WaitFor.h"

#include <cstring>

namespace controltest {
namespace {

// SetUp opens six channels and each fix lists the same six satellites, so every altimeter log line
// the test waits for reports "6 SVs".
constexpr int kSatellites = 6;
constexpr double kHeight = 312.5;
constexpr float kPressure = 97000.0f;

// One decoded command 110: altitude from payload bytes 0 to 3, weight from bytes 4 to 7, and the
// use flag in byte 8.
struct Aiding {
    float altitude, weight;
    uint8_t use;
};

// Keeps, in the order sent, only the module's commands with id 110 and exactly 9 payload bytes, so
// the size counts every aiding command so far, the withdrawal included.
std::vector<Aiding> AidingCommands(ScriptedModule& module)
{
    std::vector<Aiding> aiding;
    for (const auto& command : module.Commands()) {
        if (command.id != 110 || command.payload.size() != 9)
            continue;
        Aiding a;
        std::memcpy(&a.altitude, &command.payload[0], 4);
        std::memcpy(&a.weight, &command.payload[4], 4);
        a.use = command.payload[8];
        aiding.push_back(a);
    }
    return aiding;
}

class AltitudeAidingTest : public ChainFixture {
protected:
    // Sends a measurement epoch before any fix; the signal levels the altimeter log lines report
    // come from it.
    void SetUp() override
    {
        ChainFixture::SetUp();
        StartChain();
        ASSERT_TRUE(RunStartup());
        devices::MeasurementPayload epoch;
        for (uint8_t c = 0; c < kSatellites; ++c) {
            devices::ChannelBlock block;
            block.channel = c, block.satellite = static_cast<uint8_t>(c + 1), block.slotCount = 1;
            block.signalMap = {{1, 0}};
            devices::SignalRecord signal;
            signal.signalType = 1, signal.level = 450, signal.trackingFlags = 0x40;
            block.signals = {signal};
            epoch.blocks.push_back(block);
        }
        module->Send(devices::EncodeModulePacket(epoch));
    }

    // One second: the barometer, then a fix of six strong satellites.
    void Second(uint32_t t)
    {
        devices::BarometerPayload barometer;
        // Times step by whole seconds: second 3 is 3000 in both packets.
        barometer.timeOfWeek = t * 1000, barometer.pressure = kPressure;
        module->Send(devices::EncodeModulePacket(barometer));
        devices::FixPayload fix;
        fix.timeOfWeek = t * 1000;
        fix.ellipsoidHeight = kHeight;
        fix.dilutions[0] = 1.8f;
        for (uint8_t c = 0; c < kSatellites; ++c)
            fix.used.push_back({static_cast<uint8_t>(c + 1), 0, 0, c});
        fix.listP.assign(fix.used.size() + 1, 0);
        fix.satelliteValues.assign(fix.used.size() + 1, 0.0f);
        module->Send(devices::EncodeModulePacket(fix));
        // The reference altimeter takes the same pressure, quality and height as the module's
        // packets, so after the fifth second its calibrated altitude and variance are what the
        // manager should send; 45 and 1.8 match the logged Avg SNR and PDOP.
        reference.AddPressure(kPressure);
        reference.SetFixQuality(45.0f, 1.8f, kSatellites);
        reference.AddGnssHeight(kHeight, 0.0);
    }

    void SwitchAltimeter(uint8_t on)
    {
        CZEMPPacket* request = comm->GetPacketManager().GetZEMPPool().Get();
        ASSERT_NE(request, nullptr);
        // The byte `on` is the second payload byte: 0 switches the altimeter off.
        ASSERT_TRUE(request->ParseFraming(*olixtest::ZEMPRecord(true, 0x2C02, {2, on, 2, 2, 0, 0, 0, 0}), true));
        request->SetSourcePort(kClientPort);
        Inject(*request);
    }

    CBaroAltimeter reference;
};

TEST_F(AltitudeAidingTest, CalibratedHeightAidsTheModuleUntilSwitchedOff)
{
    // Four fixes leave the barometer uncalibrated, so no aiding command goes out yet.
    for (uint32_t t = 1; t <= 4; ++t)
        Second(t);
    ASSERT_TRUE(log.WaitFor("Altimeter (enabled): 97000 Pa (1.80 PDOP, 6 SVs over 40.0 dBHz, 45.00 Avg SNR)"));
    EXPECT_TRUE(olixtest::Logged(log, "Altimeter uncalibrated"));

    // The fifth good fix completes calibration, and exactly one command 110 follows.
    Second(5);
    ASSERT_TRUE(olixtest::WaitFor([&] { return AidingCommands(*module).size() == 1; }));
    ASSERT_TRUE(reference.IsCalibrated());
    double height, speed;
    float variance;
    reference.GetCalibratedAltitude(height, speed, variance);
    const Aiding first = AidingCommands(*module)[0];
    EXPECT_FLOAT_EQ(first.altitude, static_cast<float>(height));
    // The weight is the inverse of the variance plus 0.001: a variance of 0.999 gives 1.0.
    EXPECT_FLOAT_EQ(first.weight, 1.0f / (variance + 0.001f));
    EXPECT_EQ(first.use, 1);

    // After switching off, two more fixes give two "disabled" lines but only one new command, the
    // withdrawal with every field zero.
    SwitchAltimeter(0);
    Second(6);
    Second(7);
    ASSERT_TRUE(olixtest::WaitFor([&] { return log.Count("Altimeter (disabled): 97000 Pa (1.80 PDOP, 6 SVs over 40.0 dBHz, 45.00 Avg SNR)") == 2; }));
    ASSERT_TRUE(olixtest::WaitFor([&] { return AidingCommands(*module).size() == 2; }));
    const Aiding withdrawn = AidingCommands(*module)[1];
    EXPECT_EQ(withdrawn.altitude, 0.0f);
    EXPECT_EQ(withdrawn.weight, 0.0f);
    EXPECT_EQ(withdrawn.use, 0);
    // Later fixes withdraw nothing more.
    Second(8);
    ASSERT_TRUE(olixtest::WaitFor([&] { return log.Count("Altimeter (disabled): 97000 Pa (1.80 PDOP, 6 SVs over 40.0 dBHz, 45.00 Avg SNR)") == 3; }));
    Second(9);
    ASSERT_TRUE(olixtest::WaitFor([&] { return AidingCommands(*module).size() >= 2 && log.Count("Altimeter (disabled): 97000 Pa (1.80 PDOP, 6 SVs over 40.0 dBHz, 45.00 Avg SNR)") == 4; }));
    EXPECT_EQ(AidingCommands(*module).size(), 2u);
}

} // namespace
} // namespace controltest
