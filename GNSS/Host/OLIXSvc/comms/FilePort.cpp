/*
 * Keeps a port that writes every byte into a file it holds exclusively. Open makes the wake event
 * once, takes the hold, then creates or truncates the file. Writes and Close share the file lock,
 * and Close wakes any waiter before it closes the file and gives back the hold.
 */
#include "Host/OLIXSvc/comms/FilePort.h"

#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/Wait.h"

#include <cerrno>
#include <string>

namespace {

// Maps the errno of a failed open to a platform code; anything but a missing path or a denied
// access becomes a general failure.
uint32_t ErrorOf(int error)
{
    switch (error) {
    case ENOENT:
        return plat::ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return plat::ERROR_ACCESS_DENIED;
    default:
        return plat::ERROR_GEN_FAILURE;
    }
}

} // namespace

CFilePort::~CFilePort()
{
    Close();
}

bool CFilePort::Open(const char* name)
{
    std::lock_guard<std::mutex> guard(m_fileLock);
    if (m_open)
        return true;
    if (!m_wakeEvent)
        m_wakeEvent = plat::CreateEvent(false, false);
    // For the name "gps" the path is "\gps.bin".
    const std::string path = std::string("\\") + name + ".bin";
    // The hold comes first: a port that finds the file held must not replace it.
    if (!m_wakeEvent || !m_hold.Take(path))
        return false;
    m_open = m_file.Open(path.c_str(), "w+b");
    if (!m_open) {
        plat::SetLastError(ErrorOf(errno));
        // The hold goes back on a failed open, so a later open of this port or another can take
        // it.
        m_hold.Release();
    }
    return m_open;
}

int32_t CFilePort::WaitForData(uint32_t timeoutMs)
{
    if (!m_open)
        return -1;
    (void)plat::WaitForSingleObject(m_wakeEvent, timeoutMs);
    return 0;
}

bool CFilePort::Write(const uint8_t* data, uint32_t count)
{
    std::lock_guard<std::mutex> guard(m_fileLock);
    return m_open && m_file.Write(data, count, 0);
}

bool CFilePort::Close()
{
    // The event is signalled before the lock is taken, so the wake never waits behind a writer
    // that holds it.
    if (m_wakeEvent)
        (void)plat::SetEvent(m_wakeEvent); // a thread in WaitForData returns at once
    std::lock_guard<std::mutex> guard(m_fileLock);
    m_open = false;
    (void)m_file.Close();
    m_hold.Release();
    return true;
}
