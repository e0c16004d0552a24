/*
 * Drives a host serial line through Linux termios2 controls on a nonblocking descriptor. Open
 * takes an exclusive advisory lock, puts the line in raw mode and builds the device, whose
 * constructor starts the receive thread. That thread waits for the line to be readable, reads in
 * 1024-byte chunks and hands each chunk to Unmark, which splits it into data for the base driver's
 * Receive and line conditions for ReceiveCondition. ApplyState turns a DCB into character size,
 * parity, stop bits and bit rate, and records whether parity is on for the unmarking. The
 * destructor stops and joins the thread before it closes the descriptor.
 */
#include "Platform/SerialDevice.h"

#include "Platform/ErrorCodes.h"
#include "Platform/Thread.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace plat {
namespace {

// Pairs a bit rate with its termios speed code.
struct StandardRate {
    uint32_t bitsPerSecond;
    tcflag_t code;
};
// ApplyState searches this table linearly; a rate that is not listed is sent with BOTHER and its
// number as it is.
constexpr StandardRate kStandardRates[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Raw bytes in both directions; marks in the input stream for breaks and errored bytes.
void MakeRaw(termios2& t)
{
    // Only PARMRK is kept, which also clears IXON, IXOFF, ICRNL, ISTRIP, IGNBRK and BRKINT: no
    // byte is translated or swallowed, and a break reaches the stream as a mark instead of a
    // signal. ApplyState adds INPCK when parity checking is wanted.
    t.c_iflag = PARMRK;
    t.c_oflag = 0;
    t.c_lflag = 0;
    // Keeps only the frame and rate bits, which drops CRTSCTS and HUPCL. CREAD turns the receiver
    // on, and CLOCAL makes reads and writes ignore the carrier line.
    t.c_cflag = (t.c_cflag & (CBAUD | CBAUDEX | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB)) | CREAD | CLOCAL;
    // A blocking read would return after one byte. The descriptor is nonblocking, so a read on an
    // empty line gives EAGAIN instead.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// EBUSY also covers a lock held by another opener, which Open rewrites to EBUSY.
uint32_t ErrorOf(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& hostPath, uint32_t& error)
{
    // O_NOCTTY keeps the line from becoming the controlling terminal. O_NONBLOCK keeps open from
    // waiting for carrier and makes read and write return EAGAIN, which the receive loop and
    // Transmit depend on.
    int fd = ::open(hostPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    termios2 t{};
    // One opener at a time among the programs that lock the line; tools that only look at its
    // settings (stty) can still open it.
    if (fd >= 0 && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TCGETS2, &t) != 0)) {
        // flock reports a lock held elsewhere as EWOULDBLOCK, and ErrorOf turns the EBUSY it
        // becomes into ERROR_ACCESS_DENIED. A TCGETS2 failure, such as a path that is not a
        // terminal, keeps its own errno.
        if (errno == EWOULDBLOCK)
            errno = EBUSY;
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        error = ErrorOf(errno);
        return nullptr;
    }
    // Raw mode starts from the settings just read, so the line keeps its current frame and rate
    // until ApplyState runs.
    MakeRaw(t);
    (void)::ioctl(fd, TCSETS2, &t);
    error = ERROR_SUCCESS;
    return std::unique_ptr<SerialDevice>(new SerialDevice(fd));
}

SerialDevice::SerialDevice(int fd) : m_fd(fd)
{
    // The thread starts only after every member and the base driver exist, so Receive and
    // ReceiveCondition can be called at once.
    m_receiver = std::thread(&SerialDevice::ReceiveLoop, this);
}

SerialDevice::~SerialDevice()
{
    // The flag is set before the wake, so the loop sees it when Wait returns. The join comes
    // before the close, so the thread never reads a closed descriptor.
    m_stop = true;
    m_waiter.Wake();
    m_receiver.join();
    ::close(m_fd);
}

bool SerialDevice::ApplyState(const DCB& dcb)
{
    termios2 t{};
    // The size check also bounds the index into `sizes` below to 0..3.
    if (::ioctl(m_fd, TCGETS2, &t) != 0 || dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8)
        return false;
    MakeRaw(t);
    // Clears the frame and rate bits that MakeRaw kept, so the old settings cannot mix with the
    // new ones.
    t.c_cflag &= ~(CBAUD | CBAUDEX | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // For example, ByteSize 7 gives index 2, which is CS7.
    t.c_cflag |= sizes[dcb.ByteSize - 5];
    switch (dcb.Parity) {
    case NOPARITY:
        break;
    case ODDPARITY:
        t.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        t.c_cflag |= PARENB;
        break;
    case MARKPARITY:
        // CMSPAR fixes the parity bit: with PARODD it is always 1 (mark), and without it always 0
        // (space).
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case SPACEPARITY:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        return false;
    }
    // With INPCK on, PARMRK marks bytes that fail the parity check; with fParity clear they arrive
    // unchecked.
    if (dcb.Parity != NOPARITY && dcb.fParity)
        t.c_iflag |= INPCK;
    // termios has no 1.5 stop bits, so ONE5STOPBITS is sent as two.
    if (dcb.StopBits == TWOSTOPBITS || dcb.StopBits == ONE5STOPBITS)
        t.c_cflag |= CSTOPB;
    // A standard rate keeps its own code, so that every tool reads it back; any other goes as it is.
    tcflag_t code = BOTHER;
    // For example, 115200 finds B115200, while 250000 is not in the table, so it stays BOTHER with
    // c_ispeed and c_ospeed set to 250000.
    for (const StandardRate& rate : kStandardRates) {
        if (rate.bitsPerSecond == dcb.BaudRate)
            code = rate.code;
    }
    t.c_cflag |= code;
    t.c_ispeed = t.c_ospeed = dcb.BaudRate;
    if (::ioctl(m_fd, TCSETS2, &t) != 0)
        return false;
    // The receive thread reads this in Unmark. It changes only after the line has accepted the
    // settings.
    m_parity = (t.c_cflag & PARENB) != 0;
    return true;
}

int32_t SerialDevice::Transmit(const uint8_t* data, uint32_t size, uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // With MAXDWORD the deadline is never read, and the waits below have no limit.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs == MAXDWORD ? 0 : timeoutMs);
    uint32_t sent = 0;
    while (sent < size) {
        ssize_t n = ::write(m_fd, data + sent, size - sent);
        if (n > 0) {
            sent += static_cast<uint32_t>(n);
            continue;
        }
        // A zero-byte write, EAGAIN or EINTR falls through to the wait. Any other error ends the
        // loop with the count sent so far.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        int leftMs = -1;
        if (timeoutMs != MAXDWORD) {
            // Rounding up makes a remainder under 1 ms, such as 0.4 ms, wait 1 ms instead of
            // ending the write early.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            leftMs = static_cast<int>(left);
        }
        // Waits for the line to take more bytes. The loop then tries the write again whatever the
        // wait returned.
        IoWaitEntry entry{m_fd, false, true};
        IoWaiter waiter;
        waiter.Wait({&entry, 1}, leftMs);
    }
    return static_cast<int32_t>(sent);
}

void SerialDevice::PurgeLine(uint32_t flags)
{
    // Abort and clear are treated alike. For example, RXCLEAR with TXABORT gives TCIOFLUSH.
    const bool input = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    const bool output = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    if (input || output)
        (void)::ioctl(m_fd, TCFLSH, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH);
}

bool SerialDevice::Escape(uint32_t function)
{
    // TIOCMBIS and TIOCMBIC take a pointer to an int bit mask, so the bits are held in variables.
    int rts = TIOCM_RTS, dtr = TIOCM_DTR;
    switch (function) {
    case SETRTS:
        (void)::ioctl(m_fd, TIOCMBIS, &rts);
        return true; // lines without modem controls (pseudo-terminals) have nothing to set
    case CLRRTS:
        (void)::ioctl(m_fd, TIOCMBIC, &rts);
        return true;
    case SETDTR:
        (void)::ioctl(m_fd, TIOCMBIS, &dtr);
        return true;
    case CLRDTR:
        (void)::ioctl(m_fd, TIOCMBIC, &dtr);
        return true;
    default:
        // An unknown function is refused, and the control fails.
        return false;
    }
}

void SerialDevice::ReceiveLoop()
{
    SetCurrentThreadName("SerialReceive");
    uint8_t chunk[1024];
    IoWaitEntry entry{m_fd, true, false};
    while (!m_stop) {
        // No time limit: only data, an error, or the destructor's Wake ends the wait.
        m_waiter.Wait({&entry, 1}, -1);
        ssize_t n;
        // Drains everything available before waiting again. The loop ends when read returns 0 or
        // -1, and -1 with EAGAIN is the usual case.
        while ((n = ::read(m_fd, chunk, sizeof chunk)) > 0)
            Unmark(chunk, static_cast<size_t>(n));
        // EAGAIN and EINTR just loop again. A hard read error, or end of file that the waiter
        // reports as failed, ends the thread for good.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || (n == 0 && entry.failed)) {
            // The line is gone (a pseudo-terminal whose far end closed): its state cannot be read.
            m_lineGone = true;
            // Reported as EV_ERR with CE_FRAME. m_lineGone makes StatusReadable false, so later
            // status queries fail.
            ReceiveCondition(EV_ERR, CE_FRAME);
            break;
        }
    }
}

void SerialDevice::Unmark(const uint8_t* bytes, size_t count)
{
    // Decodes with the parity setting in force: plain bytes go to Receive, and breaks and errored
    // bytes go to ReceiveCondition.
    m_marks.Decode(
        bytes, count, m_parity, [this](const uint8_t* data, size_t n) { Receive(data, n); },
        [this](uint32_t events, uint32_t errors) { ReceiveCondition(events, errors); });
}

} // namespace plat
