#pragma once
// Reading a serial line whose input carries marks (termios PARMRK): 0xFF 0xFF is a data byte 0xFF,
// 0xFF 0x00 0x00 a line break, and 0xFF 0x00 X a byte X received with a parity or framing error. A
// mark may be split across reads; the decoder keeps its place between calls.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace plat {

class LineMarks {
public:
    using DataSink = std::function<void(const uint8_t* data, size_t count)>;
    // A break (EV_BREAK, CE_BREAK) or an errored byte (EV_ERR with CE_RXPARITY or CE_FRAME).
    using ConditionSink = std::function<void(uint32_t events, uint32_t errors)>;

    // `parity`: whether the line checks parity, which decides how an errored byte is reported.
    void Decode(const uint8_t* bytes, size_t count, bool parity, const DataSink& data, const ConditionSink& condition);

private:
    int m_state = 0; // bytes of a mark seen so far
    std::vector<uint8_t> m_data;
};

} // namespace plat
