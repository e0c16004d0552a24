#include "Host/OLIXSvc/comms/SerialHandler.h"

#include "Host/OLIXSvc/comms/PortMonitor.h"
#include "Platform/DebugOutput.h"
#include "Platform/Event.h"
#include "Platform/Intervals.h"
#include "Platform/LastError.h"
#include "Platform/Thread.h"
#include "Platform/Wait.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kEventMask = plat::EV_RXCHAR | plat::EV_CTS | plat::EV_DSR | plat::EV_BREAK | plat::EV_ERR;
constexpr uint32_t kReadChunk = 1024;
// How long the read thread waits for room in a full ring before it reads the line's state again.
constexpr uint32_t kRoomWaitMs = 100;
constexpr uint32_t kWaitSliceMs = 500;

uint32_t JoinSliceMs() { return plat::IntervalMs("SerialThreadJoin", 500); }
uint32_t WriteTimeoutMs() { return plat::IntervalMs("SerialWriteTimeout", 500); }

} // namespace

CSerialHandler::CSerialHandler()
    : m_dataEvent(plat::CreateEvent(true, false)),
      m_ring(m_dataEvent),
      m_writeStopEvent(plat::CreateEvent(true, false)),
      m_writeEvent(plat::CreateEvent(false, false))
{
}

CSerialHandler::~CSerialHandler()
{
    Close();
}

std::string CSerialHandler::MakeDeviceName(uint8_t portNumber, const char* prefix)
{
    char name[32];
    const char* p = prefix ? prefix : "COM";
    if (portNumber <= 9)
        std::snprintf(name, sizeof name, "%.7s%d:", p, portNumber);
    else
        std::snprintf(name, sizeof name, "$device\\%.7s%d", p, portNumber);
    return name;
}

bool CSerialHandler::Open(uint8_t portNumber, uint32_t baudRate, uint8_t dataBits, uint8_t parity,
                          uint8_t stopBits, const char* prefix)
{
    std::unique_lock<std::shared_mutex> life(m_lifeLock);
    m_lineError = false;
    plat::OutputDebugString("CSerialHandler::Open\r\n");
    if (m_open)
        return true;

    (void)plat::ResetEvent(m_writeStopEvent);
    m_writeAbort = false;
    m_portNumber = portNumber;
    m_deviceName = MakeDeviceName(portNumber, prefix);
    uint32_t error = 0;
    m_device = plat::OpenDevice(m_deviceName, &error);
    if (m_device) {
        (void)plat::PurgeComm(m_device.get(), kPurgeAll);
        if (!plat::GetCommTimeouts(m_device.get(), &m_savedTimeouts))
            error = plat::ERROR_NOT_SUPPORTED;
        else if (!Configure(baudRate, dataBits, parity, stopBits))
            error = plat::ERROR_INVALID_PARAMETER;
        else {
            m_ring.Open();
            m_open = StartThreads();
            if (!m_open)
                error = plat::GetLastError();
        }
    }
    if (!m_open) {
        m_ring.Close();
        plat::SetLastError(error);
        plat::OutputDebugFormat("CSerialHandler::Open Failed %d\r\n", static_cast<int>(error));
        m_device.reset();
    }
    return m_open;
}

bool CSerialHandler::Configure(uint32_t baudRate, uint8_t dataBits, uint8_t parity, uint8_t stopBits)
{
    m_baudRate = baudRate;
    m_dataBits = dataBits;
    m_parity = parity;
    m_stopBits = stopBits;
    plat::Device* device = m_device.get();
    (void)plat::SetupComm(device, kQueueSize, kQueueSize);

    plat::COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = plat::MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs();
    plat::DCB dcb;
    if (!plat::SetCommTimeouts(device, &timeouts) || !plat::GetCommState(device, &dcb))
        return false;
    dcb.BaudRate = baudRate;
    dcb.ByteSize = dataBits;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
    dcb.fBinary = 1;
    dcb.fParity = 1;
    // No handshake of any kind; the configured flow control is never given to the driver.
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = 0;
    dcb.fDsrSensitivity = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = 0;
    dcb.fAbortOnError = 0;
    return plat::SetCommState(device, &dcb);
}

