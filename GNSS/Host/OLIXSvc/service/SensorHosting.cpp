#include "Host/OLIXSvc/service/SensorHosting.h"

#include "Platform/Event.h"
#include "Platform/Wait.h"
#include "Sensor/Fusion/Motionfit.h"

#include <cstring>

CSensorManager::CSensorManager()
{
    if (!m_Senslink.Load("Senslink.dll"))
        return;
    auto serverInit = m_Senslink.Find<void()>("ServerInit");
    m_ServerDeinit = m_Senslink.Find<void()>("ServerDeinit");
    m_ServerAddData = m_Senslink.Find<void(int32_t, int64_t, const int32_t*, int32_t, int32_t)>("ServerAddData");
    if (serverInit && m_ServerDeinit && m_ServerAddData) {
        serverInit();
        return;
    }
    m_Senslink.Unload();
    m_ServerDeinit = nullptr;
    m_ServerAddData = nullptr;
}

CSensorManager::~CSensorManager()
{
    ReleaseWrapper();
    if (m_Senslink.IsLoaded()) {
        m_ServerDeinit();
        m_Senslink.Unload();
    }
}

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
