// The receiver state machine: the thread body that reads "VQM:MSGQUEUE", the transition table, the
// entry actions of the states and the handlers that do the work of a transition.
#include "Host/OLIXSvc/service/OLIXService.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/DataRoot.h"
#include "Platform/Event.h"
#include "Platform/Intervals.h"
#include "Platform/MessageQueue.h"
#include "Platform/PathMapper.h"
#include "Platform/Power.h"
#include "Platform/SystemInfo.h"
#include "Platform/Thread.h"
#include "Platform/Wait.h"

namespace {

// Run checks the stop flag at least this often, even when no event arrives.
constexpr uint32_t kQueueWaitMs = 5000;
// The default of the named interval that HandleHostRun waits between leaving a run and booting
// again on a reset.
constexpr uint32_t kResetPauseMs = 500;

// Unattended mode for the length of a piece of module work, also when it ends early.
class UnattendedMode {
public:
    // Turns unattended mode on for the object's scope; the destructor turns it off, also on an
    // early return.
    UnattendedMode() { (void)plat::PowerPolicyNotify(plat::PPN_UNATTENDEDMODE, 1); }
    ~UnattendedMode() { (void)plat::PowerPolicyNotify(plat::PPN_UNATTENDEDMODE, 0); }
    UnattendedMode(const UnattendedMode&) = delete;
    UnattendedMode& operator=(const UnattendedMode&) = delete;
};

const char* StateName(uint32_t state)
{
    switch (state) {
    case eUninitialized: return "eUninitialized";
    case eOff: return "eOff";
    case eHostRun: return "eHostRun";
    case eError: return "eError";
    case eSuspended: return "eSuspended";
    case eSuspendError: return "eSuspendError";
    default: return "eUnknown";
    }
}

// The plain VQM_EventInvalidateFlash and any other event give address 0.
uint32_t FlashAddressOf(uint8_t event)
{
    switch (event) {
    case VQM_EventInvalidateFlash2: return 0x1000000;
    case VQM_EventInvalidateFlash3: return 0x48;
    default: return 0;
    }
}

bool IsFlashInvalidation(uint8_t event)
{
    return event == VQM_EventInvalidateFlash || event == VQM_EventInvalidateFlash2 ||
           event == VQM_EventInvalidateFlash3;
}

// The low byte of the state word. In the idle mode eError gives 8, the two suspended states 9, and
// any other state its own value; the transition, booting and upgrading modes give 4, 6 and 7, mode
// 3 gives 5, and any other mode keeps the previous byte.
uint8_t StatusCodeOf(uint32_t activityMode, uint32_t state, uint8_t previous)
{
    switch (activityMode) {
    case eActivityIdle:
        if (state == eError)
            return 8;
        if (state == eSuspended || state == eSuspendError)
            return 9;
        return static_cast<uint8_t>(state);
    case eActivityTransition: return 4;
    case 3: return 5;
    case eActivityBooting: return 6;
    case eActivityUpgrading: return 7;
    default: return previous;
    }
}

// The receiver-state folder may be named by anyone who can change "Config.txt": it is deleted only when
// it lies strictly inside the data root. It lives where the board keeps the service's files.
bool DeleteReceiverStateFolder()
{
    const std::string folder = CConfigManager::GetInstance()->m_RxStateDir.Value();
    const auto path = plat::MapPath(folder);
    // An unmapped folder or the data root itself is refused, so a configured folder of the whole
    // root never deletes it.
    if (!path || *path == plat::DataRoot())
        return false;
    return DeleteFolder(folder.c_str(), 0);
}

} // namespace