bool CSerialHandler::StartThreads()
{
    m_readStop = false;
    m_readThread = plat::CreateThread(0, &CSerialHandler::ReadThreadEntry, this);
    if (!m_readThread)
        return false;
    m_writeList.Clear();
    (void)plat::ResetEvent(m_writeEvent);
    m_writeThread = plat::CreateThread(0, &CSerialHandler::WriteThreadEntry, this);
    if (!m_writeThread) {
        const uint32_t error = plat::GetLastError();
        StopThreads(); // the read thread must not outlive the device that Open releases next
        plat::SetLastError(error);
        return false;
    }
    return true;
}

uint32_t CSerialHandler::ReadThreadEntry(void* self)
{
    plat::SetCurrentThreadName("SerialRead");
    static_cast<CSerialHandler*>(self)->ReadThread();
    return 1;
}

uint32_t CSerialHandler::WriteThreadEntry(void* self)
{
    plat::SetCurrentThreadName("SerialWrite");
    static_cast<CSerialHandler*>(self)->WriteThread();
    return 0;
}

void CSerialHandler::ReadThread()
{
    plat::Device* device = m_device.get();
    if (!plat::SetCommMask(device, kEventMask))
        m_lineError = true;
    while (!m_readStop && !m_lineError) {
        uint32_t events = 0;
        if (!plat::WaitCommEvent(device, &events))
            m_lineError = true;
        if (m_readStop || m_lineError)
            break;
        if (!plat::SetCommMask(device, kEventMask))
            m_lineError = true;
        // The line is read after every event, not only after a received character: bytes that
        // arrived between the wait's return and the re-arming above raised their event into the
        // old mask, and would otherwise wait for the next byte.
        if (!m_lineError)
            TakeFromLine();
    }
}

void CSerialHandler::TakeFromLine()
{
    uint8_t chunk[kReadChunk];
    for (;;) {
        plat::COMSTAT status;
        if (!ReadLineState(&status)) {
            m_lineError = true;
            return;
        }
        if (status.cbInQue == 0)
            return;
        // Only what the ring has room for: the rest waits in the line while the port's reader holds
        // back a client that asks faster than it reads. The line's state is read again after every
        // wait, so a break is seen while the ring stays full.
        const uint32_t room = m_ring.WaitForRoom(kRoomWaitMs);
        if (m_readStop)
            return;
        if (room == 0)
            continue;
        const int32_t got = m_device->Read(chunk, std::min({status.cbInQue, kReadChunk, room}));
        if (got <= 0)
            return;
        m_ring.Store(chunk, static_cast<uint32_t>(got));
    }
}

// A break is taken from the line's errors, which are read while the ring is full too; its event
// only wakes the thread. Each break sets the error once, so it is reported once.
bool CSerialHandler::ReadLineState(plat::COMSTAT* status)
{
    uint32_t errors = 0;
    if (!plat::ClearCommError(m_device.get(), &errors, status))
        return false;
    if (errors & plat::CE_BREAK) {
        plat::OutputDebugString("BREAK DETECTED!! \r\n");
        if (CPortMonitor* monitor = m_monitor.load())
            monitor->OnBreakDetected();
    }
    return true;
}

void CSerialHandler::WriteThread()
{
    const plat::Handle waits[2] = {m_writeEvent, m_writeStopEvent};
    for (;;) {
        uint32_t result = plat::WaitForMultipleObjects(2, waits, false, kWaitSliceMs);
        if (result == plat::WAIT_OBJECT_0)
            DrainWriteList();
        else if (result != plat::WAIT_TIMEOUT)
            break;
    }
    m_writeList.Clear();
}

// The abort is looked at before every block: a line whose client does not read takes each one only
// as slowly as it drains, and a stop must not wait for all of them.
void CSerialHandler::DrainWriteList()
{
    while (!m_writeAbort) {
        const CWriteList::Block* block = m_writeList.Front();
        if (!block)
            return;
        const int32_t written = m_device->Write(block->bytes.get(), block->count);
        if (written != static_cast<int32_t>(block->count)) {
            m_writeList.LineRefused();
            return;
        }
        m_writeList.PopFront();
    }
}

void CSerialHandler::AskReadStop()
{
    m_readStop = true;
    m_lineError = false;
    m_ring.Close(); // ends a wait for room in the ring
    (void)plat::SetCommMask(m_device.get(), 0);
}

