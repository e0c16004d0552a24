/*
 * Wraps one owned mutex or semaphore handle: locking waits on it, and unlocking releases it in the
 * way chosen at construction.
 */
#include "Host/OLIXSvc/core/SyncLock.h"

#include "Platform/Mutex.h"
#include "Platform/Semaphore.h"
#include "Platform/Wait.h"

CSyncLock::CSyncLock(plat::Handle handle, bool isSemaphore) : m_Handle(std::move(handle)), m_IsSemaphore(isSemaphore)
{
}

CSyncLock::~CSyncLock()
{
    m_Handle = nullptr;
}

void CSyncLock::Lock()
{
    (void)Lock(plat::INFINITE);
}

bool CSyncLock::Lock(uint32_t milliseconds)
{
    // Only WAIT_OBJECT_0 counts as taken; a time-out, a failure or an abandoned mutex gives false.
    return plat::WaitForSingleObject(m_Handle, milliseconds) == plat::WAIT_OBJECT_0;
}

bool CSyncLock::Unlock()
{
    return m_IsSemaphore ? plat::ReleaseSemaphore(m_Handle, 1) : plat::ReleaseMutex(m_Handle);
}
