#include "Host/OLIXSvc/service/InterimBootManager.h"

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
