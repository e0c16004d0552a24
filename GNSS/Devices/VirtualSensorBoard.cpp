/*
 * Acts as a FramedDevice: Take applies the sensor configuration and acknowledges, SendDue emits
 * one packet per interval times samples-per-packet while streaming, SendPacket fills it from the
 * motion scenario, and WriteFrame swaps every outgoing frame for noise under the garbage fault.
 * m_noise feeds both the sensor noise and that garbage.
 */
#include "Devices/VirtualSensorBoard.h"

#include "Devices/ModulePayloadWriter.h"
#include "Platform/LittleEndian.h"

#include <algorithm>

namespace devices {

namespace {

constexpr uint32_t kTickCycle = 65536;
constexpr uint16_t kMaxPerPacket = 92; // what one frame's 12-bit length carries

} // namespace

VirtualSensorBoard::VirtualSensorBoard(plat::Device& line, SensorMotionScenario scenario, uint32_t noiseSeed)
    : FramedDevice(line), m_scenario(scenario), m_noise(noiseSeed)
{
}

void VirtualSensorBoard::Take(const ModuleFrame& command)
{
    const Fault fault = m_fault;
    // The configuration is followed only from a payload of at least 6 bytes and with no fault;
    // interval and samples per packet are little-endian words at bytes 2 and 4.
    if (command.id == kSensorConfigId && command.payload.size() >= 6 && fault == Fault::eNone) {
        const uint16_t interval = plat::LoadLe<uint16_t>(&command.payload[2]);
        const uint16_t perPacket = plat::LoadLe<uint16_t>(&command.payload[4]);
        // An interval of 0 becomes 1 ms; samples per packet are kept to 1..92, so 200 becomes 92.
        m_intervalMs = std::max<uint16_t>(interval, 1);
        m_perPacket = std::clamp<uint16_t>(perPacket, 1, kMaxPerPacket);
        m_streaming = command.payload[0] != 0;
        // Switching on makes the first packet due at once.
        m_nextPacket = m_streaming ? std::optional(Clock::now()) : std::nullopt;
        Wake();
    }
    if (fault == Fault::eNoAck || fault == Fault::eSilent)
        return;
    // An empty frame through WriteFrame turns into 16 noise bytes.
    if (fault == Fault::eGarbage)
        WriteFrame({});
    else
        Acknowledge(command, fault == Fault::eNegativeAck ? 0 : 1);
}

std::optional<FramedDevice::Clock::time_point> VirtualSensorBoard::SendDue(Clock::time_point now)
{
    // At most one packet per call; the next is due interval times count later, e.g. 10 ms times 10
    // samples gives 100 ms, whether or not the packet was sent.
    if (m_nextPacket && now >= *m_nextPacket) {
        // Stamped by the board's sample clock: when its first sample was due, however late it goes out.
        if (m_fault != Fault::eSilent)
            SendPacket(*m_nextPacket);
        *m_nextPacket += std::chrono::milliseconds(m_intervalMs * m_perPacket);
    }
    return m_nextPacket;
}

void VirtualSensorBoard::SendPacket(Clock::time_point due)
{
    const auto sinceOn = std::chrono::duration_cast<std::chrono::milliseconds>(due - m_powerOn);
    // Milliseconds since construction wrap at 65536: 70000 ms gives tick 4464, sent as -4464.
    const uint32_t tick = static_cast<uint32_t>(sinceOn.count()) % kTickCycle;
    PayloadWriter payload;
    payload.Put<uint16_t>(static_cast<uint16_t>(m_perPacket));
    for (uint32_t i = 0; i < m_perPacket; ++i) {
        // The sample count is never reset, so after a stop and restart the scenario time carries
        // on; SampleSeconds uses the current interval.
        const uint64_t n = m_samplesSent++;
        const BoardReading r = ReadBoard(m_scenario, m_scenario.TruthAt(SampleSeconds(n)), &m_noise);
        // Every sample in the packet carries the same tick word.
        payload.Put<int32_t>(-static_cast<int32_t>(tick == 0 ? kTickCycle : tick));
        payload.PutEach<int32_t>(r.accel).PutEach<int32_t>(r.mag).PutEach<int32_t>(r.gyro).Put(r.temperature);
    }
    WriteFrame(EncodeModuleFrame(kSensorDataId, 0, payload.Bytes()));
}

void VirtualSensorBoard::WriteFrame(const std::vector<uint8_t>& frame)
{
    if (m_fault != Fault::eGarbage) {
        Write(frame);
        return;
    }
    // The noise is at least 16 bytes, even for an empty frame.
    std::vector<uint8_t> garbage(std::max<size_t>(frame.size(), 16));
    for (uint8_t& b : garbage)
        b = static_cast<uint8_t>(m_noise() & 0x7F); // never a frame start
    Write(garbage);
}

} // namespace devices
