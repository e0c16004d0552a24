#include "Host/OLIXSvc/core/RecordPool.h"

#include "Host/OLIXSvc/core/Reporter.h"

void CRecordPoolBase::NoteShortage()
{
    bool reportedBefore = m_reported.exchange(true);
    if (m_report == ShortageReport::eEvery || (m_report == ShortageReport::eOnce && !reportedBefore))
        CReporter::LogError("%s", m_message);
}
