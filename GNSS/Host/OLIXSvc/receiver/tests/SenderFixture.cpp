/*
 * Test fixture for the module sender and its response checks. Start builds a comm manager on
 * in-memory test endpoints, opens its ports, sets host mode and creates the output handler;
 * TearDown undoes this in reverse order and clears the interval, go flag and config singletons.
 * Feed pushes module bytes into the module port, Next and CheckNext read packets back and pass
 * them to the handler, and SendTimes, WaitSends and Frames inspect the log and the bytes the
 * sender wrote. WatchedClock counts clock reads made from other threads so a test can advance time
 * and wait until the sender has looked. ResponsePayload builds zero-filled module answers.
 */
#include "SenderFixture.h"

#include "support/WaitFor.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Platform/Intervals.h"

#include <chrono>
#include <cmath>
#include <string>
#include <stdexcept>

namespace olixtest {

namespace {

// Splits what was written to the module port into its frames: each runs from its 0x80 to the
// 0x80 0x01 that ends it, a doubled 0x80 inside being data.
std::vector<Bytes> SplitFrames(const Bytes& stream)
{
    // A frame opens with whatever byte comes first. After each 0x80 the next byte is read too, and
    // a 0x01 there ends the frame. For example, 80 05 80 80 80 01 is one frame, because the pair
    // 80 80 is data. A 0x80 as the last byte of the stream leaves an unterminated frame, which is
    // still kept.
    std::vector<Bytes> frames;
    for (size_t i = 0; i < stream.size();) {
        Bytes frame{stream[i++]};
        while (i < stream.size()) {
            frame.push_back(stream[i++]);
            if (frame.back() == 0x80 && i < stream.size()) {
                frame.push_back(stream[i++]);
                if (frame.back() == 0x01)
                    break;
            }
        }
        frames.push_back(frame);
    }
    return frames;
}

} // namespace

uint64_t WatchedClock::SteadyNanoseconds()
{
    // Reads made on the owner thread are not counted, so only the sender thread's looks at the
    // clock move the counter.
    if (std::this_thread::get_id() != m_owner) {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_reads;
        m_read.notify_all();
    }
    return ManualClock::SteadyNanoseconds();
}

bool WatchedClock::AdvanceAndSettle(uint64_t ms)
{
    // Four reads by other threads after the advance count as settled. The wait gives up after 20
    // seconds and returns false.
    constexpr uint64_t kLooks = 4;
    AdvanceMs(ms);
    std::unique_lock<std::mutex> guard(m_lock);
    // The target is taken under the lock after the advance, so only reads after that point count
    // toward the four.
    const uint64_t until = m_reads + kLooks;
    return m_read.wait_for(guard, std::chrono::seconds(20), [&] { return m_reads >= until; });
}

void SenderFixture::SetUp()
{
    // The sender wakes every millisecond of real time to look at the manual clock.
    plat::SetIntervalMs("ModuleResponseSlice", 1);
}

void SenderFixture::TearDown()
{
    // The handler was built on *comm, so it is destroyed before the comm manager.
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
    // Clearing the endpoints first means the kModule lookups in Feed and Frames find this run's
    // endpoint.
    MadeEndpoints().clear();
    comm = std::make_unique<CCommManager>(nullptr, DefaultPortTable(), &MakeTestEndpoint);
    ASSERT_TRUE(comm->OpenRemainingPorts());
    ASSERT_TRUE(comm->OpenOLIXPort());
    comm->SetMode(eCommHost, false);
    ThreadGoFlag = go ? 1 : 0;
    handler = std::make_unique<COLIXOutputHandler>(*comm);
}

void SenderFixture::Feed(const Bytes& wire)
{
    MemoryPort* port = MadeEndpoints().at(kModule)->Memory();
    ASSERT_NE(port, nullptr);
    port->Feed(wire);
}

CPacket* SenderFixture::Next()
{
    CPacket* packet = nullptr;
    // Waits up to 20000 for a packet and returns null when none arrives.
    return comm->GetPacket(packet, 20000) ? packet : nullptr;
}

std::optional<bool> SenderFixture::CheckNext()
{
    CPacket* packet = Next();
    if (!packet)
        return std::nullopt;
    // The handler's verdict is returned after the packet's reference is released; nullopt means no
    // packet came at all.
    const bool current = handler->CheckResponse(*packet);
    packet->Release();
    return current;
}

bool SenderFixture::WaitSends(size_t count)
{
    return WaitFor([&] { return log.CountContaining("SendOLIX") >= count; });
}

std::vector<uint64_t> SenderFixture::SendTimes()
{
    std::vector<uint64_t> times;
    for (const LogCapture::Line& line : log.Lines())
        if (line.text.find("SendOLIX") != std::string::npos)
            times.push_back(static_cast<uint64_t>(std::llround(std::stod(line.text) * 1000)));
    return times;
}

std::vector<Bytes> SenderFixture::Frames()
{
    return SplitFrames(MadeEndpoints().at(kModule)->Memory()->Written());
}

Bytes ResponsePayload(uint8_t id, uint8_t subId, uint8_t ackedId, uint8_t ackedSubId, uint32_t reason)
{
    switch (id) {
    case 5:
        // Only the length varies by sub-ID, and every byte is zero.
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
        // An acknowledgement holds the acknowledged id and sub-ID, a 1, and then the reason in
        // little-endian order; reason 0x0102 gives 02 01 00 00.
        return {ackedId, ackedSubId, 1, static_cast<uint8_t>(reason), static_cast<uint8_t>(reason >> 8),
            static_cast<uint8_t>(reason >> 16), static_cast<uint8_t>(reason >> 24)};
    case 18:
        return Bytes(31, 0);
    case 19:
        return Bytes(subId == 1 ? 119 : 22, 0);
    case 22:
        return Bytes(50, 0);
    default:
        // Any id not listed here has no canned answer and throws.
        throw std::invalid_argument("no answer of this id");
    }
}

} // namespace olixtest
