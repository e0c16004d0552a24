// The receiver-control operations of the service: module power, boot, shutdown and the run modes.
#include "Host/OLIXSvc/service/OLIXService.h"

#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/Intervals.h"
#include "Platform/Thread.h"

#include <new>

namespace {
// Four attempts in all: the first attempt and up to three retries, each retry preceded by a
// power-off and a pause.
constexpr uint32_t kBootAttempts = 4;
constexpr uint32_t kBootRetryPauseMs = 50;
} // namespace

// Clears every run request, writes the state value, and then reports whether the client ports
// closed.
uint32_t COLIXService::ClearRunRequests()
{
    for (uint8_t& request : m_RunRequest)
        request = 0;
    WriteStateValue();
    return m_CommManager.CloseClientPorts() ? 1 : 0;
}

uint32_t COLIXService::EnterHostMode()
{
    CReporter::LogInfo("SM:EnterHostMode");
    // A host object that already exists is left as it is, and the call returns 0.
    if (m_pHost)
        return 0;
    m_pHost = new (std::nothrow) COLIXServiceHost(&m_CommManager);
    if (!m_pHost) {
        CReporter::LogError("SM:Failed to new COLIXServiceHost!!");
        return 0;
    }
    (void)m_pHost->Go();
    CPellowHostManager::GetInstance()->ResetLedPattern();
    return 1;
}

// Exit runs here and again in the destructor that delete calls. Without a host object, the call
// still returns 1.
uint32_t COLIXService::ExitHostMode()
{
    CReporter::LogInfo("SM:ExitHostMode");
    if (m_pHost) {
        (void)m_pHost->Exit();
        delete m_pHost;
        m_pHost = nullptr;
    }
    return 1;
}

uint32_t COLIXService::EnterPassthruMode()
{
    CReporter::LogInfo("SM:EnterPassthruMode");
    // As in host mode, an existing passthrough object makes the call return 0 without change.
    if (m_pPassthru)
        return 0;
    m_pPassthru = new (std::nothrow) COLIXServicePassthru(&m_CommManager);
    if (!m_pPassthru) {
        CReporter::LogError("SM:Failed to new COLIXPassthruHost!!");
        return 0;
    }
    (void)m_pPassthru->Go();
    CPellowHostManager::GetInstance()->ResetLedPattern();
    return 1;
}

uint32_t COLIXService::ExitPassthruMode()
{
    CReporter::LogInfo("SM:ExitPassthruMode");
    if (m_pPassthru) {
        (void)m_pPassthru->Exit();
        delete m_pPassthru;
        m_pPassthru = nullptr;
    }
    return 1;
}

// Only logs; nothing is switched on here.
uint32_t COLIXService::SetRxPowerOn()
{
    CReporter::LogInfo("SM:SetRxPowerOn");
    return 1;
}

uint32_t COLIXService::SetRxPowerOff()
{
    CReporter::LogInfo("SM:SetRxPowerOff");
    CReporter::LogInfo("SM:SetGNSSIO(ePowerControl, FALSE)");
    // Both module lines are driven to 0 and m_RxRunning is cleared before the state value is
    // written.
    SetGNSSIO(ePowerControl, 0);
    SetGNSSIO(eSecondModuleLine, 0);
    m_RxRunning = 0;
    WriteStateValue();
    return 1;
}

uint32_t COLIXService::BootRx()
{
    CReporter::LogInfo("SM:BootRx");
    if (!m_ValidateFlash)
        CReporter::LogInfo("Not using flash");
    // The activity mode is booting for every attempt and goes back to idle on success and on
    // failure alike.
    SetActivityMode(eActivityBooting);
    bool booted = false;
    for (uint32_t attempt = 0; attempt < kBootAttempts && !booted; ++attempt) {
        if (attempt > 0) {
            CReporter::LogError("SM:BootRx: Initialize retry #%d", static_cast<int>(attempt));
            (void)SetRxPowerOff();
            // The pause length is what plat::IntervalMs returns for "BootRetryPause", given 50 ms.
            plat::Sleep(plat::IntervalMs("BootRetryPause", kBootRetryPauseMs));
        }
        booted = m_BootManager->Initialize() != 0;
    }
    if (!booted)
        CReporter::LogError("SM:Initialize failed");
    SetActivityMode(eActivityIdle);
    if (!booted)
        return 0;
    // The module port is opened only after a successful boot, and the result is whether it opened.
    const uint32_t opened = m_CommManager.OpenOLIXPort() ? 1 : 0;
    if (!opened)
        CReporter::LogError("SM:BootRx - Failed to open OLIX port");
    return opened;
}

uint32_t COLIXService::ShutdownRx()
{
    CReporter::LogInfo("SM:ShutdownRx");
    // A failure to close the client ports is only logged. The result reflects only the closing of
    // the module port.
    if (!m_CommManager.CloseClientPorts())
        CReporter::LogError("SM:ShutdownRx - Failed to close ports");
    CReporter::LogInfo("CM:CloseOLIXPort");
    const uint32_t closed = m_CommManager.ClosePort(m_CommManager.GetModulePortIndex()) ? 1 : 0;
    if (!closed)
        CReporter::LogError("SM:ShutdownRx - Failed to close OLIX port");
    return closed;
}
