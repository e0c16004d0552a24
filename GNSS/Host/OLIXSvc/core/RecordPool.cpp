/*
 * Reports pool shortages in one of two modes. eEvery logs each shortage. eBurst logs the first
 * shortage of a burst and, once the burst has ended, one line counting the rest. The burst counter
 * is kept under m_burstLock, and all logging happens after the lock is released.
 */
#include "Host/OLIXSvc/core/RecordPool.h"

#include "Host/OLIXSvc/core/Reporter.h"

void CRecordPoolBase::NoteShortage()
{
    if (m_report == ShortageReport::eEvery)
        CReporter::LogError("%s", m_message);
    // For example, a burst of 5 shortages logs the message once at the first. The next
    // NoteShortage or ReportEndedBurst then logs "(4 more times)".
    if (m_report != ShortageReport::eBurst)
        return;
    uint32_t ended = 0;
    bool opens = false;
    {
        std::lock_guard<std::mutex> guard(m_burstLock);
        ended = m_burst.TakeEnded(); // no take found a record since that burst ended
        opens = m_burst.Count() == 0;
        m_burst.Add();
        m_burstOpen.store(true, std::memory_order_relaxed);
    }
    ReportCount(ended);
    if (opens)
        CReporter::LogError("%s", m_message);
}

void CRecordPoolBase::ReportEndedBurst()
{
    uint32_t ended = 0;
    {
        std::lock_guard<std::mutex> guard(m_burstLock);
        ended = m_burst.TakeEnded();
        m_burstOpen.store(m_burst.Count() != 0, std::memory_order_relaxed);
    }
    ReportCount(ended);
}

// A burst of one shortage was already logged when it opened, so no count line follows.
void CRecordPoolBase::ReportCount(uint32_t shortages)
{
    if (shortages > 1)
        CReporter::LogError("%s (%u more times)", m_message, static_cast<unsigned>(shortages - 1));
}
