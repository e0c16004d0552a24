#include "Host/OLIXSvc/core/TimeBase.h"

namespace {
std::mutex g_instanceLock;
CTimeBase* g_instance = nullptr;
} // namespace

CTimeBase* CTimeBase::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new CTimeBase;
    return g_instance;
}

void CTimeBase::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

double CTimeBase::GetElapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void CTimeBase::SetWeekTime(double timeOfWeek, uint32_t week, double)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_timeOfWeek = timeOfWeek;
    m_week = week;
}

uint32_t CTimeBase::GetWeek()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_week;
}

double CTimeBase::GetReportedTimeOfWeek()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_timeOfWeek;
}
