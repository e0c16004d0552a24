#include "Host/OLIXSvc/service/BootManager.h"

#include "Host/OLIXSvc/core/ServiceEvents.h"

CPlatformBootManager::CPlatformBootManager(CCommManager* ports, CMonitorSession* session, COLIXService* owner)
    : m_pPorts(ports), m_pSession(session), m_pOwner(owner)
{
}

uint32_t CPlatformBootManager::Initialize()
{
    ++m_BootAttempts;
    SetGNSSIO(ePowerControl, 1);
    SetGNSSIO(eSecondModuleLine, 1);
    uint32_t failures = m_BootFailures;
    while (failures > 0 && !m_BootFailures.compare_exchange_weak(failures, failures - 1)) {
    }
    if (failures > 0) {
        if (m_Settings.log)
            m_Settings.log("BM:Initialize failed");
        return 0;
    }
    return 1;
}

uint32_t CPlatformBootManager::ValidateRxFlash(uint8_t* notInstalled)
{
    *notInstalled = m_Validation == eNotInstalled ? 1 : 0;
    return m_Validation == eFlashInvalid ? 0 : 1;
}

uint32_t CPlatformBootManager::InvalidateFlash(uint32_t address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_Invalidated.push_back(address);
    return 1;
}

std::vector<uint32_t> CPlatformBootManager::InvalidatedAddresses() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_Invalidated;
}