void COLIXService::Run()
{
    // Each thread run starts from eUninitialized, whatever state a previous run of the thread
    // ended in.
    CPellowHostManager::GetInstance()->PublishReceiverInfo();
    m_State = eUninitialized;
    SetActivityMode(eActivityIdle);
    WriteStateValue(); // a restarted thread publishes its state even when the mode did not change
    while (!m_bStop) {
        // Without a queue the thread only sleeps on the stop event, so it still ends promptly when
        // asked.
        if (!m_hMsgQueueRead) {
            (void)plat::WaitForSingleObject(m_hStopEvent, kQueueWaitMs);
            continue;
        }
        const plat::Handle objects[2] = {m_hMsgQueueRead, m_hStopEvent};
        // Only the queue's signal, the first object, reads messages; a stop or a time-out goes
        // back to the loop's stop check.
        if (plat::WaitForMultipleObjects(2, objects, false, kQueueWaitMs) == plat::WAIT_OBJECT_0)
            ReadMessages();
    }
    // The thread takes a still-initialised receiver down itself, and then publishes the idle state
    // it leaves.
    LeaveReceiver();
    SetActivityMode(eActivityIdle);
    WriteStateValue();
}

void COLIXService::ReadMessages()
{
    // A stop is seen between two messages: another program may keep the queue from running dry.
    bool read = true;
    while (read && !m_bStop) {
        ServiceEventMessage message{};
        uint32_t size = 0;
        uint32_t flags = 0;
        // A zero time-out: the read fails at once when the queue is empty, which ends the loop.
        read = plat::ReadMsgQueue(m_hMsgQueueRead, &message, sizeof message, &size, 0, &flags);
        // A message of any other size is dropped without reaching the state machine.
        if (read && size == sizeof message)
            (void)StateMachine(message.event, message.parameter);
        m_SyncVariable.Decrement();
    }
}

// A thread that ends while the receiver is initialised takes it down first, so that no host thread,
// runner or powered module outlives the parts and singletons they use, and publishes the state it
// leaves it in. Harmless when repeated.
void COLIXService::LeaveReceiver()
{
    // An uninitialised receiver has no module work to undo; only host threads that still run are
    // stopped.
    if (m_State == eUninitialized) {
        StopSensorHosts();
        return;
    }
    (void)Uninitialize(StateName(m_State));
    ChangeState(eUninitialized);
}

uint32_t COLIXService::StateMachine(uint8_t event, uint8_t parameter)
{
    CReporter::LogInfo("SM:New event E:%d/%d S:%d", event, parameter, m_State);
    // The named event is for other programs; the own rangefinder host is told directly, since any of
    // them waiting on the event could take its one signal first.
    if (event == VQM_EventPower && parameter == 1) {
        (void)plat::SetEvent(m_hResumedEvent);
        if (m_pLaserHost)
            m_pLaserHost->ReceiverResumed();
    }
    // Starts as the current state, so a handler that sets nothing proposes no change.
    uint32_t proposed = m_State;
    bool handled = false;
    switch (m_State) {
    case eUninitialized: handled = HandleUninitialized(event, parameter, proposed); break;
    case eOff: handled = HandleOff(event, parameter, proposed); break;
    case eHostRun: handled = HandleHostRun(event, parameter, proposed); break;
    case eError: handled = HandleError(event, parameter, proposed); break;
    case eSuspended:
        // A power-on in eSuspended boots straight back into a run, as eHostRun's power-off left
        // it.
        if ((handled = event == VQM_EventPower && parameter == 1))
            proposed = EnterRun("eSuspended");
        break;
    case eSuspendError:
        // A power-on in eSuspendError goes through a full initialisation, flash validation
        // included.
        if ((handled = event == VQM_EventPower && parameter == 1))
            proposed = Initialize("eSuspendError");
        break;
    default: break;
    }
    CReporter::LogInfo("SM:%s event E:%d/%d S:%d->%d", handled ? "Handled" : "Ignored", event, parameter, m_State,
                       proposed);
    // Only a handled event that proposes another state changes it; for example a run request while
    // already running returns m_State from RunCheck, and no entry actions run.
    if (handled && proposed != m_State)
        ChangeState(proposed);
    return 1;
}

void COLIXService::ChangeState(uint32_t state)
{
    // The entry actions run first, so WriteStateValue afterwards publishes the new state together
    // with what they changed.
    EnterState(state);
    m_State = state;
    WriteStateValue();
}

