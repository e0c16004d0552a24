#include "Devices/VirtualSerialLine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace devices {

class VirtualSerialLine::End : public plat::SerialDriver {
public:
    void Connect(End* peer) { m_peer = peer; }
    using SerialDriver::ReceiveCondition;

    std::atomic<bool> open{false};
    std::atomic<bool> failStatus{false};

    std::mutex faultLock;
    std::condition_variable faultChanged;
    std::deque<uint32_t> script;
    bool hold = false;
    bool holding = false;
    uint32_t releases = 0;

protected:
    bool ApplyState(const plat::DCB&) override { return true; }

    int32_t Transmit(const uint8_t* data, uint32_t size, uint32_t timeoutMs) override
    {
        uint32_t carried = size;
        bool stall = false;
        {
            std::unique_lock<std::mutex> guard(faultLock);
            holding = hold;
            faultChanged.notify_all();
            faultChanged.wait(guard, [&] { return !hold || releases > 0; });
            if (hold)
                --releases;
            holding = false;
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
        m_peer->Receive(data, carried);
        return static_cast<int32_t>(carried);
    }

    bool StatusReadable() override { return !failStatus; }

private:
    End* m_peer = nullptr;
};

// What the opener of the port end holds: keeps the line alive and marks the end free again.
class VirtualSerialLine::PortHandle : public plat::Device {
public:
    explicit PortHandle(std::shared_ptr<VirtualSerialLine> line) : m_line(std::move(line)) {}
    ~PortHandle() override { m_line->m_port->open = false; }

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

VirtualSerialLine::VirtualSerialLine() : m_port(std::make_unique<End>()), m_far(std::make_unique<End>())
{
    m_port->Connect(m_far.get());
    m_far->Connect(m_port.get());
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
        if (!line || line->m_port->open.exchange(true))
            return nullptr; // gone, or opened already: no sharing
        return std::make_unique<PortHandle>(line);
    });
}

bool VirtualSerialLine::PortEndOpen() const { return m_port->open; }
plat::Device& VirtualSerialLine::FarEnd() { return *m_far; }

plat::DCB VirtualSerialLine::PortSettings()
{
    plat::DCB dcb;
    (void)plat::GetCommState(m_port.get(), &dcb);
    return dcb;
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
    return m_port->faultChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_port->holding; });
}
void VirtualSerialLine::FailStatus(bool fail) { m_port->failStatus = fail; }

} // namespace devices
