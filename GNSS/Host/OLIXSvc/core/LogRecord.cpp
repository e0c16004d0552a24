/*
 * Names the record kinds and moves a pooled record's count between free and taken with
 * compare-and-swap loops.
 */
#include "Host/OLIXSvc/core/LogRecord.h"

const char* CLogRecord::KindName() const
{
    switch (m_kind) {
    case eRecordModuleFrame: return "OLIX frame";
    case eRecordDat: return "Dat";
    case eRecordText: return "Text";
    case eRecordBinary: return "Binary";
    default: return "Unknown";
    }
}

bool CLogRecord::TryTake()
{
    int32_t count = m_count.load();
    // On failure, compare_exchange_weak reloads count, so the loop retries until the record is
    // taken or another holder has raised the count above 0.
    while (count <= 0) {
        if (m_count.compare_exchange_weak(count, 1))
            return true;
    }
    return false;
}

void CLogRecord::Release()
{
    int32_t count = m_count.load();
    while (count > 0 && !m_count.compare_exchange_weak(count, count - 1)) {
    }
}