bool COLIXService::HandleUninitialized(uint8_t event, uint8_t parameter, uint32_t& proposed)
{
    switch (event) {
    case VQM_EventRxInit:
        // Only parameter 0 initialises; any other value leaves the event unhandled.
        if (parameter != 0)
            return false;
        proposed = Initialize("eUninitialized");
        return true;
    case VQM_EventRxError:
        CReporter::LogInfo("SM:eUninitialized->eError");
        proposed = eError;
        return true;
    case VQM_EventValidateFlash:
        // Only the flag changes; proposed stays eUninitialized, so no transition follows.
        return SetValidateFlash(parameter);
    default: return false;
    }
}

bool COLIXService::HandleOff(uint8_t event, uint8_t parameter, uint32_t& proposed)
{
    switch (event) {
    case VQM_EventRxInit:
        return RequestUninitialize("eOff", parameter, proposed);
    case VQM_EventRxStart:
        return RequestRun("eOff", parameter, proposed);
    case VQM_EventRxError:
        CReporter::LogInfo("SM:eOff->eError");
        proposed = eError;
        return true;
    case VQM_EventValidateFlash:
        if (!SetValidateFlash(parameter))
            return false;
        // The module is taken down and initialised again, so the new flag governs a fresh
        // validation at once.
        proposed = Uninitialize("eoff");
        if (proposed != eError)
            proposed = Initialize("eUninitialized");
        return true;
    default:
        // The three flash invalidation events all end in eUninitialized, each with its own
        // address.
        if (!IsFlashInvalidation(event))
            return false;
        proposed = InvalidateFlash("eOff", FlashAddressOf(event));
        return true;
    }
}

// The validate-flash flag takes 0 or 1; any other value is refused.
bool COLIXService::SetValidateFlash(uint8_t parameter)
{
    // For example, parameter 2 is refused and the event stays unhandled with the flag unchanged.
    if (parameter > 1)
        return false;
    m_ValidateFlash = parameter;
    WriteStateValue();
    return true;
}

bool COLIXService::RequestUninitialize(const char* stateName, uint8_t parameter, uint32_t& proposed)
{
    // Only parameter 1 asks for an uninitialise; any other value is ignored.
    if (parameter != 1)
        return false;
    proposed = Uninitialize(stateName);
    CReporter::LogInfo("SM:%s->eUninitialized", stateName);
    return true;
}

// A run request of a client 0..3; any other parameter only checks the requests again.
bool COLIXService::RequestRun(const char* stateName, uint8_t parameter, uint32_t& proposed)
{
    // A known client marks its request and publishes it before RunCheck decides whether to boot.
    const bool known = parameter < kRunClients;
    if (known) {
        m_RunRequest[parameter] = 1;
        WriteStateValue();
    }
    proposed = RunCheck(stateName);
    return known;
}

