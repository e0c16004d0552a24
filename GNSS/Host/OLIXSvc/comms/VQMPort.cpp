/*
 * Drives one channel of the device "VQM1:". Each operation is sent as a device control whose code
 * comes from a fixed per-channel table, under a shared lock that Close takes alone. Open must come
 * first, and every other call checks m_open through ChannelControls. Answers are sent at once or
 * queued under m_heldLock, and that queue is passed on before any shared copy or request is taken.
 */
#include "Host/OLIXSvc/comms/VQMPort.h"

#include "Platform/DebugOutput.h"
#include "Platform/Event.h"
#include "Platform/Wait.h"

#include <string>

// The driver's controls of one channel; 0 where the channel has none. A plain write asks the free
// transmit space first only where `writeAsksRoom`; a shared copy asks it wherever the channel answers.
// Where the channel has them, answers go by the kept write, which the driver never drops for its
// age, and `leaves` counts the clients that left, so that answers held for one go with it. A driver
// that refuses them gets answers by the plain write and tells of no client leaving.
struct VQMChannel {
    const char* name;
    uint32_t count, read, write, freeSpace, purge, writeKept, leaves;
    bool writeAsksRoom;
};

namespace {

// Indexed by channel less one, and a 0 code disables its step: writes on channel 3 fail, and
// channels 1 and 4 report 0 bytes to read.
constexpr VQMChannel kChannels[4] = {
    {"COM2", 0, 0, 0xF00C3424, 0xF00C3434, 0xF00C342C, 0, 0, true},
    {"COM3", 0xF00C3410, 0xF00C3408, 0xF00C3404, 0xF00C343C, 0xF00C341C, 0xF00C3440, 0xF00C3444, false},
    {"COM4", 0xF00C3414, 0xF00C340C, 0, 0, 0xF00C3420, 0, 0, false},
    {"GNP2", 0, 0, 0xF00C3428, 0xF00C3438, 0xF00C3430, 0, 0, true},
};

} // namespace

CVQMPort::~CVQMPort()
{
    Close();
}

const VQMChannel* CVQMPort::ChannelControls() const
{
    // Null when closed or out of range; reads and writes then fail, while TakesRequests reports
    // true.
    return m_open && m_channel >= 1 && m_channel <= 4 ? &kChannels[m_channel - 1] : nullptr;
}

bool CVQMPort::Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                       uint32_t* returned)
{
    // Shared, so controls may overlap each other, but Close cannot reset m_device while one runs.
    std::shared_lock<std::shared_mutex> life(m_lifeLock);
    return plat::DeviceIoControl(m_device.get(), code, in, inSize, out, outSize, returned);
}

bool CVQMPort::ControlWord(uint32_t code, uint32_t& value)
{
    uint32_t returned = 0;
    return Control(code, nullptr, 0, &value, sizeof value, &returned) && returned == sizeof value;
}

bool CVQMPort::Open(int32_t channel)
{
    std::unique_lock<std::shared_mutex> life(m_lifeLock);
    if (m_open)
        return true;
    if (channel < 1 || channel > 4)
        return false;
    // Events are made only on the first open or on a change of channel; the receive event is named
    // after the channel, e.g. VQM:WRITE:COM3 for channel 2.
    if (m_channel != static_cast<uint32_t>(channel) || !m_wakeEvent) {
        m_channel = static_cast<uint32_t>(channel);
        m_wakeEvent = plat::CreateEvent(false, false);
        m_receiveEvent = plat::CreateEvent(false, false, std::string("VQM:WRITE:") + kChannels[channel - 1].name);
    }
    if (m_wakeEvent && m_receiveEvent)
        m_device = plat::OpenDevice("VQM1:");
    m_open = m_device != nullptr;
    return m_open;
}

int32_t CVQMPort::WaitForData(uint32_t timeoutMs)
{
    if (!m_open)
        return -1;
    const plat::Handle events[2] = {m_wakeEvent, m_receiveEvent};
    // Only the receive event (index 1) yields a count; the wake event, a timeout or a failed wait
    // all return 0.
    if (plat::WaitForMultipleObjects(2, events, false, timeoutMs) == plat::WAIT_OBJECT_0 + 1)
        return GetRxCount();
    return 0;
}

int32_t CVQMPort::GetRxCount()
{
    const VQMChannel* controls = ChannelControls();
    uint32_t count = 0;
    if (!controls || !controls->count || !ControlWord(controls->count, count))
        return 0;
    return static_cast<int32_t>(count);
}

bool CVQMPort::Read(uint8_t* buffer, uint32_t count)
{
    const VQMChannel* controls = ChannelControls();
    if (!controls || !controls->read)
        return false;
    uint32_t returned = 0;
    if (Control(controls->read, nullptr, 0, buffer, count, &returned) && returned == count)
        return true;
    plat::OutputDebugFormat("GetReceivedBlock fail %d %d", static_cast<int>(count), static_cast<int>(returned));
    return false;
}

