/*
 * Keeps an exclusive hold on a data-root file by opening it and taking a non-blocking flock on
 * that descriptor; the hold lasts as long as m_fd stays open. Take maps, opens and locks the file;
 * Release and the destructor close the descriptor.
 */
#include "Platform/FileHold.h"

#include "Platform/ErrorCodes.h"
#include "Platform/LastError.h"
#include "Platform/PathMapper.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

ExclusiveFileHold::~ExclusiveFileHold()
{
    Release();
}

bool ExclusiveFileHold::Take(std::string_view platformPath)
{
    // A failed Take therefore leaves no hold at all, not the previous one.
    Release();
    const auto hostPath = MapPath(platformPath);
    if (!hostPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const int fd = ::open(hostPath->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return false;
    }
    int locked;
    // With LOCK_NB a file held elsewhere fails at once instead of waiting; only an interrupted
    // call is retried.
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        SetLastError(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ERROR_GEN_FAILURE);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void ExclusiveFileHold::Release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // the lock goes with the descriptor
    m_fd = -1;
}

} // namespace plat
