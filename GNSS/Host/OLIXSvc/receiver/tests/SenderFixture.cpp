#include "SenderFixture.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Platform/Intervals.h"

#include <chrono>
#include <stdexcept>

namespace olixtest {

uint64_t WatchedClock::SteadyNanoseconds()
{
    if (std::this_thread::get_id() == m_watched.load()) {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_reads;
        m_read.notify_all();
    }
    return ManualClock::SteadyNanoseconds();
}

bool WatchedClock::AdvanceAndSettle(uint64_t ms)
{
    constexpr uint64_t kLooks = 4;
    AdvanceMs(ms);
    std::unique_lock<std::mutex> guard(m_lock);
    const uint64_t until = m_reads + kLooks;
    return m_read.wait_for(guard, std::chrono::seconds(20), [&] { return m_reads >= until; });
}

RecordingComm::RecordingComm(WatchedClock& clock, const std::array<PortEntry, 8>& table)
    : CCommManager(nullptr, table, &MakeTestEndpoint), m_clock(clock)
{
}

void RecordingComm::SendPacket(OLIXPacketOut* packet, uint32_t port)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_sends.empty())
            m_clock.Watch(std::this_thread::get_id());
        m_sends.push_back({std::this_thread::get_id(), m_clock.NowMs(),
            Bytes(packet->GetData(), packet->GetData() + packet->GetLength())});
        m_sent.notify_all();
    }
    CCommManager::SendPacket(packet, port);
}

std::vector<RecordingComm::Sent> RecordingComm::Sends()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sends;
}

bool RecordingComm::WaitSends(size_t count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_sent.wait_for(guard, std::chrono::seconds(20), [&] { return m_sends.size() >= count; });
}

void SenderFixture::SetUp()
{
    // The sender wakes every millisecond of real time to look at the manual clock.
    plat::SetIntervalMs("ModuleResponseSlice", 1);
}

void SenderFixture::TearDown()
{
    handler.reset();
    if (comm) {
        comm->SetMode(eCommOff, false);
        comm->CloseClientPorts();
        comm.reset();
    }
    ThreadGoFlag = 0;
    plat::ClearIntervals();
    CConfigManager::DeleteInstance();
}

void SenderFixture::Start(bool go)
{
    MadeEndpoints().clear();
    comm = std::make_unique<RecordingComm>(clock, DefaultPortTable());
    ASSERT_TRUE(comm->OpenRemainingPorts());
    ASSERT_TRUE(comm->OpenOLIXPort());
    comm->SetMode(eCommHost, false);
    ThreadGoFlag = go ? 1 : 0;
    handler = std::make_unique<COLIXOutputHandler>(*comm);
}

void SenderFixture::Answer(uint8_t id, uint8_t subId, const Bytes& payload)
{
    MemoryPort* port = MadeEndpoints().at(kModule)->Memory();
    ASSERT_NE(port, nullptr);
    port->Feed(ModuleWire({id, subId, payload}));
}

CPacket* SenderFixture::Next()
{
    CPacket* packet = nullptr;
    return comm->GetPacket(packet, 20000) ? packet : nullptr;
}

std::optional<bool> SenderFixture::CheckNext()
{
    CPacket* packet = Next();
    if (!packet)
        return std::nullopt;
    const bool current = handler->CheckResponse(*packet);
    packet->Release();
    return current;
}

std::vector<Bytes> SenderFixture::Frames()
{
    std::vector<Bytes> frames;
    for (const RecordingComm::Sent& sent : comm->Sends())
        frames.push_back(sent.bytes);
    return frames;
}

Bytes ResponsePayload(uint8_t id, uint8_t subId, uint8_t ackedId, uint8_t ackedSubId, uint32_t reason)
{
    switch (id) {
    case 5:
        return Bytes(subId == 1 ? 72 : subId == 2 ? 58 : subId == 3 ? 86 : 79, 0);
    case 6:
        return Bytes(subId == 1 ? 161 : subId == 2 ? 98 : subId == 3 ? 229 : 200, 0);
    case 7:
        return Bytes(27, 0);
    case 8:
        return Bytes(33, 0);
    case 10:
        return Bytes(subId == 0 ? 34 : subId == 4 ? 7 : 2, 0);
    case 15:
        return Bytes(15, 0);
    case 17:
        return {ackedId, ackedSubId, 1, static_cast<uint8_t>(reason), static_cast<uint8_t>(reason >> 8),
            static_cast<uint8_t>(reason >> 16), static_cast<uint8_t>(reason >> 24)};
    case 18:
        return Bytes(31, 0);
    case 19:
        return Bytes(subId == 1 ? 119 : 22, 0);
    case 22:
        return Bytes(50, 0);
    default:
        throw std::invalid_argument("no answer of this id");
    }
}

} // namespace olixtest
