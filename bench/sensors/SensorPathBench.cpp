// Sensor samples from the board's port to a client process: the sensor board host frames a data
// packet of 40 samples from its port's bytes, the sensor manager calibrates every sample and posts
// its eight events through libSenslink, and a client process (the senslink_peer helper) subscribed to
// the raw accelerometer takes each one and answers the packet's last, whose first value alone is not
// 0. The items are samples; the board's highest rate is 100 samples a second.
#include "../../GNSS/Host/OLIXSvc/comms/tests/BytePort.h"
#include "../../GNSS/Host/OLIXSvc/sensors/tests/SensorEvents.h"
#include "../../GNSS/Platform/tests/ChildProcess.h"
#include "Devices/ModulePayloadWriter.h"
#include "Host/OLIXSvc/sensors/SensorHost.h"
#include "Host/OLIXSvc/sensors/SensorManager.h"
#include "Platform/Event.h"
#include "Platform/Wait.h"
#include "support/TempDataRoot.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr uint16_t kSamplesPerPacket = 40; // a client ring's worth, so that none is dropped

// One data packet of the scenario's samples; the raw accelerometer's first axis is 0 but in the last.
std::vector<uint8_t> DataPacket(const devices::SensorMotionScenario& s)
{
    devices::PayloadWriter payload;
    payload.Put<uint16_t>(kSamplesPerPacket);
    for (uint16_t i = 0; i < kSamplesPerPacket; ++i) {
        devices::BoardReading r = devices::ReadBoard(s, s.TruthAt(0.01 * i), nullptr);
        r.accel[0] = i + 1 == kSamplesPerPacket ? 1 : 0;
        payload.Put<int32_t>(1000);
        payload.PutEach<int32_t>(r.accel).PutEach<int32_t>(r.mag).PutEach<int32_t>(r.gyro).Put(r.temperature);
    }
    return devices::EncodeModuleFrame(CSensorHost::kSensorDataId, 0, payload.Bytes());
}

class SensorPath {
public:
    SensorPath()
    {
        // The factory record undoes the scenario's sensor errors, so that every sample is calibrated.
        const std::vector<uint8_t> factory = olixtest::Bytes(olixtest::FactoryRecordFor(m_scenario));
        if (m_manager.LoadCalibration(factory.data(), static_cast<uint32_t>(factory.size())) != 1)
            return;
        m_ack = plat::CreateEvent(false, false, "sensor-bench-ack");
        m_peer = std::make_unique<olixtest::ChildProcess>(
            std::vector<std::string>{SENSLINK_PEER, "init", "mask", "0x40", "ack", "sensor-bench-ack"});
        for (std::string line = m_peer->ReadLine(); !line.empty(); line = m_peer->ReadLine()) {
            if (line == "acking") {
                m_ready = true;
                break;
            }
        }
    }
    bool Ready() const { return m_ready; }

    bool Deliver()
    {
        m_port.Set(m_packet.data(), m_packet.size());
        m_host.HandleOLIXPacket();
        return plat::WaitForSingleObject(m_ack, 60000) == plat::WAIT_OBJECT_0;
    }

private:
    devices::SensorMotionScenario m_scenario;
    CSensorManager m_manager;
    olixtest::BytePort m_port;
    CSensorHost m_host{&m_manager, &m_port};
    std::vector<uint8_t> m_packet = DataPacket(m_scenario);
    plat::Handle m_ack;
    std::unique_ptr<olixtest::ChildProcess> m_peer;
    bool m_ready = false;
};

void BM_SensorSamplesToAClient(benchmark::State& state)
{
    // One data root for the process: the event library's section stays mapped where it was first made.
    static olixtest::TempDataRoot root;
    SensorPath path;
    if (!path.Ready()) {
        state.SkipWithError("no calibration or no client process");
        return;
    }
    for (auto _ : state) {
        if (!path.Deliver()) {
            state.SkipWithError("the client did not answer");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerPacket);
    state.counters["times_board_rate"] =
        benchmark::Counter(state.iterations() * kSamplesPerPacket / 100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SensorSamplesToAClient)->UseRealTime();

} // namespace