bool COLIXService::HandleHostRun(uint8_t event, uint8_t parameter, uint32_t& proposed)
{
    switch (event) {
    case VQM_EventRxInit:
        return RequestUninitialize("eHostRun", parameter, proposed);
    case VQM_EventRxStart:
        return RequestRun("eHostRun", parameter, proposed);
    case VQM_EventRxStop: {
        // A client outside the request array is ignored.
        if (parameter >= kRunClients)
            return false;
        m_RunRequest[parameter] = 0;
        WriteStateValue();
        bool requested = false;
        for (uint8_t request : m_RunRequest)
            requested |= request != 0;
        // The run is left only when no client still requests it and the receiver is marked
        // running.
        if (requested)
            CReporter::LogInfo("SM:Still running");
        else if (m_RxRunning == 1)
            proposed = LeaveRun("eHostRun");
        return true;
    }
    case VQM_EventPower:
        if (parameter != 0)
            return false;
        // A power-off leaves the run; eOff becomes eSuspended so that a power-on re-enters the
        // run, while eError from a failed shutdown stays.
        proposed = LeaveRun("eHostRun");
        if (proposed == eOff) {
            proposed = eSuspended;
            CReporter::LogInfo("SM:eHostRun->eSuspended");
        }
        return true;
    case VQM_EventRxReset:
        // A fatal reset is handed to the host runner and keeps the state; without a host runner
        // the event is still counted as handled.
        if (parameter == VQM_RxResetFatal) {
            if (m_pHost) {
                CReporter::LogInfo("SM:eHostRun VQM_RxResetFatal");
                CReporter::LogError("CReceiverStateManager:: OLIX Fatal error -> Resetting receiver");
                m_pHost->ResetReceiver(false);
            }
            return true;
        }
        // The run is left for good when the module port does not close: the error state's entry
        // actions take the runner and the module down.
        ChangeState(LeaveRun("eHostRun"));
        if (m_State == eError) {
            proposed = eError;
            return true;
        }
        plat::Sleep(plat::IntervalMs("ReceiverResetPause", kResetPauseMs));
        if (parameter == VQM_RxResetHard) {
            CReporter::LogInfo("SM:eHostRun VQM_RxResetHard");
            // A hard reset also deletes the stored receiver state before the new boot.
            ClearReceiverState();
        }
        proposed = EnterRun("VQM_EventRxReset eHostRun");
        return true;
    case VQM_EventRxError:
        CReporter::LogInfo("SM:ResetRx eHostRun->eError");
        proposed = eError;
        return true;
    default: return false;
    }
}

bool COLIXService::HandleError(uint8_t event, uint8_t parameter, uint32_t& proposed)
{
    // In eError only a power-off (to eSuspendError) and the flash invalidations are accepted.
    if (event == VQM_EventPower && parameter == 0) {
        proposed = eSuspendError;
        return true;
    }
    if (!IsFlashInvalidation(event))
        return false;
    proposed = InvalidateFlash("eOff", FlashAddressOf(event));
    return true;
}

uint32_t COLIXService::RunCheck(const char* stateName)
{
    bool requested = false;
    for (uint8_t request : m_RunRequest)
        requested |= request != 0;
    // For example, requests {0, 1, 0, 0} with m_RxRunning 0 boot into a run; with m_RxRunning 1,
    // or with no requests, the state stays.
    if (m_RxRunning == 0 && requested)
        return EnterRun(stateName);
    CReporter::LogInfo("SM:Already running");
    return m_State;
}

void COLIXService::EnterState(uint32_t state)
{
    CPellowHostManager* platform = CPellowHostManager::GetInstance();
    // Entering eHostRun sets the running event; the LED and host status are sent only when the LED
    // is not already showing running.
    if (state == eHostRun) {
        (void)plat::SetEvent(m_hRunningEvent);
        if (m_LedState != eLedStateRunning) {
            SendLedCode(eLedRunning);
            platform->SetStatus(1, 0, 0, 0);
            m_LedState = eLedStateRunning;
        }
        return;
    }
    if (state == eError) {
        {
            // The error state's entry actions take the runner, the module and the run requests
            // down within one unattended-mode scope before the running event is reset.
            UnattendedMode unattended;
            (void)ExitRunMode();
            (void)ShutdownRx();
            (void)SetRxPowerOff();
            (void)ClearRunRequests();
        }
        (void)plat::ResetEvent(m_hRunningEvent);
        if (m_LedState != eLedStateError) {
            SendLedCode(eLedError);
            platform->SetStatus(4, 0, 0, 0);
            m_LedState = eLedStateError;
        }
        return;
    }
    (void)plat::ResetEvent(m_hRunningEvent);
    if (m_LedState != eLedStateIdle) {
        SendLedCode(eLedIdle);
        platform->SetStatus(0, 0, 0, 0);
        m_LedState = eLedStateIdle;
    }
}

