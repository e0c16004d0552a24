#pragma once
// The laser rangefinder as a virtual device on its serial line. It answers every module-framed
// command with an acknowledgement (or, on demand, with none or a negative one), keeps the pointer
// type, width, pattern and power-override byte the host sets, and while continuous measurement is on
// (123/1 until 123/0) sends a range packet (id 35) every interval: the next range of its scenario
// (kNoMeasurement where nothing was hit), a second value, and its time in tenths of a millisecond.
#include "Devices/FramedDevice.h"

#include <map>
#include <utility>

namespace devices {

class VirtualRangefinder : public FramedDevice {
public:
    enum class Answer { eAck, eNone, eNegative };
    static constexpr uint8_t kMeasureId = 123;
    static constexpr uint8_t kPointerId = 124;
    static constexpr uint8_t kPointerConfigId = 125;
    static constexpr uint8_t kRangeId = 35;
    static constexpr uint32_t kNoMeasurement = 0xFFFFFFFF;

    // The ranges are played in order and then from the start again.
    VirtualRangefinder(plat::Device& line, std::vector<uint32_t> ranges, uint32_t intervalMs = 50);
    ~VirtualRangefinder() override { Stop(); }

    // How the rangefinder answers the command `id`/`subId` from now on.
    void SetAnswer(uint8_t id, uint8_t subId, Answer answer);
    // Stops (or resumes) sending range packets while measuring.
    void SetSilent(bool silent);
    bool Measuring();
    // The pointer type last set (0 off).
    uint8_t Pointer();
    // The range and second value of every range packet sent, in order.
    std::vector<std::pair<uint32_t, uint32_t>> RangesSent();
    static uint32_t SecondValueOf(uint64_t n) { return 1000 + static_cast<uint32_t>(n % 100); }

private:
    void Take(const ModuleFrame& command) override;
    std::optional<Clock::time_point> SendDue(Clock::time_point now) override;

    const std::vector<uint32_t> m_ranges;
    const std::chrono::milliseconds m_interval;
    const Clock::time_point m_powerOn = Clock::now();
    std::map<std::pair<uint8_t, uint8_t>, Answer> m_answers;
    bool m_silent = false;
    uint8_t m_pointer = 0;
    std::optional<Clock::time_point> m_nextRange;
    std::vector<std::pair<uint32_t, uint32_t>> m_sent;
};

} // namespace devices