bool CVQMPort::Write(const uint8_t* data, uint32_t count)
{
    const VQMChannel* controls = ChannelControls();
    if (!controls || !controls->write)
        return false;
    // Reported true for the dropped block, so the caller does not retry it.
    if (controls->writeAsksRoom && !HasRoom(*controls, count))
        return true; // the block is dropped whole, never split
    return Transmit(*controls, data, count);
}

bool CVQMPort::WriteShared(const uint8_t* data, uint32_t count)
{
    const VQMChannel* controls = ChannelControls();
    if (!controls || !controls->write)
        return false;
    // Held answers go first; the copy then needs its size plus kAddressedReserve free, so 500
    // bytes need 1524 and 1400 free refuses it. The 64-bit sum cannot wrap.
    std::lock_guard<std::mutex> held(m_heldLock);
    // Held answers are the client's own: a copy meant for every port takes none of their room.
    return PassHeldAnswers(*controls) && HasRoom(*controls, uint64_t{count} + kAddressedReserve) &&
           Transmit(*controls, data, count);
}

bool CVQMPort::WriteAnswer(const uint8_t* data, uint32_t count)
{
    const VQMChannel* controls = ChannelControls();
    if (!controls || !controls->write)
        return false;
    std::lock_guard<std::mutex> held(m_heldLock);
    // The new answer goes directly only after every held one has gone, so answers keep their
    // order.
    if (PassHeldAnswers(*controls) && Transmit(*controls, data, count, true))
        return true;
    // The bound covers held bytes: with 60000 held, a 6000-byte answer would pass 65536 and is
    // refused.
    if (m_heldBytes + uint64_t{count} > kHeldAnswers)
        return false;
    if (m_held.empty())
        m_heldFor = ClientLeaves(*controls);
    m_held.emplace_back(data, data + count);
    m_heldBytes += count;
    return true;
}

bool CVQMPort::TakesRequests()
{
    const VQMChannel* controls = ChannelControls();
    std::lock_guard<std::mutex> held(m_heldLock);
    return !controls || PassHeldAnswers(*controls);
}

bool CVQMPort::PassHeldAnswers(const VQMChannel& controls)
{
    // The driver is asked only when something is held, and an unknown count on either side drops
    // nothing.
    const std::optional<uint32_t> leaves = m_held.empty() ? std::nullopt : ClientLeaves(controls);
    if (leaves && m_heldFor && *leaves != *m_heldFor) {
        plat::OutputDebugFormat("CVQMPort: %s dropped %u answers held for a client that left\r\n", controls.name,
                                static_cast<unsigned>(m_held.size()));
        ClearHeldAnswers();
    }
    while (!m_held.empty()) {
        const std::vector<uint8_t>& answer = m_held.front();
        // Stops at the first answer the channel refuses; that answer stays at the front, with the
        // later ones behind it.
        if (!Transmit(controls, answer.data(), static_cast<uint32_t>(answer.size()), true))
            return false;
        m_heldBytes -= static_cast<uint32_t>(answer.size());
        m_held.pop_front();
    }
    return true;
}

void CVQMPort::DropHeldAnswers()
{
    std::lock_guard<std::mutex> held(m_heldLock);
    ClearHeldAnswers();
}

void CVQMPort::ClearHeldAnswers()
{
    m_held.clear();
    m_heldBytes = 0;
}

bool CVQMPort::HasRoom(const VQMChannel& controls, uint64_t bytes)
{
    uint32_t freeSpace = 0;
    // Only a successful query can refuse: without a free-space code, or when the query fails, room
    // is assumed.
    return !controls.freeSpace || !ControlWord(controls.freeSpace, freeSpace) || bytes <= freeSpace;
}

std::optional<uint32_t> CVQMPort::ClientLeaves(const VQMChannel& controls)
{
    uint32_t leaves = 0;
    if (controls.leaves && ControlWord(controls.leaves, leaves))
        return leaves;
    return std::nullopt;
}

bool CVQMPort::Transmit(const VQMChannel& controls, const uint8_t* data, uint32_t count, bool answer)
{
    // For answers the kept write is tried first, with the plain write if that control fails; a
    // write counts only when the driver accepted the whole count.
    uint32_t accepted = 0, returned = 0;
    // A driver without the kept write refuses it: the answer goes as any other block.
    const bool sent = (answer && controls.writeKept &&
                       Control(controls.writeKept, data, count, &accepted, sizeof accepted, &returned)) ||
                      Control(controls.write, data, count, &accepted, sizeof accepted, &returned);
    return sent && returned == sizeof accepted && accepted == count;
}

bool CVQMPort::Purge(uint32_t flags)
{
    const VQMChannel* controls = ChannelControls();
    uint32_t returned = 0;
    DropHeldAnswers();
    return controls && Control(controls->purge, &flags, sizeof flags, nullptr, 0, &returned);
}

bool CVQMPort::Close()
{
    m_open = false;
    if (m_wakeEvent)
        (void)plat::SetEvent(m_wakeEvent); // a thread in WaitForData returns at once
    std::unique_lock<std::shared_mutex> life(m_lifeLock);
    m_device.reset();
    life.unlock();
    // Done after releasing the life lock, since writers hold m_heldLock while waiting for that
    // lock; the reverse order could deadlock.
    DropHeldAnswers();
    return true;
}
