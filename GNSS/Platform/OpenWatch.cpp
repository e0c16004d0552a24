/*
 * Keeps one non-blocking inotify descriptor that watches every registered file for opens and
 * closes, and a list of those files with their holder counts. Watch adds a file and counts its
 * holders at once. Holders drains pending events and recounts by scanning /proc/<pid>/fd. It does
 * so when events arrived, or when a settle window is open and a millisecond has passed since the
 * last scan. An open event starts a settle window for its file, during which a count of zero may
 * still change. Each public call takes m_lock, which guards the file list, the counts and the scan
 * time.
 */
#include "Platform/OpenWatch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// Calls `seen(pid, descriptor, target)` for every descriptor this process may look at.
template <typename Seen>
void EachDescriptor(Seen seen)
{
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return;
    while (const dirent* process = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (end == process->d_name || *end != '\0')
            continue;
        const std::string folder = std::string("/proc/") + process->d_name + "/fd";
        DIR* descriptors = ::opendir(folder.c_str());
        if (!descriptors)
            continue; // gone, or another user's
        while (const dirent* descriptor = ::readdir(descriptors)) {
            char target[256];
            // readlinkat writes no terminator, so one byte is kept free for it; a target longer
            // than the buffer is cut short and then matches no watched path.
            const ssize_t length = ::readlinkat(::dirfd(descriptors), descriptor->d_name, target, sizeof target - 1);
            if (length <= 0)
                continue;
            target[length] = '\0';
            seen(pid, std::atoi(descriptor->d_name), target);
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
}

} // namespace

std::unique_ptr<OpenWatch> OpenWatch::Create()
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return fd >= 0 ? std::unique_ptr<OpenWatch>(new OpenWatch(fd)) : nullptr;
}

OpenWatch::~OpenWatch()
{
    ::close(m_fd);
}

int OpenWatch::Watch(const std::string& path, int own)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const int descriptor = ::inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE);
    if (descriptor < 0)
        return -1;
    m_files.push_back({descriptor, path, own});
    // The count is taken after the watch is added, so holders from before are seen here and later
    // opens arrive as events.
    ReadHolders(); // those who held it before the watch began
    return static_cast<int>(m_files.size()) - 1;
}

OpenWatch::Holding OpenWatch::Holders(int file)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Clock::time_point now = Clock::now();
    // Example: an open reported at t sets settleUntil to t+200ms; while the count stays zero, each
    // Holders call made at least 1ms after the last scan rescans, until a holder is seen or the
    // window ends.
    if (TakeNews() || (SettlingNow(now) && now - m_readAt >= kSettleLook))
        ReadHolders();
    return m_files.at(static_cast<size_t>(file)).holding;
}

bool OpenWatch::Settling()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return SettlingNow(Clock::now());
}

bool OpenWatch::SettlingNow(Clock::time_point now) const
{
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const File& file) { return file.holding.holders == 0 && now < file.settleUntil; });
}

bool OpenWatch::TakeNews()
{
    alignas(inotify_event) char buffer[4096];
    bool news = false;
    ssize_t got;
    while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        news = true;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            // Each record is followed by event.len bytes of name, so the next record starts past
            // both.
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (!(event.mask & IN_OPEN))
                continue;
            for (File& file : m_files)
                if (file.descriptor == event.wd)
                    file.settleUntil = Clock::now() + kOpenSettle;
        }
    }
    return news;
}

void OpenWatch::ReadHolders()
{
    m_readAt = Clock::now();
    std::vector<uint32_t> holders(m_files.size(), 0);
    const long self = ::getpid();
    EachDescriptor([&](long pid, int descriptor, const char* target) {
        for (size_t i = 0; i < m_files.size(); ++i)
            if (m_files[i].path == target && !(pid == self && descriptor == m_files[i].own))
                ++holders[i];
    });
    for (size_t i = 0; i < m_files.size(); ++i) {
        Holding& holding = m_files[i].holding;
        // emptied grows once for each scan that finds none after a scan that found some, not once
        // for each close.
        if (holding.holders > 0 && holders[i] == 0)
            ++holding.emptied;
        holding.holders = holders[i];
    }
}

} // namespace plat
