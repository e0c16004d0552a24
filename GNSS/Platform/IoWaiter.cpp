/*
 * Waits on host descriptors with poll, adding a nonblocking eventfd as the last entry so that
 * Wake, from any thread, can end a Wait.
 */
#include "Platform/IoWaiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace plat {

IoWaiter::IoWaiter() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

IoWaiter::~IoWaiter()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void IoWaiter::Wake()
{
    // The eventfd counter adds up, so a Wake before Wait still ends the next Wait, and several
    // Wakes end just one.
    uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

bool IoWaiter::Wait(std::span<IoWaitEntry> entries, int timeoutMs)
{
    std::vector<pollfd> fds;
    fds.reserve(entries.size() + 1);
    for (const IoWaitEntry& e : entries)
        fds.push_back({e.descriptor, static_cast<short>((e.wantRead ? POLLIN : 0) | (e.wantWrite ? POLLOUT : 0)), 0});
    fds.push_back({m_wakeFd, POLLIN, 0});
    int ready;
    do {
        ready = ::poll(fds.data(), fds.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    bool any = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        // When poll failed or timed out, every entry's results are cleared rather than left from
        // the previous Wait.
        const short got = ready > 0 ? fds[i].revents : 0;
        entries[i].readable = (got & POLLIN) != 0;
        entries[i].writable = (got & POLLOUT) != 0;
        entries[i].failed = (got & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        any = any || got != 0;
    }
    // Draining the counter resets the wake so the next Wait blocks again; when only the wake entry
    // was ready, Wait returns false.
    if (ready > 0 && (fds.back().revents & POLLIN)) {
        uint64_t count;
        (void)!::read(m_wakeFd, &count, sizeof count);
    }
    return any;
}

} // namespace plat
