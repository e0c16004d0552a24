// Both sensor hosts calling into one manager at once, as their two threads do: the board's samples
// through the sensor host, the rangefinder's ranges through the laser host, while the rangefinder's
// measurement switches on and off and the calibration is selected again. Run under ThreadSanitizer.
#include "ProbeHost.h"
#include "SensorEvents.h"

#include "Devices/ModulePayloadWriter.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/sensors/LaserHost.h"
#include "Host/OLIXSvc/sensors/SensorHost.h"
#include "Sensor/Senslink/Senslink.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using olixtest::PostedEvent;
using olixtest::SensorEvents;

namespace {

constexpr int kBoardPackets = 200;
constexpr int kSamplesPerPacket = 10;
constexpr int kLaserCycles = 50;
constexpr int kRangesPerCycle = 4;

// A board data packet of the scenario's samples from `seconds` on, stamped `ms` in plain milliseconds.
std::vector<uint8_t> BoardPacket(const devices::SensorMotionScenario& scenario, double seconds, int32_t ms)
{
    const SensorDataRecord record = olixtest::SamplesOf(scenario, seconds, kSamplesPerPacket);
    devices::PayloadWriter payload;
    payload.Put<uint16_t>(record.count);
    for (uint16_t i = 0; i < record.count; ++i) {
        const SensorBoardSample& s = record.samples[i];
        payload.Put<int32_t>(ms).PutEach<int32_t>(s.accelerometer).PutEach<int32_t>(s.magnetometer);
        payload.PutEach<int32_t>(s.gyroscope).Put<int32_t>(s.temperature);
    }
    return devices::EncodeModuleFrame(31, 0, payload.Bytes());
}

std::vector<uint8_t> RangePacket(uint32_t timeWord, uint32_t range)
{
    devices::PayloadWriter payload;
    payload.Put(timeWord).Put(range).Put<uint32_t>(77).Put<uint16_t>(0).Put<uint8_t>(0);
    return devices::EncodeModuleFrame(35, 0, payload.Bytes());
}

TEST(SensorManagerConcurrency, BothHostsFeedTheManagerAtOnce)
{
    olixtest::TempDataRoot root;
    (void)SensorEvents::Take();
    devices::SensorMotionScenario scenario;
    CSensorManager manager{&SensorEvents::Add};
    const std::vector<uint8_t> factory = olixtest::Bytes(olixtest::FactoryRecordFor(scenario));
    ASSERT_EQ(manager.LoadCalibration(factory.data(), static_cast<uint32_t>(factory.size())), 1);

    olixtest::ScriptedPort boardPort, laserPort;
    CSensorHost board(&manager, &boardPort);
    CLaserHost laser(&manager, &laserPort);
    std::thread boardThread([&] {
        for (int packet = 0; packet < kBoardPackets; ++packet) {
            boardPort.Receive(BoardPacket(scenario, packet * 0.1, 100 * packet));
            board.HandleOLIXPacket();
        }
    });
    std::thread laserThread([&] {
        // The laser host's state machine switches the manager's rangefinder state as measuring starts
        // and stops; the ranges come in between.
        for (int cycle = 0; cycle < kLaserCycles; ++cycle) {
            manager.SetLaserState(1);
            for (int n = 0; n < kRangesPerCycle; ++n) {
                laserPort.Receive(RangePacket(10 * (cycle * kRangesPerCycle + n), 2500));
                laser.HandleOLIXPacket();
            }
            manager.SetLaserState(0);
        }
    });
    boardThread.join();
    laserThread.join();

    std::map<int32_t, int> bySensor;
    for (const PostedEvent& e : SensorEvents::Take())
        ++bySensor[e.sensor];
    EXPECT_EQ(bySensor[SENSOR_RANGE], kLaserCycles * kRangesPerCycle);
    EXPECT_EQ(bySensor[SENSOR_ROTATION_VECTOR], kBoardPackets * kSamplesPerPacket);
    EXPECT_EQ(bySensor[SENSOR_RAW_ACCELEROMETER], kBoardPackets * kSamplesPerPacket);
    EXPECT_EQ(manager.LaserState(), 0);
    CConfigManager::DeleteInstance();
}

} // namespace
