#include "Host/OLIXSvc/core/ThreadedClass.h"

#include "Host/OLIXSvc/core/Reporter.h"

CThreadedClass::~CThreadedClass()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CThreadedClass::Start()
{
    if (m_thread.joinable())
        return true;
    m_bStop = 0;
    m_thread = std::thread([this] { ThreadProc(); });
    return true;
}

uint32_t CThreadedClass::RequestStop()
{
    m_bStop = 1;
    return 1;
}

bool CThreadedClass::Stop(bool requestStop)
{
    if (requestStop)
        RequestStop();
    if (m_thread.joinable())
        m_thread.join();
    CReporter::LogInfo("Thread \"%s\" exit %s.", m_Name.c_str(), "suceeded");
    return true;
}

void CThreadedClass::ThreadProc()
{
    CReporter::LogInfo("Thread \"%s\" running.", m_Name.c_str());
    if (!m_bStop)
        Run();
    CReporter::LogInfo("Thread \"%s\" closing.", m_Name.c_str());
}
