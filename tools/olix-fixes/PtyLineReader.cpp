/*
 * Opens a terminal path read-only and non-blocking, retrying until a time limit, and hands out
 * newline-ended lines from what it reads. Bytes past the last newline wait in m_pending for the
 * next call.
 */
#include "PtyLineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

namespace fixes {

PtyLineReader::PtyLineReader(const std::filesystem::path& path, std::chrono::milliseconds openWithin)
{
    const auto end = std::chrono::steady_clock::now() + openWithin;
    // Retries every 20 ms until open succeeds or openWithin passes. On failure m_fd stays negative
    // and IsOpen is false. O_NOCTTY keeps the terminal from becoming the controlling one.
    while ((m_fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

PtyLineReader::~PtyLineReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<std::string> PtyLineReader::NextLine(std::chrono::steady_clock::time_point deadline)
{
    while (m_fd >= 0) {
        // Lines already buffered are returned before any wait, so one read that brought several
        // lines serves several calls.
        if (const size_t end = m_pending.find('\n'); end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd wait{m_fd, POLLIN, 0};
        // A timeout or failed poll loops back to the deadline check, which ends the wait.
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
        if (got > 0)
            m_pending.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || (wait.revents & (POLLHUP | POLLERR)))
            return std::nullopt; // the terminal went away
    }
    return std::nullopt;
}

} // namespace fixes
