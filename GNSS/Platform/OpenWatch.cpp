#include "Platform/OpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace plat {

std::unique_ptr<OpenWatch> OpenWatch::Of(const std::string& path)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<OpenWatch>(new OpenWatch(fd));
}

OpenWatch::~OpenWatch()
{
    ::close(m_fd);
}

uint32_t OpenWatch::Holders()
{
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (event.mask & IN_OPEN) {
                ++m_holders;
            } else if ((event.mask & IN_CLOSE) && m_holders > 0 && --m_holders == 0) {
                ++m_emptied;
            }
        }
    }
    return m_holders;
}

} // namespace plat
