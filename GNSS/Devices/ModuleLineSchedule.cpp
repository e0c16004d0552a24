/*
 * Decides, epoch by epoch, which frames the module's line carries, with line time modelled from
 * byte counts and the character time. BeginEpoch must come first in each epoch: it carries the
 * earlier overrun forward and reserves the fix frames and any owed measurement. Send then admits
 * or drops each frame, and Carried charges the bytes that were actually written.
 */
#include "Devices/ModuleLineSchedule.h"

#include <algorithm>

namespace devices {

namespace {
constexpr uint8_t kTrackStatusId = 16, kMeasurementId = 4;
constexpr uint32_t kSecondMs = 1000;

uint8_t IdOf(const std::vector<uint8_t>& frame)
{
    return frame.size() > 1 ? frame[1] : 0;
}

bool PerSatellite(uint8_t id)
{
    return id == kTrackStatusId || id == kMeasurementId;
}
} // namespace

void ModuleLineSchedule::BeginEpoch(uint32_t timeMs, std::chrono::nanoseconds interval,
                                    std::chrono::nanoseconds character, const std::vector<std::vector<uint8_t>>& frames)
{
    // Line time left over past the last interval spills into this epoch. For example, 120 ms busy
    // with a 100 ms interval leaves 20 ms, so the epoch begins behind.
    m_busy = std::max(m_busy - m_interval, std::chrono::nanoseconds(0));
    m_behind = m_busy > std::chrono::nanoseconds(0);
    m_interval = interval;
    m_character = character;
    m_timeMs = timeMs;
    m_fixBytes = 0;
    size_t measurementBytes = 0;
    for (const std::vector<uint8_t>& frame : frames) {
        const uint8_t id = IdOf(frame);
        if (id == kMeasurementId)
            measurementBytes += frame.size();
        else if (!PerSatellite(id))
            m_fixBytes += frame.size();
    }
    m_reservedBytes = m_fixBytes;
    // Integer division by 1000 compares second numbers: 5999 and 6000 ms differ, while 6000 and
    // 6999 do not.
    const bool newSecond = !m_lastMeasurementMs || timeMs / kSecondMs != *m_lastMeasurementMs / kSecondMs;
    m_measurementOwed = measurementBytes > 0 && newSecond && FitsSecond(measurementBytes);
    if (m_measurementOwed)
        m_reservedBytes += measurementBytes;
}

bool ModuleLineSchedule::Send(const std::vector<uint8_t>& frame)
{
    const uint8_t id = IdOf(frame);
    const bool reserved = !PerSatellite(id) || (id == kMeasurementId && m_measurementOwed);
    // Reserved bytes were already counted against the epoch, so sending one only releases its
    // share. The min keeps the unsigned count from wrapping.
    if (reserved)
        m_reservedBytes -= std::min(m_reservedBytes, frame.size());
    else if (!FitsEpoch(frame.size()) && !(id == kTrackStatusId && StatusOwed() && FitsSecond(frame.size())))
        return false;
    if (PerSatellite(id))
        (id == kMeasurementId ? m_lastMeasurementMs : m_lastStatusMs) = m_timeMs;
    return true;
}

bool ModuleLineSchedule::FitsEpoch(size_t bytes) const
{
    return m_busy + LineTime(bytes + m_reservedBytes) <= m_interval;
}

bool ModuleLineSchedule::FitsSecond(size_t bytes) const
{
    const std::chrono::nanoseconds window = std::max<std::chrono::nanoseconds>(m_interval, std::chrono::seconds(1));
    // These are the later epochs in the window. A 200 ms interval gives 1 s / 200 ms - 1 = 4
    // epochs whose fix frames must also fit, and a zero interval gives none.
    const size_t laterEpochs = m_interval.count() > 0 ? static_cast<size_t>(window / m_interval) - 1 : 0;
    return m_busy + LineTime(bytes + m_reservedBytes + laterEpochs * m_fixBytes) <= window;
}

// The tracking status leaves the second's first epoch to the measurement, and a line still behind to
// catch up first.
bool ModuleLineSchedule::StatusOwed() const
{
    // A time below the last status time counts as a second passed, so time running backward, as
    // when the week's milliseconds wrap, does not block the status.
    const bool secondPassed = !m_lastStatusMs || m_timeMs < *m_lastStatusMs || m_timeMs - *m_lastStatusMs >= kSecondMs;
    return secondPassed && !m_behind && !m_measurementOwed;
}

} // namespace devices
