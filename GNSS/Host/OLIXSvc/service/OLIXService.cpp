/*
 * Builds and tears down the single service object and starts and stops its state-machine thread.
 * The constructor builds the communication manager from the configured port table, gets the boot
 * manager from the injected factory, clears what an interrupted installation left, publishes a
 * first state word, creates the message queue, the stop event and three named events, makes the
 * sensor manager with its two hosts, and finally hands the boot manager its settings. Stop, Deinit
 * and the destructor all end the thread through EndThread, which also takes down a receiver the
 * thread left initialised and clears the run requests. DeleteSingletons belongs after the object
 * is deleted.
 */
#include "Host/OLIXSvc/service/OLIXService.h"

#include "Host/OLIXSvc/boot/FirmwareNotice.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/OSInstaller.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ServiceModule.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Platform/Clock.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/PathMapper.h"

#include <array>
#include <cstring>

namespace {

// The port configuration's table in port-index order, as the communication manager takes it.
std::array<PortEntry, kPortCount> ConfiguredPorts()
{
    // One entry per port index, copied out of the configuration singleton, so that the
    // communication manager gets its own table.
    std::array<PortEntry, kPortCount> table;
    const PortConfiguration* configuration = PortConfiguration::GetInstance();
    for (uint32_t index = 0; index < kPortCount; ++index)
        table[index] = *configuration->Entry(index);
    return table;
}

void LogBootManagerText(const std::string& text)
{
    CReporter::LogInfo("%s", text.c_str());
}

void LogBootManagerError(const std::string& text)
{
    CReporter::LogError("%s", text.c_str());
}

// Adapts the boot manager's progress callback to the firmware notice, which logs its lines through
// the info log.
void ShowInstallationProgress(uint32_t stage, uint32_t percent)
{
    CPlatformBootManager::UpdateProgress(stage, percent, LogBootManagerText);
}

} // namespace

// Member order matters here: m_FileManager and m_MonitorSession are declared before m_BootManager,
// so both exist when the factory receives their addresses.
COLIXService::COLIXService(const void* module, CommEndpointFactory endpoints, const BootManagerFactory& bootManager)
    : m_CommManager(&m_FileManager, ConfiguredPorts(), endpoints),
      m_BootManager(bootManager(&m_CommManager, &m_MonitorSession, this)),
      m_hModule(module)
{
    // Copies at most sizeof m_Name - 1 bytes, so the last byte of the name is never written by the
    // copy.
    std::strncpy(m_Name, "PellowServiceMonitor", sizeof m_Name - 1);
    m_Priority = 2;
    m_StackSize = 0x10000;
    // What a kill in the middle of a firmware or operating-system installation left behind.
    CFirmwareNotice::Clear();
    RecoverInterruptedInstall();

    (void)m_hReceiverKey.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER");
    // With the activity mode still eActivityNone, StatusCodeOf keeps the previous low byte, here
    // 0, so the first published word is 0 until Run sets the idle mode.
    m_StateWord = 0;
    WriteStateValue();

    plat::MsgQueueOptions queue;
    queue.maxMessages = kServiceQueueDepth;
    // Sized to one ServiceEventMessage, the size ReadMessages requires before it passes a message
    // to the state machine.
    queue.maxMessageSize = sizeof(ServiceEventMessage);
    queue.readAccess = true;
    m_hMsgQueueRead = plat::CreateMsgQueue(kServiceQueueName, queue);
    // Unnamed; EndThread signals it so that the thread's wait on the queue returns without waiting
    // out its time-out.
    m_hStopEvent = plat::CreateEvent(false, false);

    m_hInitialOffEvent = plat::CreateEvent(false, false, "GNSS:InitialOffState");
    m_hRunningEvent = plat::CreateEvent(true, false, "GNSS/Receiver_Running");
    m_hResumedEvent = plat::CreateEvent(false, false, "GNSS/Receiver_Resumed");

    // Read once here: EnterRun and ExitRunMode choose host or passthru mode from this flag.
    m_HostMode = CPellowHostManager::GetInstance()->IsHostModeModel() ? 1 : 0;
    m_FileManager.SetModulePacketPool(&m_CommManager.GetPacketManager().OLIXPool());
    m_ModuleDir = ServiceModuleFolder();

    // Made before the hosts, since both hosts are given its raw pointer.
    if (!m_pSensorManager)
        m_pSensorManager = std::make_unique<CSensorManager>();
    m_pSensorHost = std::make_unique<CSensorHost>(m_pSensorManager.get());
    m_pLaserHost = std::make_unique<CLaserHost>(m_pSensorManager.get());

    BootManagerSettings settings;
    settings.host = CPellowHostManager::GetInstance();
    settings.module = m_hModule;
    settings.log = LogBootManagerText;
    settings.logError = LogBootManagerError;
    settings.progress = ShowInstallationProgress;
    settings.folder = m_ModuleDir;
    // Lets a long piece of boot work notice a stop request; it captures this, so the boot manager
    // must not use it after the service is gone.
    settings.stop = BootStop([this] { return m_bStop.load() != 0; });
    m_BootManager->Configure(settings);
}

COLIXService::~COLIXService()
{
    // The hosts go before the sensor manager they were given.
    m_pSensorHost.reset();
    m_pLaserHost.reset();
    m_pSensorManager.reset();
    (void)EndThread();
    // The handles close only after EndThread, so the thread no longer waits on or signals them.
    plat::CloseHandle(m_hInitialOffEvent);
    plat::CloseHandle(m_hRunningEvent);
    plat::CloseHandle(m_hResumedEvent);
    plat::CloseHandle(m_hMsgQueueRead);
    plat::CloseHandle(m_hMsgQueueWrite);
    plat::CloseHandle(m_hStopEvent);
    m_hReceiverKey.Close();
}

uint32_t COLIXService::Start()
{
    CReporter::LogInfo("COLIXService::Start");
    // A thread handle that already exists counts as success, so a repeated Start does not make a
    // second thread.
    if (m_hThread)
        return 0;
    // On a failed start Stop runs EndThread to undo what was set up, and 110 is returned.
    if (CThreadedClass::Start())
        return 0;
    (void)Stop();
    return 110;
}

bool COLIXService::Stop()
{
    CReporter::LogInfo("COLIXService::Stop");
    return EndThread();
}

void COLIXService::Deinit()
{
    CReporter::LogInfo("COLIXService::Deinit");
    (void)EndThread();
}

bool COLIXService::EndThread()
{
    // The thread ends first, so that clearing the requests never meets a handler that is setting them.
    CThreadedClass::RequestStop();
    (void)plat::SetEvent(m_hStopEvent);
    // The join's result (false when the thread did not end in time) is what Stop returns.
    const bool ended = CThreadedClass::Stop(false);
    LeaveReceiver(); // the thread did it already, unless it never ran
    (void)ClearRunRequests();
    return ended;
}

void COLIXService::DeleteSingletons()
{
    // The configuration and port singletons first, then the host manager, the reporter and the
    // time base.
    CConfigManager::DeleteInstance();
    PortConfiguration::DeleteInstance();
    CPellowHostManager::DeleteInstance();
    CReporter::DeleteInstance();
    CTimeBase::DeleteInstance();
}
