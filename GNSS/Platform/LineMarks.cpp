/*
 * Splits a block of marked serial input into runs of data and line conditions, keeping the mark
 * position in m_state across calls. m_state 0 reads plain data, 1 means a 0xFF was seen, and 2
 * means 0xFF 0x00 was seen. Example: 41 FF 00 00 42 gives data 41, a break, then data 42.
 */
#include "Platform/LineMarks.h"

#include "Platform/SerialComm.h"

namespace plat {

void LineMarks::Decode(const uint8_t* bytes, size_t count, bool parity, const DataSink& data,
                       const ConditionSink& condition)
{
    m_data.clear();
    // Data collected before a condition is delivered before it, so the sink sees bytes and
    // conditions in line order.
    auto flush = [&] {
        if (!m_data.empty())
            data(m_data.data(), m_data.size());
        m_data.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (m_state) {
        case 0:
            if (b == 0xFF)
                m_state = 1;
            else
                m_data.push_back(b);
            break;
        case 1:
            m_state = b == 0x00 ? 2 : 0;
            if (b != 0x00)
                m_data.push_back(0xFF); // 0xFF 0xFF is one data byte; a lone 0xFF is data too
            if (b != 0x00 && b != 0xFF)
                m_data.push_back(b);
            break;
        default:
            m_state = 0;
            flush();
            if (b == 0x00) {
                condition(EV_BREAK, CE_BREAK);
            } else {
                condition(EV_ERR, parity ? CE_RXPARITY : CE_FRAME);
                m_data.push_back(b); // the errored byte is still delivered
            }
            break;
        }
    }
    // A mark cut off at the end stays in m_state, and its 0xFF is not delivered until the next
    // call completes it.
    flush();
}

} // namespace plat
