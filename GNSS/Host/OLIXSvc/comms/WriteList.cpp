/*
 * Queues copied output blocks for one writer under a lock, charging each block its size plus a
 * fixed overhead against a per-class budget. The writer takes Front, then calls PopFront or
 * LineRefused, and Clear keeps a block that is being sent.
 */
#include "Host/OLIXSvc/comms/WriteList.h"

#include <cstring>
#include <iterator>
#include <new>

bool CWriteList::Append(const uint8_t* data, uint32_t count, OutputClass output)
{
    const uint64_t cost = uint64_t(count) + kBlockOverhead;
    // Limits: shared 32768, addressed 40960, answers 106496; a 100-byte block costs 132.
    const uint32_t budget = output == OutputClass::Shared   ? kBudget - kAddressedReserve
                            : output == OutputClass::Answer ? kBudget + kAnswerOverflow
                                                            : kBudget;
    if (cost > budget)
        return false;
    Block block;
    // At least one byte, so a zero count still gives a non-null block.
    block.bytes.reset(new (std::nothrow) uint8_t[count ? count : 1]);
    if (!block.bytes)
        return false;
    std::memcpy(block.bytes.get(), data, count);
    block.count = count;
    std::lock_guard<std::mutex> guard(m_lock);
    // Checked again under the lock, since the copy was made outside it.
    if (m_used + cost > budget)
        return false;
    m_used += static_cast<uint32_t>(cost);
    m_blocks.push_back(std::move(block));
    return true;
}

bool CWriteList::TakesRequests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_used < kBudget;
}

const CWriteList::Block* CWriteList::Front()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sending = !m_blocks.empty();
    return m_sending ? &m_blocks.front() : nullptr;
}

void CWriteList::PopFront()
{
    std::lock_guard<std::mutex> guard(m_lock);
    PopFrontLocked();
}

void CWriteList::LineRefused()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // After a Clear during the send, only the sent block goes; the rest is new output.
    if (m_clearedSending) {
        PopFrontLocked();
        return;
    }
    m_blocks.clear();
    m_used = 0;
    m_sending = false;
}

void CWriteList::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_sending) {
        m_blocks.clear();
        m_used = 0;
        return;
    }
    m_blocks.erase(std::next(m_blocks.begin()), m_blocks.end());
    m_used = m_blocks.front().count + kBlockOverhead;
    m_clearedSending = true;
}

void CWriteList::PopFrontLocked()
{
    m_sending = m_clearedSending = false;
    if (m_blocks.empty())
        return;
    m_used -= m_blocks.front().count + kBlockOverhead;
    m_blocks.pop_front();
}
