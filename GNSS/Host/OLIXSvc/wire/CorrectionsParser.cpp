/*
 * Gathers chunks into m_output, opening a block and starting its stopwatch on the first chunk
 * after a handover. The time limit is checked only when a chunk arrives, and the returned record
 * is overwritten once the next call opens a new block.
 */
#include "Host/OLIXSvc/wire/CorrectionsParser.h"

#include <algorithm>
#include <cstring>

CorrectionsParser::CorrectionsParser()
{
    Reset();
}

void CorrectionsParser::Reset()
{
    m_blockInProgress = false;
    m_output.length = 0;
}

double CorrectionsParser::Elapsed() const
{
    return m_timer.GetElapsedSeconds() - m_blockStart;
}

const OLIXRawPacket* CorrectionsParser::ParseData(const uint8_t* bytes, uint32_t count, uint32_t* consumed)
{
    if (!m_blockInProgress) {
        m_blockInProgress = true;
        m_output.length = 0;
        m_blockStart = m_timer.GetElapsedSeconds();
    }
    // Bytes past the record's capacity are not added to `consumed`.
    const uint32_t take = std::min(count, OLIXRawPacket::kDataCapacity - m_output.length);
    if (take > 0)
        std::memcpy(m_output.data + m_output.length, bytes, take);
    m_output.length += take;
    if (consumed)
        *consumed += take;
    if (m_output.length < kBlockBytes && Elapsed() < kBlockSeconds)
        return nullptr;
    m_blockInProgress = false;
    m_output.id = 0;
    m_output.subId = 0;
    m_output.tag = 0;
    return &m_output;
}
