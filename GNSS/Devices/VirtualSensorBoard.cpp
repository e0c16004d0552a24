#include "Devices/VirtualSensorBoard.h"

#include "Devices/ModulePayloadWriter.h"
#include "Platform/SerialComm.h"

#include <algorithm>

namespace devices {

namespace {

constexpr uint32_t kTickCycle = 65536;
constexpr uint16_t kMaxPerPacket = 92; // what one frame's 12-bit length carries

} // namespace

VirtualSensorBoard::VirtualSensorBoard(plat::Device& line, SensorMotionScenario scenario, uint32_t noiseSeed)
    : m_line(line), m_scenario(scenario), m_noise(noiseSeed)
{
}

VirtualSensorBoard::~VirtualSensorBoard()
{
    Stop();
}

void VirtualSensorBoard::Start()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_listener.joinable())
        return;
    m_stop = false;
    m_listener = std::thread(&VirtualSensorBoard::Listen, this);
    m_streamer = std::thread(&VirtualSensorBoard::Stream, this);
}

void VirtualSensorBoard::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    (void)plat::SetCommMask(&m_line, 0); // ends the listener's event wait
    if (m_listener.joinable())
        m_listener.join();
    if (m_streamer.joinable())
        m_streamer.join();
}

std::vector<ModuleFrame> VirtualSensorBoard::Commands()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

void VirtualSensorBoard::Send(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    (void)m_line.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The mask is set again before each read, so bytes that come during it raise the next event.
void VirtualSensorBoard::Listen()
{
    while (plat::SetCommMask(&m_line, plat::EV_RXCHAR) && !m_stop) {
        uint8_t buffer[512];
        for (int32_t n; (n = m_line.Read(buffer, sizeof buffer)) > 0;) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_pending.insert(m_pending.end(), buffer, buffer + n);
            size_t consumed = 0;
            for (const std::vector<uint8_t>& frame : SplitModuleFrames(m_pending, &consumed))
                if (std::optional<ModuleFrame> command = ReadModuleFrame(frame))
                    Take(*command);
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(consumed));
        }
        uint32_t events = 0;
        (void)plat::WaitCommEvent(&m_line, &events);
    }
}

// The caller holds m_lock.
void VirtualSensorBoard::Take(const ModuleFrame& command)
{
    m_commands.push_back(command);
    const Fault fault = m_fault;
    // A board that refuses or does not hear a command does not follow it.
    if (command.id == kSensorConfigId && command.payload.size() >= 6 && fault == Fault::eNone) {
        const uint16_t interval = static_cast<uint16_t>(command.payload[2] | command.payload[3] << 8);
        const uint16_t perPacket = static_cast<uint16_t>(command.payload[4] | command.payload[5] << 8);
        m_intervalMs = std::max<uint16_t>(interval, 1);
        m_perPacket = std::clamp<uint16_t>(perPacket, 1, kMaxPerPacket);
        m_streaming = command.payload[0] != 0;
        m_wake.notify_all();
    }
    if (fault == Fault::eNoAck || fault == Fault::eSilent)
        return;
    PayloadWriter ack;
    ack.Put(command.id).Put(command.subId).Put<uint8_t>(fault == Fault::eNegativeAck ? 0 : 1).Put<uint32_t>(0);
    WriteFrame(EncodeModuleFrame(kAckId, 0, ack.Bytes()));
}

void VirtualSensorBoard::Stream()
{
    std::unique_lock<std::mutex> guard(m_lock);
    auto next = std::chrono::steady_clock::now();
    while (!m_stop) {
        if (!m_streaming) {
            m_wake.wait(guard);
            next = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() >= next) {
            if (m_fault != Fault::eSilent)
                SendPacket();
            next += std::chrono::milliseconds(m_intervalMs * m_perPacket);
            continue;
        }
        m_wake.wait_until(guard, next);
    }
}

// The caller holds m_lock.
void VirtualSensorBoard::SendPacket()
{
    const auto sinceOn = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_powerOn);
    const uint32_t tick = static_cast<uint32_t>(sinceOn.count()) % kTickCycle;
    PayloadWriter payload;
    payload.Put<uint16_t>(static_cast<uint16_t>(m_perPacket));
    for (uint32_t i = 0; i < m_perPacket; ++i) {
        const uint64_t n = m_samplesSent++;
        const BoardReading r = ReadBoard(m_scenario, m_scenario.TruthAt(SampleSeconds(n)), &m_noise);
        payload.Put<int32_t>(-static_cast<int32_t>(tick == 0 ? kTickCycle : tick));
        payload.PutEach<int32_t>(r.accel).PutEach<int32_t>(r.mag).PutEach<int32_t>(r.gyro).Put(r.temperature);
    }
    WriteFrame(EncodeModuleFrame(kSensorDataId, 0, payload.Bytes()));
}

// The caller holds m_lock.
void VirtualSensorBoard::WriteFrame(const std::vector<uint8_t>& frame)
{
    if (m_fault == Fault::eGarbage) {
        std::vector<uint8_t> garbage(frame.size());
        for (uint8_t& b : garbage)
            b = static_cast<uint8_t>(m_noise() & 0x7F); // never a frame start
        (void)m_line.Write(garbage.data(), static_cast<uint32_t>(garbage.size()));
        return;
    }
    (void)m_line.Write(frame.data(), static_cast<uint32_t>(frame.size()));
}

} // namespace devices
