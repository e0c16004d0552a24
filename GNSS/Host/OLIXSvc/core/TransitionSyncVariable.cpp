/*
 * Opens or creates the named mutex and event that hold a count shared between processes, and
 * lowers that count under the mutex. The count lives in the event's data, not in this object, so
 * every process opening the same name sees one value.
 */
#include "Host/OLIXSvc/core/TransitionSyncVariable.h"

#include "Platform/Event.h"
#include "Platform/Format.h"
#include "Platform/LastError.h"
#include "Platform/Mutex.h"
#include "Platform/Wait.h"

CTransitionSyncVariable::CTransitionSyncVariable(const char* name)
{
    (void)plat::FormatText(m_MutexName, sizeof m_MutexName, "%s/mut", name);
    (void)plat::FormatText(m_EventName, sizeof m_EventName, "%s/evt", name);
    m_hMutex = plat::CreateMutex(false, m_MutexName);
    m_hEvent = plat::CreateEvent(false, false, m_EventName);
    // ERROR_ALREADY_EXISTS right after CreateEvent means an existing event was opened, and its
    // count is kept.
    if (m_hEvent && plat::GetLastError() != plat::ERROR_ALREADY_EXISTS)
        (void)plat::SetEventData(m_hEvent, 0);
}

CTransitionSyncVariable::~CTransitionSyncVariable()
{
    plat::CloseHandle(m_hMutex);
    plat::CloseHandle(m_hEvent);
}

void CTransitionSyncVariable::Decrement()
{
    if (!m_hMutex || !m_hEvent)
        return;
    const uint32_t wait = plat::WaitForSingleObject(m_hMutex, plat::INFINITE);
    // An abandoned mutex is still acquired by this thread, so the count is updated and the mutex
    // released.
    if (wait != plat::WAIT_OBJECT_0 && wait != plat::WAIT_ABANDONED_0)
        return;
    const uint32_t count = plat::GetEventData(m_hEvent);
    if (count > 0)
        (void)plat::SetEventData(m_hEvent, count - 1);
    (void)plat::ReleaseMutex(m_hMutex);
}

uint32_t CTransitionSyncVariable::Count() const
{
    // Read without taking the mutex.
    return plat::GetEventData(m_hEvent);
}
