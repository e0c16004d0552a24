#pragma once
// Interim: stands in for the module boot and upgrade subsystem until it is built. A boot powers the
// module on through "GNS1:" and opens the client ports; the virtual module's flash is always valid
// and holds nothing to invalidate.
#include "Host/OLIXSvc/service/BootManager.h"

class CPlatformBootManager : public CBootManager {
public:
    CPlatformBootManager(CCommManager* ports, CMonitorSession* session, COLIXService* owner);
    static std::unique_ptr<CBootManager> Make(CCommManager* ports, CMonitorSession* session, COLIXService* owner);

    void Configure(const BootManagerSettings& settings) override { m_Settings = settings; }
    uint32_t Initialize() override;
    uint32_t ValidateRxFlash(uint8_t* notInstalled) override;
    uint32_t InvalidateFlash(uint32_t address) override;

private:
    CCommManager* m_pPorts;
    [[maybe_unused]] CMonitorSession* m_pSession;
    [[maybe_unused]] COLIXService* m_pOwner;
    BootManagerSettings m_Settings;
};