uint32_t COLIXService::Initialize(const char* stateName)
{
    // The sensor hosts start before the validation, also when it then fails.
    for (CSensorHostBase* host : SensorHosts())
        if (host)
            (void)host->StartHost();
    UnattendedMode unattended;
    SetActivityMode(eActivityTransition);
    uint32_t result;
    uint8_t notInstalled = 0;
    // With m_ValidateFlash 0 the validation is skipped and notInstalled stays 0, so the result is
    // eOff.
    if (m_ValidateFlash && !m_BootManager->ValidateRxFlash(&notInstalled)) {
        CReporter::LogError("SM:Flash validate failed %s->eError", stateName);
        result = eError;
    } else {
        (void)SetRxPowerOff();
        if (notInstalled) {
            CReporter::LogInfo("SM:%s->eUninitialized (Svc/FW Not Installed!)", stateName);
            result = eUninitialized;
        } else {
            // The named event is for other programs; the own host is told directly, since any of them
            // waiting on the event could take its one signal first.
            (void)plat::SetEvent(m_hInitialOffEvent);
            if (m_pSensorHost)
                m_pSensorHost->ReceiverInitialOff();
            CReporter::LogInfo("SM:%s->eOff", stateName);
            result = eOff;
        }
    }
    // The activity returns to idle on every path, so the state word does not keep the transition
    // code.
    SetActivityMode(eActivityIdle);
    return result;
}

std::array<CSensorHostBase*, 2> COLIXService::SensorHosts() const
{
    // A fixed order: the sensor-board host, then the rangefinder host.
    return {m_pSensorHost.get(), m_pLaserHost.get()};
}

void COLIXService::StopSensorHosts()
{
    // Only hosts with a running thread are stopped, so repeated calls are harmless.
    for (CSensorHostBase* host : SensorHosts())
        if (host && host->HasThread())
            (void)host->StopHost();
}

uint32_t COLIXService::ExitRunMode()
{
    return m_HostMode ? ExitHostMode() : ExitPassthruMode();
}

// The failures of the single steps are not checked; the result is eUninitialized in every case.
uint32_t COLIXService::Uninitialize(const char* stateName)
{
    UnattendedMode unattended;
    StopSensorHosts();
    (void)ExitRunMode();
    (void)ShutdownRx();
    (void)SetRxPowerOff();
    (void)ClearRunRequests();
    CReporter::LogInfo("SM:%s->eUninitialized", stateName);
    return eUninitialized;
}

// The boot manager's result is ignored: an invalidation always ends in eUninitialized with the
// module down.
uint32_t COLIXService::InvalidateFlash(const char*, uint32_t address)
{
    UnattendedMode unattended;
    SetActivityMode(eActivityTransition);
    (void)m_BootManager->InvalidateFlash(address);
    (void)SetRxPowerOff();
    (void)Uninitialize("eOff");
    SetActivityMode(eActivityIdle);
    return eUninitialized;
}

uint32_t COLIXService::EnterRun(const char* stateName)
{
    UnattendedMode unattended;
    // A pending cold boot deletes the stored receiver state before the module boots.
    CheckColdBoot();
    if (!BootRx()) {
        CReporter::LogError("SM:BootRx Failed %s->eError", stateName);
        return eError;
    }
    // Marked running and published once the boot succeeds, before the run mode is entered.
    m_RxRunning = 1;
    WriteStateValue();
    if (m_HostMode) {
        if (EnterHostMode()) {
            CReporter::LogInfo("SM:%s->eHostRun(Host)", stateName);
            return eHostRun;
        }
        CReporter::LogError("SM:EnterHostMode Failed %s->eError", stateName);
        return eError;
    }
    if (EnterPassthruMode()) {
        CReporter::LogInfo("SM:%s->eHostRun(Passthru)", stateName);
        return eHostRun;
    }
    CReporter::LogError("SM:EnterPassthruMode Failed %s->eError", stateName);
    return eError;
}

