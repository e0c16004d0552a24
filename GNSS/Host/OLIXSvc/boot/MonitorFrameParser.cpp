/*
 * Runs a byte-at-a-time state machine over received bytes and queues each complete, checked frame
 * for Take. The states are 0 start, 1 identifier, 2 length, 3 payload, 4 sum, then the end byte.
 * m_index counts bytes within the current field, and m_sum adds up the identifier, both length
 * bytes and the payload.
 */
#include "Host/OLIXSvc/boot/MonitorFrameParser.h"

#include "Platform/LittleEndian.h"

namespace {

// Each row pairs a reply identifier with the largest payload length accepted for it; 0xA1's 24 is
// the boot report's size.
constexpr CMonitorFrameParser::ReplyRow kReplyTable[] = {
    {0xA1, 24}, {0xA3, 1}, {0xA4, 16399}, {0xA5, 16}, {0xA6, 1}, {0xA7, 3}, {0xA8, 16399}, {0xA9, 16399},
};

} // namespace

const CMonitorFrameParser::ReplyRow* CMonitorFrameParser::FindRow(uint32_t id)
{
    for (const ReplyRow& row : kReplyTable)
        if (row.id == id)
            return &row;
    return nullptr;
}

void CMonitorFrameParser::Reset()
{
    m_state = 0;
    m_queue.clear();
}

bool CMonitorFrameParser::Take(MonitorFrame& frame)
{
    if (m_queue.empty())
        return false;
    frame = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void CMonitorFrameParser::Parse(std::span<const uint8_t> bytes)
{
    for (uint8_t byte : bytes)
        Step(byte);
}

void CMonitorFrameParser::Step(uint8_t byte)
{
    switch (m_state) {
    case 0:
        if (byte == 0x01) {
            m_sum = 0;
            m_state = 1;
        }
        return;
    case 1:
        m_id = byte;
        m_sum += byte;
        m_index = 0;
        m_state = FindRow(byte) ? 2 : 0;
        return;
    case 2: {
        m_scratch[m_index++] = byte;
        m_sum += byte;
        if (m_index < 2)
            return;
        m_length = plat::LoadLe<uint16_t>(m_scratch);
        // A frame longer than the payload buffer is dropped like one longer than its row allows.
        if (m_length > FindRow(m_id)->maxLength || m_length > kPayloadBuffer) {
            m_state = 0;
            return;
        }
        m_index = 0;
        m_state = m_length == 0 ? 4 : 3;
        return;
    }
    case 3:
        m_payload[m_index++] = byte;
        m_sum += byte;
        if (m_index == m_length) {
            m_index = 0;
            m_state = 4;
        }
        return;
    case 4:
        m_scratch[m_index++] = byte;
        if (m_index < 2)
            return;
        // Example: identifier 0xA3 with length 1 and payload 0x01 sums to 0xA3 + 0x01 + 0x00 +
        // 0x01 = 0xA5, so the sum bytes must be A5 00.
        m_state = plat::LoadLe<uint16_t>(m_scratch) == (m_sum & 0xFFFF) ? 5 : 0;
        return;
    default:
        // Any byte other than 0x04 drops the frame; either way the parser goes back to waiting for
        // a start byte.
        if (byte == 0x04)
            m_queue.push_back({m_id, std::vector<uint8_t>(m_payload, m_payload + m_length)});
        m_state = 0;
        return;
    }
}
