/*
 * Wraps a POSIX pseudo-terminal. Open makes a non-blocking master, opens the slave itself and puts
 * the slave in raw mode; the pair then owns both descriptors until the destructor closes them.
 * LinkSlave publishes the slave under a stable name by renaming a fresh symbolic link over that
 * name. The destructor removes the link only while it still points at this slave. Read and Write
 * move bytes on the master and report "nothing now" as 0. The slave-side queries use poll,
 * FIONREAD and tcflush on the pair's own slave descriptor.
 */
#include "Platform/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace plat {

std::unique_ptr<PseudoTerminal> PseudoTerminal::Open()
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0)
        return nullptr;
    char name[128];
    int slave = -1;
    // grantpt, unlockpt and ptsname_r must all succeed, in this order, before the slave can be
    // opened. If any of them fails, slave stays -1 and the master is closed below.
    if (::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof name) == 0)
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
        if (slave >= 0)
            ::close(slave);
        ::close(master);
        return nullptr;
    }
    ::cfmakeraw(&raw);
    (void)::tcsetattr(slave, TCSANOW, &raw);
    return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(master, slave, name));
}

PseudoTerminal::PseudoTerminal(int master, int slave, std::string slavePath)
    : m_master(master), m_slave(slave), m_slavePath(std::move(slavePath))
{
}

PseudoTerminal::~PseudoTerminal()
{
    std::error_code ec;
    // read_symlink yields an empty path on error, so a missing link, or one another pair has
    // replaced, is left alone.
    if (!m_link.empty() && std::filesystem::read_symlink(m_link, ec) == m_slavePath)
        std::filesystem::remove(m_link, ec);
    ::close(m_slave);
    ::close(m_master);
}

bool PseudoTerminal::LinkSlave(const std::filesystem::path& link)
{
    std::error_code ec;
    std::filesystem::create_directories(link.parent_path(), ec);
    std::filesystem::path temporary = link;
    // The process id in the temporary name keeps two processes linking the same name from sharing
    // one temporary. The rename then swaps the link in one step.
    temporary += ".new" + std::to_string(::getpid());
    std::filesystem::remove(temporary, ec);
    std::filesystem::create_symlink(m_slavePath, temporary, ec);
    if (ec || ::rename(temporary.c_str(), link.c_str()) != 0) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    m_link = link;
    return true;
}

int32_t PseudoTerminal::Read(void* buffer, uint32_t size)
{
    ssize_t n;
    do {
        n = ::read(m_master, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EAGAIN || errno == EIO ? 0 : -1;
    return static_cast<int32_t>(n);
}

int32_t PseudoTerminal::Write(const void* data, uint32_t size)
{
    ssize_t n;
    do {
        n = ::write(m_master, data, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EAGAIN ? 0 : -1;
    return static_cast<int32_t>(n);
}

uint32_t PseudoTerminal::UnreadBySlave() const
{
    // A poll of the slave first moves what the kernel still holds for it into its line buffer, which
    // is what the count reports.
    pollfd slave{m_slave, POLLIN, 0};
    (void)::poll(&slave, 1, 0);
    int count = 0;
    return ::ioctl(m_slave, FIONREAD, &count) == 0 && count > 0 ? static_cast<uint32_t>(count) : 0;
}

bool PseudoTerminal::SlaveDrained() const
{
    // Only a poll that finds nothing to read waits for the kernel to move what it still holds, and
    // then looks again.
    pollfd slave{m_slave, POLLIN, 0};
    return ::poll(&slave, 1, 0) == 0;
}

void PseudoTerminal::DropUnreadBySlave()
{
    (void)::tcflush(m_slave, TCIFLUSH);
}

} // namespace plat
