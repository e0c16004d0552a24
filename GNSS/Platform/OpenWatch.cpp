#include "Platform/OpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace plat {

std::unique_ptr<OpenWatch> OpenWatch::Create()
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return fd >= 0 ? std::unique_ptr<OpenWatch>(new OpenWatch(fd)) : nullptr;
}

OpenWatch::~OpenWatch()
{
    ::close(m_fd);
}

int OpenWatch::Watch(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const int descriptor = ::inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE);
    if (descriptor < 0)
        return -1;
    m_files.push_back({descriptor});
    return static_cast<int>(m_files.size()) - 1;
}

uint32_t OpenWatch::Holders(int file)
{
    std::lock_guard<std::mutex> guard(m_lock);
    TakeNews();
    return m_files.at(static_cast<size_t>(file)).holders;
}

uint64_t OpenWatch::Emptied(int file)
{
    std::lock_guard<std::mutex> guard(m_lock);
    TakeNews();
    return m_files.at(static_cast<size_t>(file)).emptied;
}

void OpenWatch::TakeNews()
{
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
            for (File& file : m_files) {
                if (file.descriptor != event.wd)
                    continue;
                if (event.mask & IN_OPEN)
                    ++file.holders;
                else if ((event.mask & IN_CLOSE) && file.holders > 0 && --file.holders == 0)
                    ++file.emptied;
            }
        }
    }
}

} // namespace plat