uint32_t COLIXService::LeaveRun(const char*)
{
    UnattendedMode unattended;
    // A failed shutdown returns eError at once without exiting the run mode or powering off;
    // eError's entry actions do both.
    if (!ShutdownRx())
        return eError;
    (void)ExitRunMode();
    (void)SetRxPowerOff();
    CReporter::LogInfo("SM:%s->eOff", "eHostRun");
    CPellowHostManager::GetInstance()->SetConfigMissingFlag(0);
    // The heap is compacted after each run and the largest free block is logged with the memory
    // status.
    const uint64_t largestFree = plat::CompactHeap();
    plat::MemoryStatus memory;
    (void)plat::GlobalMemoryStatus(memory);
    // Clamps a 64-bit size to 32 bits for the %08X format: 0x100000000 is logged as 0xFFFFFFFF.
    auto low32 = [](uint64_t value) { return static_cast<uint32_t>(value > 0xFFFFFFFFu ? 0xFFFFFFFFu : value); };
    CReporter::LogInfo("SM:HeapSize 0x%08X %d%% 0x%08X/0x%08X 0x%08X/0x%08X", low32(largestFree),
                       static_cast<int>(memory.memoryLoad), low32(memory.availablePhysical),
                       low32(memory.totalPhysical), low32(memory.availableVirtual), low32(memory.totalVirtual));
    return eOff;
}

void COLIXService::SetActivityMode(uint32_t mode)
{
    // An unchanged mode returns at once, so the state word is not rewritten.
    if (mode == m_ActivityMode)
        return;
    m_ActivityMode = mode;
    WriteStateValue();
    // Idle shows the idle LED and host status 0; any other mode shows busy and leaves the host
    // status alone.
    if (mode == eActivityIdle) {
        if (m_LedState != eLedStateIdle) {
            SendLedCode(eLedIdle);
            CPellowHostManager::GetInstance()->SetStatus(0, 0, 0, 0);
            m_LedState = eLedStateIdle;
        }
    } else if (m_LedState != eLedStateBusy) {
        SendLedCode(eLedBusy);
        m_LedState = eLedStateBusy;
    }
}

void COLIXService::WriteStateValue()
{
    // Bit 0 of this byte is the running mark, and client n sets bit n + 1.
    uint8_t requests = m_RxRunning ? 1 : 0;
    for (uint32_t client = 0; client < kRunClients; ++client)
        if (m_RunRequest[client])
            requests |= static_cast<uint8_t>(1u << (client + 1));
    const uint32_t previous = m_StateWord;
    // Layout: status code in bits 0 to 7, request byte in bits 16 to 23, validate flag in bit 24.
    // For example, running with client 1 requested and validation on gives code | 0x050000 |
    // 0x1000000.
    const uint32_t word = StatusCodeOf(m_ActivityMode, m_State, static_cast<uint8_t>(previous)) |
                          static_cast<uint32_t>(requests) << 16 | static_cast<uint32_t>(m_ValidateFlash ? 1 : 0) << 24;
    // Stored in one atomic write, so other threads never read a partly built word.
    m_StateWord = word;
    // Mirrored to "OLIXState" only when the receiver key opened in the constructor.
    if (m_hReceiverKey.IsOpen())
        (void)m_hReceiverKey.SetDword("OLIXState", word);
}

void COLIXService::CheckColdBoot()
{
    bool coldBoot = false;
    plat::RegKey key;
    if (key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER") == plat::ERROR_SUCCESS) {
        uint32_t value = 0;
        // A "ColdBoot" of 1 acts once: it is reset to 0, so the next boot keeps the stored state.
        if (key.GetDword("ColdBoot", value) == plat::ERROR_SUCCESS && value == 1) {
            (void)key.SetDword("ColdBoot", 0);
            coldBoot = true;
        }
    }
    if (coldBoot) {
        (void)DeleteReceiverStateFolder();
        CReporter::LogInfo("Cold boot->RxState Removed");
    }
    // Runs on every boot, cold or not.
    CheckStoredConfig();
}

void COLIXService::CheckStoredConfig()
{
    const std::string config = std::string(CConfigManager::GetInstance()->m_RxStateDir.Value()) + "\\Cfg";
    // Only a missing "Cfg" file sets the flag; LeaveRun clears it after each run.
    if (!FileExists(config.c_str(), 0))
        CPellowHostManager::GetInstance()->SetConfigMissingFlag(1);
}

void COLIXService::ClearReceiverState()
{
    (void)DeleteReceiverStateFolder();
}
