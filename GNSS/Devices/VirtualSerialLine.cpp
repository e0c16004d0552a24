#include "Devices/VirtualSerialLine.h"

#include "Devices/LineClock.h"
#include "Platform/Event.h"
#include "Platform/IoWaiter.h"
#include "Platform/PseudoTerminal.h"
#include "Platform/Wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace devices {

class VirtualSerialLine::End : public plat::SerialDriver {
public:
    // `settings` is the end whose line settings set the pace of both directions: the port end, which
    // its opener configures as it would a real UART.
    void Connect(End* peer, const End* settings)
    {
        m_peer = peer;
        m_settings = settings;
    }
    using SerialDriver::ReceiveCondition;

    // The line carries bytes to an open end no faster than its reader takes them, as a sender
    // paced by the line would: a frame longer than the input queue arrives whole. A reader that
    // takes nothing for kStallMs lets everything through, to be lost as on a real line, until it
    // reads again.
    static constexpr uint32_t kStallMs = 1000;

    int32_t Read(void* buffer, uint32_t size) override
    {
        const int32_t n = SerialDriver::Read(buffer, size);
        if (n > 0)
            Took(static_cast<size_t>(n));
        return n;
    }

    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override
    {
        if (code == plat::IOCTL_SERIAL_GET_DCB && m_settings != this)
            return GiveLineSettings(out, outSize, returned);
        const bool done = SerialDriver::IoControl(code, in, inSize, out, outSize, returned);
        uint32_t value = 0;
        if (done && in && inSize >= 4)
            std::memcpy(&value, in, 4);
        if (done && code == plat::IOCTL_SERIAL_SET_QUEUE_SIZE) {
            std::lock_guard<std::mutex> guard(flowLock);
            inputLimit = value;
        }
        if (done && code == plat::IOCTL_SERIAL_PURGE && (value & plat::PURGE_RXCLEAR))
            Took(SIZE_MAX);
        return done;
    }

    // Waits until this end has room for some of `size` bytes; how many it takes now (none once the
    // sender's write is aborted).
    size_t WaitForRoom(size_t size, const std::function<bool()>& aborted)
    {
        std::unique_lock<std::mutex> guard(flowLock);
        const bool roomy = !stalled && flowChanged.wait_for(guard, std::chrono::milliseconds(kStallMs),
            [&] { return !open || queued < inputLimit || aborted(); });
        if (aborted())
            return 0;
        stalled = !roomy;
        const size_t room = open && roomy ? inputLimit - queued : size;
        const size_t taken = std::min(size, room);
        queued = std::min<size_t>(queued + taken, inputLimit);
        return taken;
    }
    void Closed()
    {
        open = false;
        Took(SIZE_MAX);
    }
    // Wakes a sender waiting for room here, to look at its abort.
    void WakeSender()
    {
        std::lock_guard<std::mutex> guard(flowLock);
        flowChanged.notify_all();
    }
    // The line goes: the write under way ends and later ones carry nothing.
    void Shut()
    {
        m_shut = true;
        AbortWrites();
    }

    std::atomic<bool> open{false};
    std::atomic<bool> failStatus{false};

    std::mutex faultLock;
    std::condition_variable faultChanged;
    std::deque<uint32_t> script;
    bool hold = false;
    bool holding = false;
    uint32_t releases = 0;

protected:
    bool ApplyState(const plat::DCB& dcb) override
    {
        if (m_settings == this) {
            characterNs = LineClock::CharacterTime(dcb).count();
            std::lock_guard<std::mutex> guard(settingsLock);
            applied = dcb;
        }
        return true;
    }

    // A purge that aborts the output ends the writes under way, as short ones.
    void PurgeLine(uint32_t flags) override
    {
        if (flags & plat::PURGE_TXABORT) {
            ++m_txAborts;
            AbortWrites();
        }
    }

    int32_t Transmit(const uint8_t* data, uint32_t size, uint32_t timeoutMs) override
    {
        const uint32_t aborts = m_txAborts;
        const std::function<bool()> aborted = [&] { return m_txAborts != aborts || m_shut; };
        uint32_t carried = size;
        bool stall = false;
        {
            std::unique_lock<std::mutex> guard(faultLock);
            holding = hold;
            faultChanged.notify_all();
            faultChanged.wait(guard, [&] { return !hold || releases > 0 || aborted(); });
            holding = false;
            if (aborted())
                return 0;
            if (hold)
                --releases;
            if (!script.empty()) {
                stall = script.front() == kStall;
                carried = std::min(size, script.front());
                script.pop_front();
            }
        }
        if (stall) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs == plat::MAXDWORD ? 0 : timeoutMs));
            return 0;
        }
        // A configured line carries the bytes at its baud rate, about a millisecond of them at a time;
        // one that nobody configured carries them at once.
        const std::chrono::nanoseconds character(m_settings->characterNs.load());
        const size_t burst = character.count() > 0 ? std::max<size_t>(1, std::chrono::milliseconds(1) / character) : carried;
        std::lock_guard<std::mutex> transmitter(m_transmitLock);
        m_clock.Begin();
        size_t sent = 0;
        while (sent < carried && !aborted()) {
            const size_t piece = m_peer->WaitForRoom(std::min(carried - sent, burst), aborted);
            if (character.count() > 0)
                m_clock.Carry(piece, character);
            m_peer->Receive(data + sent, piece);
            sent += piece;
        }
        return static_cast<int32_t>(sent);
    }

    bool StatusReadable() override { return !failStatus; }

