/*
 * Exported C entry points that build, start, stop and destroy the single COLIXService and answer
 * the services manager's I/O controls. g_ServiceLock serialises every path that creates, starts,
 * stops or destroys the service, and g_PlatformServiceState holds the state reported back to the
 * manager. Failures return 0 and leave their cause in the platform last error. The IsEnabled
 * registry value decides whether KRV_Init starts the service, and the start and stop controls
 * rewrite it.
 */
#include "Host/OLIXSvc/service/ServiceEntry.h"

#include "Host/OLIXSvc/service/OLIXService.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ServiceModule.h"
#include "Platform/LastError.h"
#include "Platform/MessageQueue.h"
#include "Platform/Registry.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr uint32_t kErrorNotReady = 21;
constexpr uint32_t kErrorBadParameter = 87;
constexpr uint32_t kErrorOutOfMemory = 14;
constexpr uint32_t kErrorGeneralFailure = 31;
constexpr uint32_t kErrorAlreadyInitialised = 1247;
constexpr char kServiceKey[] = "SERVICES\\OLIX";

std::mutex g_ServiceLock;
std::atomic<COLIXService*> g_pService{nullptr}; // changed only under g_ServiceLock
// Atomic because ReportStatus and PlatformServiceState read it without the lock, and KRV_Deinit
// writes it before taking the lock.
std::atomic<uint32_t> g_PlatformServiceState{eServiceUninitialized};

// Runs when the library is loaded and passes KRV_Init's address as the module value that DllMain
// records.
__attribute__((constructor)) void AttachLibrary()
{
    (void)DllMain(reinterpret_cast<const void*>(&KRV_Init), kDllProcessAttach, nullptr);
}

__attribute__((destructor)) void DetachLibrary()
{
    (void)DllMain(nullptr, kDllProcessDetach, nullptr);
}

// The service counts as enabled unless IsEnabled can be read and is 0. A key that will not open or
// a missing value both give true, and only a failed open sets the last error.
bool ServiceEnabled()
{
    plat::RegKey key;
    uint32_t enabled = 1;
    if (uint32_t error = key.Open(plat::HKEY_LOCAL_MACHINE, kServiceKey); error != plat::ERROR_SUCCESS) {
        plat::SetLastError(error);
        return true;
    }
    if (key.GetDword("IsEnabled", enabled) != plat::ERROR_SUCCESS)
        return true;
    return enabled != 0;
}

uint32_t WriteEnabled(uint32_t enabled)
{
    plat::RegKey key;
    if (uint32_t error = key.Open(plat::HKEY_LOCAL_MACHINE, kServiceKey); error != plat::ERROR_SUCCESS)
        return error;
    return key.SetDword("IsEnabled", enabled);
}

// Every failing path returns through here: the result is 0 and the error code goes to the last
// error.
uint32_t Fail(uint32_t error)
{
    plat::SetLastError(error);
    return 0;
}

// Start and refresh share the end of their road: a started thread is reported, a failed start is not.
uint32_t ReportStart(uint32_t startResult)
{
    // Start returns 0 on success and an error code otherwise, so a nonzero start result puts the
    // state back to off.
    if (startResult != 0) {
        g_PlatformServiceState = eServiceOff;
        return Fail(startResult);
    }
    return 1;
}

// Start runs under the lock, but the registry write runs after the lock is released. When that
// write fails, the state is set to off even though Start succeeded.
uint32_t StartService()
{
    uint32_t started;
    {
        std::lock_guard<std::mutex> lock(g_ServiceLock);
        if (!g_pService)
            return Fail(kErrorNotReady);
        g_PlatformServiceState = eServiceStarting;
        started = g_pService.load()->Start();
    }
    if (!ReportStart(started))
        return 0;
    if (uint32_t error = WriteEnabled(1); error != plat::ERROR_SUCCESS) {
        g_PlatformServiceState = eServiceOff;
        return Fail(error);
    }
    g_PlatformServiceState = eServiceOn;
    return 1;
}

uint32_t StopService()
{
    {
        std::lock_guard<std::mutex> lock(g_ServiceLock);
        if (!g_pService)
            return Fail(kErrorNotReady);
        // The state passes through shutting down to off while the lock is held, and Stop's result
        // is ignored. IsEnabled is then written as 0, so the next KRV_Init leaves the service
        // unstarted.
        g_PlatformServiceState = eServiceShuttingDown;
        (void)g_pService.load()->Stop();
        g_PlatformServiceState = eServiceOff;
    }
    if (uint32_t error = WriteEnabled(0); error != plat::ERROR_SUCCESS)
        return Fail(error);
    return 1;
}

// A restart under a single hold of the lock, so no other control can run between the stop and the
// start. IsEnabled is not touched.
uint32_t RefreshService()
{
    std::lock_guard<std::mutex> lock(g_ServiceLock);
    if (!g_pService)
        return Fail(kErrorNotReady);
    g_PlatformServiceState = eServiceShuttingDown;
    (void)g_pService.load()->Stop();
    g_PlatformServiceState = eServiceStarting;
    if (!ReportStart(g_pService.load()->Start()))
        return 0;
    g_PlatformServiceState = eServiceOn;
    return 1;
}

uint32_t ReadStateWord(uint8_t* in, uint32_t inSize)
{
    std::lock_guard<std::mutex> lock(g_ServiceLock);
    if (!g_pService)
        return Fail(kErrorBadParameter);
    // Only an exactly 4-byte buffer receives the word. A null or other-sized buffer still returns
    // success with nothing copied.
    if (in && inSize == 4) {
        const uint32_t word = g_pService.load()->m_StateWord;
        std::memcpy(in, &word, 4);
    }
    return 1;
}

