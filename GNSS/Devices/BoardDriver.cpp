#include "Devices/BoardDriver.h"

#include "Platform/DataRoot.h"
#include "Platform/Event.h"
#include "Platform/IoWaiter.h"
#include "Platform/PseudoTerminal.h"
#include "Platform/Thread.h"

#include <algorithm>
#include <cstring>

namespace devices {
namespace {

constexpr uint32_t kPurgeTx = 0x01 | 0x04; // abort or clear of the transmit side
constexpr uint32_t kPurgeRx = 0x02 | 0x08;
constexpr uint32_t kNone = 0;

// The driver's control codes per channel; kNone where a channel has no such control.
struct ChannelCodes {
    const char* name;
    uint32_t count, read, write, freeSpace, purge;
};
constexpr ChannelCodes kCodes[BoardDriver::kChannels] = {
    {"COM2", kNone, kNone, 0xF00C3424, 0xF00C3434, 0xF00C342C},
    {"COM3", 0xF00C3410, 0xF00C3408, 0xF00C3404, kNone, 0xF00C341C},
    {"COM4", 0xF00C3414, 0xF00C340C, kNone, kNone, 0xF00C3420},
    {"GNP2", kNone, kNone, 0xF00C3428, 0xF00C3438, 0xF00C3430},
};

std::mutex g_instanceLock;
std::weak_ptr<BoardDriver> g_instance;

bool GiveWord(uint32_t value, void* out, uint32_t outSize, uint32_t* returned)
{
    if (!out || outSize < sizeof value)
        return false;
    std::memcpy(out, &value, sizeof value);
    *returned = sizeof value;
    return true;
}

// What an opener of "VQM1:" holds; several opens share one driver.
class BoardHandle : public plat::Device {
public:
    explicit BoardHandle(std::shared_ptr<BoardDriver> driver) : m_driver(std::move(driver)) {}
    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override
    {
        return m_driver->IoControl(code, in, inSize, out, outSize, returned);
    }
    int32_t Read(void*, uint32_t) override { return -1; } // the board is reached by controls only
    int32_t Write(const void*, uint32_t) override { return -1; }

private:
    std::shared_ptr<BoardDriver> m_driver;
};

} // namespace

struct BoardDriver::Channel {
    const ChannelCodes& codes;
    std::unique_ptr<plat::PseudoTerminal> terminal;
    plat::Handle receiveEvent;
    std::mutex lock;
    std::deque<uint8_t> received;  // from the client, for the service
    std::deque<uint8_t> transmit;  // from the service, for the client
    uint32_t transmitRoom = kTransmitCapacity;

    bool HostBound() const { return codes.read != kNone; }
    uint32_t FreeSpace() const
    {
        return transmitRoom > transmit.size() ? transmitRoom - static_cast<uint32_t>(transmit.size()) : 0;
    }
};

void BoardDriver::Register()
{
    plat::RegisterVirtualDevice("VQM1:", [](const std::string&) -> std::unique_ptr<plat::Device> {
        std::shared_ptr<BoardDriver> driver = Instance();
        return driver ? std::make_unique<BoardHandle>(driver) : nullptr;
    });
}

std::shared_ptr<BoardDriver> BoardDriver::Instance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    std::shared_ptr<BoardDriver> driver = g_instance.lock();
    if (!driver) {
        driver.reset(new BoardDriver);
        if (!driver->Start())
            return nullptr;
        g_instance = driver;
    }
    return driver;
}

BoardDriver::BoardDriver() : m_waiter(std::make_unique<plat::IoWaiter>()) {}

BoardDriver::~BoardDriver()
{
    m_stop = true;
    m_waiter->Wake();
    if (m_pump.joinable())
        m_pump.join();
}

const char* BoardDriver::ChannelName(int channel)
{
    return channel >= 1 && channel <= kChannels ? kCodes[channel - 1].name : "";
}

std::filesystem::path BoardDriver::ClientPath(int channel)
{
    return plat::DataRoot() / "vqm" / ChannelName(channel);
}

bool BoardDriver::Start()
{
    for (int i = 0; i < kChannels; ++i) {
        auto channel = std::unique_ptr<Channel>(new Channel{kCodes[i], plat::PseudoTerminal::Open(), {}, {}, {}, {}});
        if (!channel->terminal || !channel->terminal->LinkSlave(ClientPath(i + 1)))
            return false;
        if (channel->HostBound()) {
            channel->receiveEvent = plat::CreateEvent(false, false, std::string("VQM:WRITE:") + kCodes[i].name);
            if (!channel->receiveEvent)
                return false;
        }
        m_channels[i] = std::move(channel);
    }
    m_pump = std::thread(&BoardDriver::Pump, this);
    return true;
}

