/*
 * Plays an outside program on the slave side of a pseudo-terminal: the descriptor is opened
 * non-blocking, and Write and Read each loop over short transfers, using poll to wait for room or
 * data until one deadline fixed at the call's start.
 */
#include "PtyClient.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace porttest {

// A failed open leaves m_fd at -1, which IsOpen reports and the destructor skips.
PtyClient::PtyClient(const std::filesystem::path& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}

PtyClient::~PtyClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PtyClient::Write(const std::string& bytes, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::write(m_fd, bytes.data() + sent, bytes.size() - sent);
        if (written > 0) {
            sent += static_cast<size_t>(written);
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A full terminal reports EAGAIN and is waited out below; any other error, or a spent
        // deadline, ends the write with false.
        if ((written < 0 && errno != EAGAIN) || left.count() <= 0)
            return false;
        pollfd p{m_fd, POLLOUT, 0};
        (void)::poll(&p, 1, static_cast<int>(left.count()));
    }
    return true;
}

std::string PtyClient::Read(size_t count, int timeoutMs)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        // A poll timeout or error just loops back, where the deadline check ends the read with
        // what came so far.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[1024];
        ssize_t n = ::read(m_fd, chunk, std::min(sizeof chunk, count - got.size()));
        if (n > 0)
            got.append(chunk, static_cast<size_t>(n));
    }
    return got;
}

} // namespace porttest
