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
                                    const std::vector<std::vector<uint8_t>>& frames)
{
    m_busy = std::max(m_busy - m_interval, std::chrono::nanoseconds(0));
    m_behind = m_busy > std::chrono::nanoseconds(0);
    m_interval = interval;
    m_timeMs = timeMs;
    m_fixBytesLeft = 0;
    bool measures = false;
    for (const std::vector<uint8_t>& frame : frames) {
        const uint8_t id = IdOf(frame);
        measures |= id == kMeasurementId;
        if (!PerSatellite(id))
            m_fixBytesLeft += frame.size();
    }
    m_measurementOwed = measures && (!m_lastMeasurementMs || timeMs / kSecondMs != *m_lastMeasurementMs / kSecondMs);
}

bool ModuleLineSchedule::Send(const std::vector<uint8_t>& frame)
{
    const uint8_t id = IdOf(frame);
    if (!PerSatellite(id)) {
        m_fixBytesLeft -= std::min(m_fixBytesLeft, frame.size());
        return true;
    }
    const bool fits = m_busy + m_character * static_cast<int64_t>(frame.size() + m_fixBytesLeft) <= m_interval;
    if (!fits && !Owed(id))
        return false;
    (id == kMeasurementId ? m_lastMeasurementMs : m_lastStatusMs) = m_timeMs;
    return true;
}

bool ModuleLineSchedule::Owed(uint8_t id) const
{
    if (id == kMeasurementId)
        return m_measurementOwed;
    // The tracking status leaves the second's first epoch to the measurement, and a line still behind
    // to catch up first.
    const bool secondPassed = !m_lastStatusMs || m_timeMs < *m_lastStatusMs || m_timeMs - *m_lastStatusMs >= kSecondMs;
    return secondPassed && !m_behind && !m_measurementOwed;
}

} // namespace devices