uint32_t PostEvent(const uint8_t* in, uint32_t inSize)
{
    std::lock_guard<std::mutex> lock(g_ServiceLock);
    if (!g_pService)
        return Fail(kErrorBadParameter);
    // A wrong size or null buffer is ignored and still reports success.
    if (!in || inSize != sizeof(ServiceEventMessage))
        return 1;
    COLIXService* service = g_pService;
    // The write end of the event queue is created on the first valid post and kept in the service
    // for later posts.
    if (!service->m_hMsgQueueWrite) {
        plat::MsgQueueOptions options;
        options.maxMessages = kServiceQueueDepth;
        options.maxMessageSize = sizeof(ServiceEventMessage);
        options.readAccess = false;
        service->m_hMsgQueueWrite = plat::CreateMsgQueue(kServiceQueueName, options);
    }
    (void)plat::WriteMsgQueue(service->m_hMsgQueueWrite, in, inSize, 0, 0); // a full queue drops it
    return 1;
}

uint32_t ReportStatus(uint8_t* out, uint32_t outSize, uint32_t* returned)
{
    // Needs a service and exactly 4 bytes of output. It takes no lock and writes the current state
    // value, then 4 into returned when that pointer is given.
    if (!g_pService || !out || outSize != 4)
        return Fail(kErrorBadParameter);
    const uint32_t state = g_PlatformServiceState;
    std::memcpy(out, &state, 4);
    if (returned)
        *returned = 4;
    return 1;
}

// Called with g_ServiceLock held. The pointer is cleared before Deinit and delete run, so any
// later check under the lock finds no service.
void DestroyService()
{
    COLIXService* service = g_pService.exchange(nullptr);
    service->Deinit();
    delete service;
    // Every thread of the service has ended: nothing uses the singletons any more.
    COLIXService::DeleteSingletons();
}

} // namespace

uint32_t PlatformServiceState()
{
    return g_PlatformServiceState;
}

// Records the module handle on attach and clears it on detach. Any other reason is ignored, and
// the result is always 1.
KRV_EXPORT uint32_t DllMain(const void* module, uint32_t reason, void*)
{
    if (reason == kDllProcessAttach)
        SetServiceModuleHandle(module);
    else if (reason == kDllProcessDetach)
        SetServiceModuleHandle(nullptr);
    return 1;
}

// A second call while a service exists fails with kErrorAlreadyInitialised. Exceptions from the
// constructor are turned into last errors inside the lock.
KRV_EXPORT uint32_t KRV_Init(uint32_t)
{
    std::lock_guard<std::mutex> lock(g_ServiceLock);
    if (g_pService)
        return Fail(kErrorAlreadyInitialised);
    COLIXService* service = nullptr;
    // No exception leaves this C entry point: a service that cannot be built fails with a last error.
    try {
        service = new COLIXService(ServiceModuleHandle());
    } catch (const std::bad_alloc&) {
        return Fail(kErrorOutOfMemory);
    } catch (...) {
        return Fail(kErrorGeneralFailure);
    }
    g_pService = service;
    CReporter::LogInfo("COLIXService::Init");
    // When IsEnabled is 0, the service stays built but unstarted, and the state keeps its previous
    // value.
    if (!ServiceEnabled())
        return 1;
    g_PlatformServiceState = eServiceStarting;
    // A failed first start destroys the service again, so the next KRV_Init builds a new one.
    if (uint32_t result = service->Start(); result != 0) {
        DestroyService();
        g_PlatformServiceState = eServiceUninitialized;
        return Fail(result);
    }
    g_PlatformServiceState = eServiceOn;
    return 1;
}

KRV_EXPORT uint32_t KRV_Deinit(uint32_t)
{
    // Set before the lock is taken, so a status read made while another control holds the lock
    // already reports shutting down. The result is 1 whether or not a service existed.
    g_PlatformServiceState = eServiceShuttingDown;
    std::lock_guard<std::mutex> lock(g_ServiceLock);
    if (COLIXService* service = g_pService) {
        (void)service->Stop();
        g_PlatformServiceState = eServiceUnloading;
        DestroyService();
    }
    g_PlatformServiceState = eServiceUninitialized;
    return 1;
}

KRV_EXPORT uint32_t KRV_IOControl(uint32_t, uint32_t code, uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize,
                                  uint32_t* returned)
{
    switch (code) {
    case IOCTL_SERVICE_START:
    case IOCTL_SERVICE_STOP:
    case IOCTL_SERVICE_REFRESH:
        return code == IOCTL_SERVICE_START ? StartService() : code == IOCTL_SERVICE_STOP ? StopService() : RefreshService();
    case IOCTL_SERVICE_STATUS: return ReportStatus(out, outSize, returned);
    // These codes are accepted with no action and report success.
    case 0x0104001C: case 0x01040024: case 0x01040030: case 0x01040038: return 1;
    // These codes report failure without setting a last error.
    case 0x0104002C: case 0x01040034: return 0;
    case IOCTL_READ_STATE_WORD: return ReadStateWord(in, inSize);
    case IOCTL_POST_EVENT: return PostEvent(in, inSize);
    default: return Fail(kErrorBadParameter);
    }
}

// Open and Close always succeed; Read, Write and Seek transfer nothing and return 0.
KRV_EXPORT uint32_t KRV_Open(uint32_t, uint32_t, uint32_t)
{
    return 1;
}

KRV_EXPORT uint32_t KRV_Close(uint32_t)
{
    return 1;
}

KRV_EXPORT uint32_t KRV_Read(uint32_t, void*, uint32_t)
{
    return 0;
}

KRV_EXPORT uint32_t KRV_Write(uint32_t, const void*, uint32_t)
{
    return 0;
}

KRV_EXPORT uint32_t KRV_Seek(uint32_t, int32_t, uint32_t)
{
    return 0;
}
