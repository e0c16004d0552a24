/*
 * Names each slot's mutex and event after the slot number, so the server and the claiming client
 * open the same objects. Open keeps both objects or neither. ReopenEvent re-creates the event to
 * learn whether any other process still holds it. SlotLock waits for the mutex within a bound,
 * takes over an abandoned one, and releases it once.
 */
#include "Sensor/Senslink/SlotObjects.h"

#include "Platform/Event.h"
#include "Platform/Format.h"
#include "Platform/LastError.h"
#include "Platform/Mutex.h"
#include "Platform/Wait.h"

namespace senslink {
namespace {

struct ObjectName {
    char text[40];
};

ObjectName NameOf(const char* format, int32_t slot)
{
    ObjectName name{};
    (void)plat::FormatText(name.text, sizeof name.text, format, slot);
    return name;
}

ObjectName MutexName(int32_t slot) { return NameOf("__SENSOR__CLIENT%d__MUTEX__", slot); }
ObjectName EventName(int32_t slot) { return NameOf("__SENSOR__CLIENT%d__EVENT__", slot); }

} // namespace

bool SlotObjects::Open(int32_t slot)
{
    mutex = plat::CreateMutex(false, MutexName(slot).text);
    event = plat::CreateEvent(true, false, EventName(slot).text);
    if (mutex && event)
        return true;
    // If one of the two fails, the one that succeeded is dropped as well.
    Close();
    return false;
}

void SlotObjects::Close()
{
    mutex.reset();
    event.reset();
}

bool SlotObjects::ReopenEvent(int32_t slot)
{
    // This process's handle is dropped first, so only another holder can keep the event alive. A
    // fresh creation means no one else had it open.
    event.reset();
    event = plat::CreateEvent(true, false, EventName(slot).text);
    return !event || plat::GetLastError() == plat::ERROR_ALREADY_EXISTS; // a failed creation proves nothing
}

SlotLock::SlotLock(const plat::Handle& mutex, uint32_t timeoutMs) : m_mutex(mutex)
{
    static_assert(kWaitForever == plat::INFINITE);
    if (!m_mutex)
        return;
    const uint32_t result = plat::WaitForSingleObject(m_mutex, timeoutMs);
    // An abandoned mutex passes to this waiter, so it counts as held.
    m_held = result == plat::WAIT_OBJECT_0 || result == plat::WAIT_ABANDONED_0;
}

SlotLock::~SlotLock()
{
    Release();
}

bool SlotLock::Release()
{
    if (!m_held)
        return false;
    // The flag is cleared first, so the destructor does not release the mutex a second time.
    m_held = false;
    return plat::ReleaseMutex(m_mutex);
}

} // namespace senslink
