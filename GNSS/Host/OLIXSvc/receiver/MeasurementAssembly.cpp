/*
 * Holds one measurement epoch across the module's header, block messages and footer. TakeHeader
 * copies the header and zeroes both counters; TakeBlocks copies channel blocks only into empty
 * slots of the same index and counts them; Finish hands the epoch to the caller only when the time
 * of week and both counters match the header's.
 */
#include "Host/OLIXSvc/receiver/MeasurementAssembly.h"

#include <cstring>

CMeasurementAssembly::CMeasurementAssembly()
{
    Reset();
}

void CMeasurementAssembly::Reset()
{
    ClearEpoch();
    m_copiedBlocks = 0;
    m_blockMessages = 0;
}

void CMeasurementAssembly::ClearEpoch()
{
    std::memset(static_cast<void*>(&m_epoch), 0, sizeof m_epoch);
}

void CMeasurementAssembly::TakeHeader(const MeasurementRecord& header)
{
    m_epoch = header;
    m_copiedBlocks = 0;
    m_blockMessages = 0;
}

void CMeasurementAssembly::TakeBlocks(const MeasurementRecord& blocks)
{
    // E.g. a header with message count 3 accepts block numbers 0 to 2; after a clear the count is
    // 0, so nothing belongs until the next header.
    const bool belongs = blocks.timeOfWeek == m_epoch.timeOfWeek && blocks.blockMessageNumber < m_epoch.messageCount;
    uint32_t copied = 0;
    if (belongs) {
        for (uint32_t slot = 0; slot < MeasurementRecord::kChannels; ++slot) {
            const ChannelBlock& block = blocks.channels[slot];
            if (block.satelliteNumber == 0 || m_epoch.channels[slot].satelliteNumber != 0)
                continue;
            m_epoch.channels[slot] = block;
            ++copied;
        }
        m_copiedBlocks += copied;
        ++m_blockMessages;
    }
    // The counters stay: a footer then finds them short of the header's and drops the epoch.
    if (!belongs || copied != blocks.blockMessageCount)
        ClearEpoch();
}

bool CMeasurementAssembly::Finish(MeasurementRecord& footer)
{
    const bool whole = footer.timeOfWeek == m_epoch.timeOfWeek && m_blockMessages == m_epoch.messageCount
                    && m_copiedBlocks == m_epoch.channelCount;
    if (whole)
        footer = m_epoch;
    else
        ClearEpoch();
    return whole;
}