private:
    // Wakes the writes under way, held or waiting for room, to look at their abort.
    void AbortWrites()
    {
        {
            std::lock_guard<std::mutex> guard(faultLock);
            faultChanged.notify_all();
        }
        m_peer->WakeSender();
    }

    // The other end has no settings of its own: it tells the line's, as the port end's opener set
    // them, so that a device behind it sends what the line carries. A line nobody has set has no
    // rate, since it carries at once.
    bool GiveLineSettings(void* out, uint32_t outSize, uint32_t* returned) const
    {
        if (!out || outSize < sizeof(plat::DCB))
            return false;
        std::lock_guard<std::mutex> guard(m_settings->settingsLock);
        std::memcpy(out, &m_settings->applied, sizeof(plat::DCB));
        if (returned)
            *returned = sizeof(plat::DCB);
        return true;
    }

    void Took(size_t n)
    {
        {
            std::lock_guard<std::mutex> guard(flowLock);
            queued -= std::min(queued, n);
            stalled = false;
        }
        flowChanged.notify_all();
    }

    End* m_peer = nullptr;
    const End* m_settings = nullptr;
    std::atomic<int64_t> characterNs{0}; // of the configured line; 0 while nobody configured it
    mutable std::mutex settingsLock;
    plat::DCB applied; // the line's settings; no rate while nobody configured it
    std::mutex m_transmitLock; // one transmitter: writers take turns
    LineClock m_clock;
    std::atomic<uint32_t> m_txAborts{0};
    std::atomic<bool> m_shut{false};
    std::mutex flowLock;
    std::condition_variable flowChanged;
    size_t queued = 0; // bytes received and not yet read
    bool stalled = false; // the reader took nothing for kStallMs
    uint32_t inputLimit = kDefaultQueueSize;
};

// What the opener of the port end holds: keeps the line alive and marks the end free again.
class VirtualSerialLine::PortHandle : public plat::Device {
public:
    explicit PortHandle(std::shared_ptr<VirtualSerialLine> line) : m_line(std::move(line)) {}
    ~PortHandle() override { m_line->m_port->Closed(); }

    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override
    {
        return m_line->m_port->IoControl(code, in, inSize, out, outSize, returned);
    }
    int32_t Read(void* buffer, uint32_t size) override { return m_line->m_port->Read(buffer, size); }
    int32_t Write(const void* data, uint32_t size) override { return m_line->m_port->Write(data, size); }

private:
    std::shared_ptr<VirtualSerialLine> m_line;
};


// Carries the far end's bytes to a pseudo-terminal and back, one thread per direction. Its stop
// does not wait for what the outside program still writes: that would carry at line speed for as
// long as the program goes on.
class VirtualSerialLine::Bridge {
public:
    Bridge(End& far, std::unique_ptr<plat::PseudoTerminal> terminal)
        : m_far(far), m_terminal(std::move(terminal))
    {
        (void)plat::SetCommMask(&m_far, plat::EV_RXCHAR);
        m_toClient = std::thread(&Bridge::ToClient, this);
        m_toLine = std::thread(&Bridge::ToLine, this);
    }

    ~Bridge()
    {
        m_stop = true;
        m_far.Shut(); // ends the write to the line under way
        (void)plat::SetCommMask(&m_far, 0); // ends the far end's event wait
        m_waiter.Wake();
        m_toClient.join();
        m_toLine.join();
    }

private:
    void ToClient()
    {
        uint8_t chunk[1024];
        while (!m_stop) {
            uint32_t events = 0;
            (void)plat::WaitCommEvent(&m_far, &events);
            if (m_stop)
                break;
            (void)plat::SetCommMask(&m_far, plat::EV_RXCHAR);
            int32_t n;
            while (!m_stop && (n = m_far.Read(chunk, sizeof chunk)) > 0)
                Send(chunk, static_cast<uint32_t>(n));
        }
    }

    // The client may read slowly: waits for room rather than drop, until the bridge stops.
    void Send(const uint8_t* data, uint32_t count)
    {
        plat::IoWaitEntry entry{m_terminal->MasterDescriptor(), false, true};
        plat::IoWaiter waiter;
        while (count > 0 && !m_stop) {
            int32_t sent = m_terminal->Write(data, count);
            if (sent < 0)
                return;
            data += sent;
            count -= static_cast<uint32_t>(sent);
            if (count > 0)
                waiter.Wait({&entry, 1}, 100);
        }
    }