void BoardDriver::Pump()
{
    plat::SetCurrentThreadName("BoardPump");
    std::array<plat::IoWaitEntry, kChannels> entries;
    while (!m_stop) {
        for (int i = 0; i < kChannels; ++i) {
            Channel& channel = *m_channels[i];
            std::lock_guard<std::mutex> guard(channel.lock);
            entries[i].descriptor = channel.terminal->MasterDescriptor();
            entries[i].wantRead = true;
            entries[i].wantWrite = !channel.transmit.empty();
        }
        m_waiter->Wait(entries, -1);
        for (int i = 0; i < kChannels; ++i)
            PumpChannel(*m_channels[i], entries[i].readable, entries[i].writable);
    }
}

void BoardDriver::PumpChannel(Channel& channel, bool readable, bool writable)
{
    uint8_t chunk[4096];
    if (readable) {
        int32_t got;
        bool arrived = false;
        while ((got = channel.terminal->Read(chunk, sizeof chunk)) > 0) {
            if (!channel.HostBound())
                continue; // the client writes on a channel that only carries output: nobody takes it
            std::lock_guard<std::mutex> guard(channel.lock);
            size_t room = kReceiveCapacity - std::min<size_t>(kReceiveCapacity, channel.received.size());
            channel.received.insert(channel.received.end(), chunk, chunk + std::min<size_t>(room, got));
            arrived = true;
        }
        if (arrived)
            (void)plat::SetEvent(channel.receiveEvent);
    }
    if (writable) {
        std::lock_guard<std::mutex> guard(channel.lock);
        while (!channel.transmit.empty()) {
            size_t n = std::min(sizeof chunk, channel.transmit.size());
            std::copy_n(channel.transmit.begin(), n, chunk);
            int32_t sent = channel.terminal->Write(chunk, static_cast<uint32_t>(n));
            if (sent <= 0)
                break;
            channel.transmit.erase(channel.transmit.begin(), channel.transmit.begin() + sent);
        }
    }
}

void BoardDriver::SetTransmitRoom(int channel, uint32_t bytes)
{
    Channel& c = *m_channels[channel - 1];
    std::lock_guard<std::mutex> guard(c.lock);
    c.transmitRoom = std::min(bytes, kTransmitCapacity);
}

std::vector<BoardDriver::ControlCall> BoardDriver::Calls()
{
    std::lock_guard<std::mutex> guard(m_callLock);
    return m_calls;
}

void BoardDriver::RecordCalls()
{
    std::lock_guard<std::mutex> guard(m_callLock);
    m_recording = true;
    m_calls.clear();
}

bool BoardDriver::IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                            uint32_t* returned)
{
    {
        std::lock_guard<std::mutex> guard(m_callLock);
        if (m_recording)
            m_calls.push_back({code, inSize, outSize});
    }
    uint32_t ignored = 0;
    returned = returned ? returned : &ignored;
    *returned = 0;
    for (auto& owned : m_channels) {
        Channel& c = *owned;
        const ChannelCodes& k = c.codes;
        std::unique_lock<std::mutex> guard(c.lock);
        if (code == k.count && code != kNone)
            return GiveWord(static_cast<uint32_t>(c.received.size()), out, outSize, returned);
        if (code == k.read && code != kNone) {
            if (!out)
                return false;
            uint32_t n = std::min<uint32_t>(outSize, static_cast<uint32_t>(c.received.size()));
            if (m_shortReads && n > 0)
                --n;
            std::copy_n(c.received.begin(), n, static_cast<uint8_t*>(out));
            c.received.erase(c.received.begin(), c.received.begin() + n);
            *returned = n;
            return true;
        }
        if (code == k.freeSpace && code != kNone)
            return !m_failFreeSpace && GiveWord(c.FreeSpace(), out, outSize, returned);
        if (code == k.write && code != kNone) {
            if (!in)
                return false;
            uint32_t accepted = std::min(inSize, c.FreeSpace());
            const uint8_t* bytes = static_cast<const uint8_t*>(in);
            // Straight onto the terminal when nothing waits before it, as a driver copies into the
            // line; what the terminal cannot take yet waits for the pump.
            uint32_t sent = 0;
            if (c.transmit.empty())
                sent = static_cast<uint32_t>(std::max<int32_t>(0, c.terminal->Write(bytes, accepted)));
            c.transmit.insert(c.transmit.end(), bytes + sent, bytes + accepted);
            const bool pending = !c.transmit.empty();
            guard.unlock();
            if (pending)
                m_waiter->Wake();
            return GiveWord(accepted, out, outSize, returned);
        }
        if (code == k.purge && code != kNone) {
            uint32_t flags;
            if (!in || inSize != sizeof flags)
                return false;
            std::memcpy(&flags, in, sizeof flags);
            if (flags & kPurgeRx)
                c.received.clear();
            if (flags & kPurgeTx)
                c.transmit.clear();
            return true;
        }
    }
    return false;
}

} // namespace devices
