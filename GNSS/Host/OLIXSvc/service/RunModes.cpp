/*
 * Two run-mode objects switch the shared CCommManager between host, passthrough and off modes, and
 * raise or drop the go flag. The host object also owns the receiver-control chain: the
 * position-fix manager, the correction forwarder, the file manager and the receiver state manager,
 * wired to one another by pointers at construction. Go switches the ports and raises the flag.
 * Exit stops the chain's threads, closes the files, turns the ports off and drops the flag, and
 * each destructor calls Exit again.
 */
#include "Host/OLIXSvc/service/RunModes.h"

#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Platform/Clock.h"

// Members are built in declaration order, not list order. m_FileManager is built before
// m_StateManager, which receives pointers to the three parts built before it, while
// m_CorrectionForwarder receives m_StateManager's address before that member is built.
COLIXServiceHost::COLIXServiceHost(CCommManager* ports)
    : m_pCommManager(ports)
    , m_PositionFixManager(*ports, plat::GetTickCount())
    , m_CorrectionForwarder(&m_StateManager)
    , m_StateManager(ports, &m_CorrectionForwarder, &m_PositionFixManager, &m_FileManager)
{
    CReporter::LogInfo("COLIXServiceHost::COLIXServiceHost+");
    CTimeBase::GetInstance()->LoadLeapSeconds();
    m_FileManager.SetModulePacketPool(&ports->GetPacketManager().OLIXPool());
    CReporter::LogInfo("COLIXServiceHost::COLIXServiceHost-");
}

COLIXServiceHost::~COLIXServiceHost()
{
    CReporter::LogInfo("COLIXServiceHost::~COLIXServiceHost+");
    Exit();
    CReporter::LogInfo("COLIXServiceHost::~COLIXServiceHost-");
}

uint32_t COLIXServiceHost::Go()
{
    CReporter::LogInfo("COLIXServiceHost::Go+");
    // The ports are put in host mode before the go flag is raised.
    m_pCommManager->SetMode(eCommHost, false);
    ThreadGoFlag = 1;
    CReporter::LogInfo("COLIXServiceHost::Go-");
    return 1;
}

uint32_t COLIXServiceHost::Exit()
{
    CReporter::LogInfo("COLIXServiceHost::Exit+");
    (void)m_PositionFixManager.RequestStop();
    (void)m_StateManager.RequestStop();
    // The threads end before the files close: the state manager saves the last fix on its way out.
    (void)m_PositionFixManager.Stop(true);
    (void)m_StateManager.Stop();
    (void)m_FileManager.CloseAll();
    m_pCommManager->SetMode(eCommOff, false);
    ThreadGoFlag = 0;
    CReporter::LogInfo("COLIXServiceHost::Exit-");
    return 1;
}

void COLIXServiceHost::ResetReceiver(bool clearState)
{
    m_StateManager.GetManager().RequestReset(clearState);
}

COLIXServicePassthru::COLIXServicePassthru(CCommManager* ports) : m_pCommManager(ports)
{
    CReporter::LogInfo("COLIXServicePassthru::COLIXServicePassthru+");
    CReporter::LogInfo("COLIXServicePassthru::COLIXServicePassthru-");
}

COLIXServicePassthru::~COLIXServicePassthru()
{
    CReporter::LogInfo("COLIXServicePassthru::~COLIXServicePassthru+");
    Exit();
    CReporter::LogInfo("COLIXServicePassthru::~COLIXServicePassthru-");
}

uint32_t COLIXServicePassthru::Go()
{
    CReporter::LogInfo("COLIXServicePassthru::Go+");
    m_pCommManager->SetMode(eCommPassthrough, false);
    ThreadGoFlag = 1;
    CReporter::LogInfo("COLIXServicePassthru::Go-");
    return 1;
}

uint32_t COLIXServicePassthru::Exit()
{
    CReporter::LogInfo("COLIXServicePassthru::Exit+");
    // Exit only rewrites the port mode and the flag, so repeating it from the destructor after an
    // explicit Exit writes the same values again.
    m_pCommManager->SetMode(eCommOff, false);
    ThreadGoFlag = 0;
    CReporter::LogInfo("COLIXServicePassthru::Exit-");
    return 1;
}
