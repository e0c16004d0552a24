#pragma once
// The inertial sensor board as a virtual device on its serial line. It answers every module-framed
// command with an acknowledgement; the sensor configuration command (122/0: enable, 0, sample
// interval in ms, samples per packet) switches its stream of sample packets (id 31) on or off. The
// samples read the motion scenario through the board's own sensor errors; each packet's first time
// word is the board's 16-bit millisecond tick, negated (the tick 0 is sent as 65536, the same point of
// the cycle). Faults come on demand.
#include "Devices/FramedDevice.h"
#include "Devices/SensorMotionScenario.h"

#include <random>

namespace devices {

class VirtualSensorBoard : public FramedDevice {
public:
    // How the board misbehaves: it does not acknowledge, acknowledges with status 0, says nothing at
    // all, or sends bytes that are no frames in place of each frame. A board that misbehaves does not
    // follow the commands either.
    enum class Fault { eNone, eNoAck, eNegativeAck, eSilent, eGarbage };
    static constexpr uint8_t kSensorConfigId = 122;
    static constexpr uint8_t kSensorDataId = 31;

    VirtualSensorBoard(plat::Device& line, SensorMotionScenario scenario, uint32_t noiseSeed = 1);
    ~VirtualSensorBoard() override { Stop(); }

    void SetFault(Fault fault) { m_fault = fault; }
    bool Streaming() const { return m_streaming.load(); }
    // The scenario's time of the n-th sample sent since the stream was first switched on.
    double SampleSeconds(uint64_t n) const { return n * m_intervalMs.load() * 0.001; }

private:
    void Take(const ModuleFrame& command) override;
    std::optional<Clock::time_point> SendDue(Clock::time_point now) override;
    void SendPacket(Clock::time_point due);
    void WriteFrame(const std::vector<uint8_t>& frame);

    const SensorMotionScenario m_scenario;
    std::mt19937 m_noise;
    const Clock::time_point m_powerOn = Clock::now();
    std::atomic<Fault> m_fault{Fault::eNone};
    std::atomic<bool> m_streaming{false};
    std::atomic<uint32_t> m_intervalMs{10};
    uint32_t m_perPacket = 10;
    std::optional<Clock::time_point> m_nextPacket;
    uint64_t m_samplesSent = 0;
};

} // namespace devices
