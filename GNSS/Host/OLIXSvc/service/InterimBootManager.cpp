#include "Host/OLIXSvc/service/InterimBootManager.h"

#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"

CPlatformBootManager::CPlatformBootManager(CCommManager* ports, CMonitorSession* session, COLIXService* owner)
    : m_pPorts(ports), m_pSession(session), m_pOwner(owner)
{
}

std::unique_ptr<CBootManager> CPlatformBootManager::Make(CCommManager* ports, CMonitorSession* session,
                                                         COLIXService* owner)
{
    return std::make_unique<CPlatformBootManager>(ports, session, owner);
}

uint32_t CPlatformBootManager::Initialize()
{
    SetGNSSIO(ePowerControl, 1);
    SetGNSSIO(eSecondModuleLine, 1);
    // The module runs: the client ports open now, as after a real boot. One that cannot open is
    // logged; the module still runs for the others.
    if (m_pPorts && !m_pPorts->OpenRemainingPorts())
        CReporter::LogError("BM:Unable to open remaining ports");
    return 1;
}

uint32_t CPlatformBootManager::ValidateRxFlash(uint8_t* notInstalled)
{
    *notInstalled = 0;
    return 1;
}

uint32_t CPlatformBootManager::InvalidateFlash(uint32_t)
{
    return 1;
}
