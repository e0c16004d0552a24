#pragma once
// The inertial sensor board as a virtual device on its serial line. It answers every module-framed
// command with an acknowledgement (id 17: acknowledged id and sub-id, status, reason); the sensor
// configuration command (122/0: enable, 0, sample interval in ms, samples per packet) switches its
// stream of sample packets (id 31) on or off. The samples read the motion scenario through the
// board's own sensor errors; each packet's first time word is the board's 16-bit millisecond tick,
// negated (the tick 0 is sent as 65536, the same point of the cycle). Faults come on demand.
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/SensorMotionScenario.h"
#include "Platform/Device.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace devices {

class VirtualSensorBoard {
public:
    // How the board misbehaves: it does not acknowledge, acknowledges with status 0, says nothing at
    // all, or sends bytes that are no frames in place of each frame.
    enum class Fault { eNone, eNoAck, eNegativeAck, eSilent, eGarbage };
    static constexpr uint8_t kAckId = 17;
    static constexpr uint8_t kSensorConfigId = 122;
    static constexpr uint8_t kSensorDataId = 31;

    // `line` is the board's end of the serial line; it must outlive the board.
    VirtualSensorBoard(plat::Device& line, SensorMotionScenario scenario, uint32_t noiseSeed = 1);
    ~VirtualSensorBoard();
    VirtualSensorBoard(const VirtualSensorBoard&) = delete;
    VirtualSensorBoard& operator=(const VirtualSensorBoard&) = delete;

    void Start();
    void Stop();
    void SetFault(Fault fault) { m_fault = fault; }
    // Sends `bytes` on the line as they are (a test's own frames).
    void Send(const std::vector<uint8_t>& bytes);

    bool Streaming() const { return m_streaming.load(); }
    uint64_t SamplesSent() const { return m_samplesSent.load(); }
    // The commands the board has read, in order.
    std::vector<ModuleFrame> Commands();
    // The scenario's time of the n-th sample sent since the stream was first switched on.
    double SampleSeconds(uint64_t n) const { return n * m_intervalMs.load() * 0.001; }
    const SensorMotionScenario& Scenario() const { return m_scenario; }

private:
    void Listen();
    void Stream();
    void Take(const ModuleFrame& command);
    void SendPacket();
    void WriteFrame(const std::vector<uint8_t>& frame);

    plat::Device& m_line;
    const SensorMotionScenario m_scenario;
    std::mt19937 m_noise;
    const std::chrono::steady_clock::time_point m_powerOn = std::chrono::steady_clock::now();
    std::mutex m_lock; // the line's write side, the commands, the stream's pace
    std::condition_variable m_wake;
    std::vector<uint8_t> m_pending;
    std::vector<ModuleFrame> m_commands;
    std::atomic<Fault> m_fault{Fault::eNone};
    std::atomic<bool> m_streaming{false};
    std::atomic<uint32_t> m_intervalMs{10};
    uint32_t m_perPacket = 10;
    std::atomic<uint64_t> m_samplesSent{0};
    std::thread m_listener;
    std::thread m_streamer;
    std::atomic<bool> m_stop{false};
};

} // namespace devices
