/*
 * Collects bytes into m_line until an LF, then copies the finished line with a trailing 0 into
 * m_output and stops taking bytes, so the caller resumes with the rest of its chunk. Reset empties
 * the buffer. ParseData calls it at the start of each line and when the fill reaches m_limit.
 */
#include "Host/OLIXSvc/wire/LineParser.h"

#include <cstring>

LineParser::LineParser(uint32_t limit)
    : m_limit(limit)
{
    Reset();
}

void LineParser::Reset()
{
    m_inLine = false;
    m_fill = 0;
    std::memset(m_line, 0, sizeof m_line);
}

const OLIXRawPacket* LineParser::ParseData(const uint8_t* bytes, uint32_t count, uint32_t* consumed)
{
    // Cleared on each call, so a record is returned only for a line finished in this call.
    m_lineComplete = false;
    uint32_t taken = 0;
    while (taken < count && !m_lineComplete) {
        const uint8_t byte = bytes[taken++];
        // The first byte of a new line wipes the previous line's bytes.
        if (!m_inLine) {
            Reset();
            m_inLine = true;
        }
        m_line[m_fill++] = byte;
        if (byte == '\n') {
            m_lineComplete = true;
            m_inLine = false;
            std::memcpy(m_output.data, m_line, m_fill);
            m_output.data[m_fill] = 0;
            m_output.id = 0;
            m_output.subId = 0;
            m_output.tag = 0;
            m_output.length = m_fill;
        }
        // With limit 64, a 64th byte that is not an LF brings m_fill to 64, and the partial line
        // is dropped.
        if (m_fill >= m_limit)
            Reset(); // a completed line has been copied out already
    }
    // The count is added, not set, so a caller can total several calls.
    if (consumed)
        *consumed += taken;
    return m_lineComplete ? &m_output : nullptr;
}
