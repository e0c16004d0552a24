#pragma once
// The one service object: the receiver state machine on its thread "PellowServiceMonitor", which
// reads "VQM:MSGQUEUE", and the parts it owns (ports, boot manager, sensor side, run-mode runner).
// Its state is public so that the library's entry points and tests can read it; only the
// state-machine thread changes it while that thread runs.
#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/boot/MonitorSession.h"
#include "Host/OLIXSvc/comms/CommPort.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/service/PlatformBootManager.h"
#include "Host/OLIXSvc/service/ReceiverControl.h"
#include "Host/OLIXSvc/service/RunModes.h"
#include "Host/OLIXSvc/service/SensorHosting.h"
#include "Host/OLIXSvc/core/ServiceLogs.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"
#include "Host/OLIXSvc/core/TransitionSyncVariable.h"
#include "Platform/Device.h"
#include "Platform/Handle.h"
#include "Platform/Registry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class COLIXService : public CReceiverControl, public CThreadedClass {
public:
    // `endpoints` makes the port endpoints of the communication manager, `bootManager` the boot manager.
    explicit COLIXService(const void* module, CommEndpointFactory endpoints = &CCommPort::Make,
                          const BootManagerFactory& bootManager = &CPlatformBootManager::Make);
    ~COLIXService() override;

    // 0 when the thread runs (or already ran), 110 when it could not be created.
    uint32_t Start();
    using CThreadedClass::Stop;
    // Ends the thread (leaving a running receiver first) and clears the run requests; whether the
    // thread ended within the join time-out.
    bool Stop();
    // Stop for the last time before the object is deleted.
    void Deinit();
    // The singletons the service's parts made on first use; deleted only after the object is gone.
    static void DeleteSingletons();

    // Receiver control.
    uint32_t ClearRunRequests() override;
    uint32_t EnterPassthruMode() override;
    uint32_t ExitPassthruMode() override;
    uint32_t EnterHostMode() override;
    uint32_t ExitHostMode() override;
    uint32_t SetRxPowerOn() override;
    uint32_t SetRxPowerOff() override;
    uint32_t BootRx() override;
    uint32_t ShutdownRx() override;

    // The state machine.
    void Run() override;
    uint32_t StateMachine(uint8_t event, uint8_t parameter);
    uint32_t Initialize(const char* stateName);
    uint32_t Uninitialize(const char* stateName);
    uint32_t InvalidateFlash(const char* stateName, uint32_t address);
    uint32_t EnterRun(const char* stateName);
    uint32_t LeaveRun(const char* stateName);
    void SetActivityMode(uint32_t mode);
    void WriteStateValue();
    void CheckColdBoot();
    void CheckStoredConfig();
    void ClearReceiverState();

    uint32_t m_State = eUninitialized;
    uint8_t m_RxRunning = 0;
    uint8_t m_RunRequest[kRunClients] = {};
    plat::Handle m_hMsgQueueRead;
    plat::Handle m_hMsgQueueWrite; // opened on first use by the post I/O control, under the library lock
    plat::Handle m_hStopEvent;
    CTransitionSyncVariable m_SyncVariable{"GNSS/TransitionSynchronizationVariable"};
    CFileManager m_FileManager;
    // Open before the ports are built and closed after they are gone, so that their threads' lines
    // reach the files.
    ServiceLogFiles m_Logs{m_FileManager};
    // The board driver "VQM1:" stays open for the service's whole life, so its channels (and a client's
    // descriptor on one) outlive every close of the client ports across receiver restarts, as the
    // far end of a serial cable would. Null when no board is present.
    std::unique_ptr<plat::Device> m_BoardDriver{plat::OpenDevice("VQM1:")};
    CCommManager m_CommManager; // built on m_FileManager, so declared after it
    CMonitorSession m_MonitorSession;
    std::unique_ptr<CBootManager> m_BootManager;
    COLIXServiceHost* m_pHost = nullptr;
    COLIXServicePassthru* m_pPassthru = nullptr;
    std::unique_ptr<CSensorManager> m_pSensorManager; // declared first: the hosts are given it
    std::unique_ptr<CSensorHost> m_pSensorHost;
    std::unique_ptr<CLaserHost> m_pLaserHost;
    const void* m_hModule;
    uint8_t m_ValidateFlash = 1;
    uint8_t m_HostMode = 0;
    uint32_t m_ActivityMode = eActivityNone;
    uint32_t m_LedState = eLedStateNone;
    plat::Handle m_hInitialOffEvent;
    plat::Handle m_hRunningEvent;
    plat::Handle m_hResumedEvent;
    std::string m_ModuleDir;
    std::atomic<uint32_t> m_StateWord{0}; // read by other threads, rebuilt whole and stored at once
    plat::RegKey m_hReceiverKey;

private:
    bool HandleUninitialized(uint8_t event, uint8_t parameter, uint32_t& proposed);
    bool HandleOff(uint8_t event, uint8_t parameter, uint32_t& proposed);
    bool HandleHostRun(uint8_t event, uint8_t parameter, uint32_t& proposed);
    // The uninitialise and run requests, alike in eOff and eHostRun.
    bool RequestUninitialize(const char* stateName, uint8_t parameter, uint32_t& proposed);
    bool RequestRun(const char* stateName, uint8_t parameter, uint32_t& proposed);
    bool SetValidateFlash(uint8_t parameter);
    bool HandleError(uint8_t event, uint8_t parameter, uint32_t& proposed);
    uint32_t RunCheck(const char* stateName);
    uint32_t ExitRunMode();
    // Runs the entry actions of `state`, then makes it the state and publishes it.
    void ChangeState(uint32_t state);
    void EnterState(uint32_t state);
    // The sensor-board host, then the rangefinder host; null where one does not exist.
    std::array<CSensorHostBase*, 2> SensorHosts() const;
    void StopSensorHosts();
    bool EndThread();
    void LeaveReceiver();
    void ReadMessages();
};
