#pragma once
// Finds the boot monitor's frames in the bytes received from the module: start 0x01, identifier,
// length and sum low byte first, end 0x04. Only identifiers of the reply table are taken, each up to
// its row's length and never beyond the 1280-byte payload buffer; any other frame, a wrong sum or
// a missing end byte drops the frame silently.
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

struct MonitorFrame {
    uint32_t id = 0;
    std::vector<uint8_t> payload;
};

class CMonitorFrameParser {
public:
    static constexpr uint32_t kPayloadBuffer = 1280;
    struct ReplyRow {
        uint32_t id;
        uint32_t maxLength;
    };

    virtual ~CMonitorFrameParser() = default;

    void Parse(std::span<const uint8_t> bytes);
    // Back to waiting for a start byte, with no frame queued.
    void Reset();
    bool Take(MonitorFrame& frame);
    size_t Queued() const { return m_queue.size(); }

    static const ReplyRow* FindRow(uint32_t id);

private:
    void Step(uint8_t byte);

    uint32_t m_state = 0;
    uint32_t m_id = 0;
    uint32_t m_length = 0;
    uint8_t m_payload[kPayloadBuffer] = {};
    std::deque<MonitorFrame> m_queue;
    uint32_t m_index = 0;
    uint8_t m_scratch[2] = {};
    uint32_t m_sum = 0;
};
