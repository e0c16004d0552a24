/*
 * Acts as a FramedDevice: Take handles each decoded command and SendDue returns when it next wants
 * to be called. m_nextRange is both the measuring flag and the time of the next range packet, set
 * by Take and advanced by SendDue.
 */
#include "Devices/VirtualRangefinder.h"

#include "Devices/ModulePayloadWriter.h"

namespace devices {

VirtualRangefinder::VirtualRangefinder(plat::Device& line, std::vector<uint32_t> ranges, uint32_t intervalMs)
    : FramedDevice(line), m_ranges(std::move(ranges)), m_interval(intervalMs)
{
}

void VirtualRangefinder::SetAnswer(uint8_t id, uint8_t subId, Answer answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers[{id, subId}] = answer;
}

void VirtualRangefinder::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_silent = silent;
}

bool VirtualRangefinder::Measuring()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nextRange.has_value();
}

uint8_t VirtualRangefinder::Pointer()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pointer;
}

std::vector<std::pair<uint32_t, uint32_t>> VirtualRangefinder::RangesSent()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sent;
}

void VirtualRangefinder::Take(const ModuleFrame& command)
{
    const auto answer = m_answers.find({command.id, command.subId});
    // A command with no set answer is acknowledged positively.
    const Answer how = answer == m_answers.end() ? Answer::eAck : answer->second;
    if (how == Answer::eNone)
        return;
    // A refused command is not followed.
    if (how == Answer::eAck) {
        if (command.id == kMeasureId) {
            // Under 123, subId 1 starts measuring at once and any other subId stops it; Wake lets
            // SendDue pick up the new schedule.
            m_nextRange = command.subId == 1 ? std::optional(Clock::now()) : std::nullopt;
            Wake();
        } else if (command.id == kPointerId) {
            m_pointer = command.subId;
        }
    }
    Acknowledge(command, how == Answer::eAck ? 1 : 0);
}

std::optional<FramedDevice::Clock::time_point> VirtualRangefinder::SendDue(Clock::time_point now)
{
    // Before the due time the schedule is returned unchanged; nullopt when not measuring.
    if (!m_nextRange || now < *m_nextRange)
        return m_nextRange;
    *m_nextRange += m_interval;
    // Silence or an empty scenario still advances the schedule, so packets resume on the same
    // interval.
    if (m_silent || m_ranges.empty())
        return m_nextRange;
    const uint64_t n = m_sent.size();
    // Ranges cycle by packet count: with three ranges, the fourth packet (n 3) sends m_ranges[0]
    // with second value 1003.
    const uint32_t range = m_ranges[n % m_ranges.size()];
    // Microseconds since construction over 100 give tenths of a millisecond: 1.5 s gives 15000.
    const auto tenths = std::chrono::duration_cast<std::chrono::microseconds>(now - m_powerOn).count() / 100;
    PayloadWriter payload;
    payload.Put(static_cast<uint32_t>(tenths)).Put(range).Put(SecondValueOf(n)).Put<uint16_t>(0).Put<uint8_t>(0);
    Write(EncodeModuleFrame(kRangeId, 0, payload.Bytes()));
    m_sent.emplace_back(range, SecondValueOf(n));
    return m_nextRange;
}

} // namespace devices