// The first ask lets the writer finish what the line takes, so that the last bytes written before a
// close (a device's final command) still go out. A line that has not taken them by the next ask is
// not waited for: what is queued is dropped and the write under way ends.
void CSerialHandler::AskWriteStop()
{
    if (plat::WaitForSingleObject(m_writeStopEvent, 0) == plat::WAIT_OBJECT_0) {
        m_writeAbort = true;
        (void)plat::PurgeComm(m_device.get(), plat::PURGE_TXABORT);
    }
    (void)plat::SetEvent(m_writeStopEvent);
}

// Threads are never killed: after the usual three waits the stop is logged and waited out.
void CSerialHandler::JoinThread(plat::Handle& thread, const char* name, void (CSerialHandler::*ask)())
{
    if (!thread)
        return;
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        (this->*ask)();
        ended = plat::WaitForSingleObject(thread, JoinSliceMs()) == plat::WAIT_OBJECT_0;
    }
    if (!ended) {
        plat::OutputDebugFormat("Thread \"%s\" terminated.\r\n", name);
        (void)plat::WaitForSingleObject(thread, plat::INFINITE);
    }
    (void)plat::CloseHandle(thread);
}

void CSerialHandler::StopThreads()
{
    JoinThread(m_readThread, "CSerialHandler read", &CSerialHandler::AskReadStop);
    JoinThread(m_writeThread, "CSerialHandler write", &CSerialHandler::AskWriteStop);
}

bool CSerialHandler::Close()
{
    std::unique_lock<std::shared_mutex> life(m_lifeLock);
    if (!m_open)
        return false;
    m_open = false;
    m_ring.Close(); // every reader in WaitForData returns at once, and any that comes later
    StopThreads();
    plat::Device* device = m_device.get();
    (void)plat::SetCommTimeouts(device, &m_savedTimeouts);
    (void)plat::PurgeComm(device, kPurgeAll);
    (void)plat::EscapeCommFunction(device, plat::CLRRTS);
    m_device.reset();
    m_ring.Clear(); // what the read thread stored before it stopped
    plat::OutputDebugString("CSerialHandler::Close\r\n");
    return true;
}

int32_t CSerialHandler::WaitForData(uint32_t timeoutMs)
{
    if (!m_open)
        return -1;
    switch (plat::WaitForSingleObject(m_dataEvent, timeoutMs)) {
    case plat::WAIT_OBJECT_0:
        return m_open ? GetRxCount() : -1;
    case plat::WAIT_TIMEOUT:
        return 0;
    default:
        return -1;
    }
}

int32_t CSerialHandler::GetRxCount()
{
    return static_cast<int32_t>(m_ring.Count());
}

bool CSerialHandler::Read(uint8_t* buffer, uint32_t count)
{
    m_ring.Take(buffer, count);
    return true;
}

bool CSerialHandler::Purge(uint32_t flags)
{
    m_ring.Clear();
    std::shared_lock<std::shared_mutex> life(m_lifeLock);
    return m_device && plat::PurgeComm(m_device.get(), flags & (plat::PURGE_RXABORT | plat::PURGE_RXCLEAR));
}

// The write under way is ended by the line's purge; the write list drops it alone, since what
// follows is new output.
void CSerialHandler::DropQueuedOutput()
{
    std::shared_lock<std::shared_mutex> life(m_lifeLock);
    m_writeList.Clear();
    if (m_device)
        (void)plat::PurgeComm(m_device.get(), plat::PURGE_TXABORT | plat::PURGE_TXCLEAR);
}

bool CSerialHandler::Write(const uint8_t* data, uint32_t count)
{
    return Queue(data, count, OutputClass::Addressed);
}

bool CSerialHandler::WriteShared(const uint8_t* data, uint32_t count)
{
    return Queue(data, count, OutputClass::Shared);
}

bool CSerialHandler::WriteAnswer(const uint8_t* data, uint32_t count)
{
    return Queue(data, count, OutputClass::Answer);
}

bool CSerialHandler::Queue(const uint8_t* data, uint32_t count, OutputClass output)
{
    std::shared_lock<std::shared_mutex> life(m_lifeLock);
    if (!m_open || !m_writeList.Append(data, count, output))
        return false;
    (void)plat::SetEvent(m_writeEvent);
    return true;
}

bool CSerialHandler::SetPortMonitor(CPortMonitor* monitor)
{
    m_monitor = monitor;
    return true;
}

bool CSerialHandler::SetReadThreadPriority(int priority)
{
    std::shared_lock<std::shared_mutex> life(m_lifeLock);
    return m_readThread && plat::SetThreadPriority(m_readThread, priority);
}
