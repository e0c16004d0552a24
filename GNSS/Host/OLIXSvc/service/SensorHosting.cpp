/*
 * CHostThread is a named thread that only sleeps on its stop event. RequestStop sets the stop flag
 * before signalling, so the woken loop sees the flag and ends.
 */
#include "Host/OLIXSvc/service/SensorHosting.h"

#include "Platform/Event.h"
#include "Platform/Wait.h"

#include <cstring>

CHostThread::CHostThread(const char* name) : m_hStopEvent(plat::CreateEvent(false, false))
{
    std::strncpy(m_Name, name, sizeof m_Name - 1);
}

CHostThread::~CHostThread()
{
    (void)Stop(true);
}

uint32_t CHostThread::RequestStop()
{
    CThreadedClass::RequestStop();
    (void)plat::SetEvent(m_hStopEvent);
    return 1;
}

void CHostThread::Run()
{
    while (!m_bStop)
        (void)plat::WaitForSingleObject(m_hStopEvent, plat::INFINITE);
}
