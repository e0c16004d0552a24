#pragma once
// What of each epoch's output the module's line carries. The fix frames (every frame but the
// per-satellite ones) always go. The per-satellite frames, tracking status (16) and measurement (4),
// go when they, with the fix frames still to come, end within the epoch's interval. When they do
// not fit, the measurement still goes at the first epoch of each second, since the service takes
// the measurement of a whole second for its once-a-second sentences, and the tracking status goes
// once a second, at the first epoch after that which finds the line caught up. Such a frame runs into
// the next epochs' time, as on a serial line: their frames follow it, and only what fits after it
// goes with them. Either goes so only where the line carries it within the second (or the epoch's
// interval, when longer) together with the fix frames of every epoch in that time, so that a slow
// line gives them up and never falls behind its fixes.
//
// The line's time is counted from the bytes written and the character time, epoch by epoch, so what
// goes does not depend on how fast the host runs. Bytes written between epochs (answers) count as
// following the frames of the epoch before them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace devices {

class ModuleLineSchedule {
public:
    explicit ModuleLineSchedule(std::chrono::nanoseconds character) : m_character(character) {}

    // An epoch begins: its time (milliseconds of week), its interval, the time a character takes on
    // the line now, and its frames in order.
    void BeginEpoch(uint32_t timeMs, std::chrono::nanoseconds interval, std::chrono::nanoseconds character,
                    const std::vector<std::vector<uint8_t>>& frames);
    // Whether the epoch's next frame goes on the line.
    bool Send(const std::vector<uint8_t>& frame);
    // Bytes written to the line: the frames that go, and anything else.
    void Carried(size_t bytes) { m_busy += LineTime(bytes); }

private:
    std::chrono::nanoseconds LineTime(size_t bytes) const { return m_character * static_cast<int64_t>(bytes); }
    // Whether `bytes` more, after what is reserved, end within the epoch's interval.
    bool FitsEpoch(size_t bytes) const;
    // Whether `bytes` more, after what is reserved and the fix frames of the later epochs of a
    // second (or of the interval, when longer), end within that time.
    bool FitsSecond(size_t bytes) const;
    bool StatusOwed() const;

    std::chrono::nanoseconds m_character;
    std::chrono::nanoseconds m_interval{0};
    std::chrono::nanoseconds m_busy{0}; // the line's time from the epoch's start to the end of its last byte
    bool m_behind = false;              // the epoch began with the line still carrying earlier frames
    bool m_measurementOwed = false;     // this epoch's measurement goes whatever the epoch's room
    size_t m_fixBytes = 0;              // the epoch's fix frames
    size_t m_reservedBytes = 0;         // still to come and sure to go: fix frames, an owed measurement
    uint32_t m_timeMs = 0;
    std::optional<uint32_t> m_lastMeasurementMs, m_lastStatusMs; // times of the epochs that last sent them
};

} // namespace devices