    void ToLine()
    {
        uint8_t chunk[1024];
        plat::IoWaitEntry entry{m_terminal->MasterDescriptor(), true, false};
        while (!m_stop) {
            m_waiter.Wait({&entry, 1}, -1);
            int32_t n;
            while (!m_stop && (n = m_terminal->Read(chunk, sizeof chunk)) > 0)
                (void)m_far.Write(chunk, static_cast<uint32_t>(n));
        }
    }

    End& m_far;
    std::unique_ptr<plat::PseudoTerminal> m_terminal;
    plat::IoWaiter m_waiter;
    std::atomic<bool> m_stop{false};
    std::thread m_toClient;
    std::thread m_toLine;
};

// Waits for the named break event of a linked line and puts a break on the line each time it is set.
class VirtualSerialLine::BreakListener {
public:
    BreakListener(plat::Handle breakEvent, std::function<void()> inject)
        : m_break(std::move(breakEvent)), m_stop(plat::CreateEvent(true, false)), m_inject(std::move(inject))
    {
        m_thread = std::thread(&BreakListener::Listen, this);
    }
    ~BreakListener()
    {
        (void)plat::SetEvent(m_stop);
        m_thread.join();
    }

private:
    void Listen()
    {
        const plat::Handle events[] = {m_stop, m_break};
        while (plat::WaitForMultipleObjects(2, events, false, plat::INFINITE) == plat::WAIT_OBJECT_0 + 1)
            m_inject();
    }

    plat::Handle m_break;
    plat::Handle m_stop;
    std::function<void()> m_inject;
    std::thread m_thread;
};

VirtualSerialLine::VirtualSerialLine() : m_port(std::make_unique<End>()), m_far(std::make_unique<End>())
{
    m_port->Connect(m_far.get(), m_port.get());
    m_far->Connect(m_port.get(), m_port.get());
    plat::COMMTIMEOUTS immediate;
    immediate.ReadIntervalTimeout = plat::MAXDWORD;
    (void)plat::SetCommTimeouts(m_far.get(), &immediate);
}

VirtualSerialLine::~VirtualSerialLine() = default;

std::shared_ptr<VirtualSerialLine> VirtualSerialLine::Create()
{
    return std::shared_ptr<VirtualSerialLine>(new VirtualSerialLine);
}

void VirtualSerialLine::RegisterAs(const std::string& deviceName)
{
    std::weak_ptr<VirtualSerialLine> weak = weak_from_this();
    plat::RegisterVirtualDevice(deviceName, [weak](const std::string&) -> std::unique_ptr<plat::Device> {
        std::shared_ptr<VirtualSerialLine> line = weak.lock();
        return line ? line->OpenPortEnd() : nullptr;
    });
}

std::unique_ptr<plat::Device> VirtualSerialLine::OpenPortEnd()
{
    if (m_port->open.exchange(true))
        return nullptr; // no sharing
    return std::make_unique<PortHandle>(shared_from_this());
}

bool VirtualSerialLine::PortEndOpen() const { return m_port->open; }
plat::Device& VirtualSerialLine::FarEnd() { return *m_far; }

plat::DCB VirtualSerialLine::PortSettings()
{
    plat::DCB dcb;
    (void)plat::GetCommState(m_port.get(), &dcb);
    return dcb;
}

bool VirtualSerialLine::LinkFarEnd(const std::filesystem::path& link)
{
    std::unique_ptr<plat::PseudoTerminal> terminal = plat::PseudoTerminal::Open();
    if (m_bridge || !terminal || !terminal->LinkSlave(link))
        return false;
    plat::Handle breakEvent = plat::CreateEvent(false, false, BreakEventName(link));
    if (!breakEvent)
        return false;
    m_bridge = std::make_unique<Bridge>(*m_far, std::move(terminal));
    m_breaks = std::make_unique<BreakListener>(std::move(breakEvent), [this] { InjectBreak(); });
    return true;
}

std::string VirtualSerialLine::BreakEventName(const std::filesystem::path& link)
{
    return "BREAK:" + link.filename().string();
}

void VirtualSerialLine::InjectBreak() { m_port->ReceiveCondition(plat::EV_BREAK, plat::CE_BREAK); }
void VirtualSerialLine::InjectLineError(uint32_t errors) { m_port->ReceiveCondition(plat::EV_ERR, errors); }

void VirtualSerialLine::ScriptWrites(std::vector<uint32_t> limits)
{
    std::lock_guard<std::mutex> guard(m_port->faultLock);
    m_port->script.assign(limits.begin(), limits.end());
}

void VirtualSerialLine::HoldWrites(bool hold)
{
    std::lock_guard<std::mutex> guard(m_port->faultLock);
    m_port->hold = hold;
    m_port->releases = 0;
    m_port->faultChanged.notify_all();
}

void VirtualSerialLine::ReleaseOneWrite()
{
    std::lock_guard<std::mutex> guard(m_port->faultLock);
    ++m_port->releases;
    m_port->faultChanged.notify_all();
}

bool VirtualSerialLine::WaitForHeldWrite(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_port->faultLock);
    return m_port->faultChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_port->holding && m_port->releases == 0; });
}
void VirtualSerialLine::FailStatus(bool fail) { m_port->failStatus = fail; }

} // namespace devices
