#pragma once
// One channel of the handheld's board communication driver "VQM1:": channel 1 "COM2" (output),
// 2 "COM3" (input and output), 3 "COM4" (input), 4 "GNP2" (output). Calls run in the caller's thread;
// the driver serialises its controls. A shared copy asks the channel's free transmit space first, on
// "COM3" too; a driver that cannot tell gets it written as any other block. Answers to the client's
// own requests that the channel cannot take yet are held, in order, and passed on as it frees
// room; meanwhile the port takes no further request and writes no shared copy. The driver keeps
// answers until the client reads them, however slowly; what is held for a client that left the
// channel goes with it, here and in the driver.
#include "Host/OLIXSvc/comms/Port.h"
#include "Platform/Device.h"
#include "Platform/Handle.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

struct VQMChannel;

class CVQMPort : public CPort {
public:
    // The free transmit space that shared copies leave to addressed output.
    static constexpr uint32_t kAddressedReserve = 1024;
    // The answers held at most for want of transmit space; past that an answer is refused.
    static constexpr uint32_t kHeldAnswers = 64 * 1024;

    CVQMPort() = default;
    ~CVQMPort() override;
    CVQMPort(const CVQMPort&) = delete;
    CVQMPort& operator=(const CVQMPort&) = delete;

    // Opens channel 1..4; an open port stays as it is.
    bool Open(int32_t channel);

    int32_t WaitForData(uint32_t timeoutMs) override;
    int32_t GetRxCount() override;
    bool Read(uint8_t* buffer, uint32_t count) override;
    bool Close() override;
    bool Purge(uint32_t flags) override;
    // A block larger than the channel's free transmit space is dropped whole and reported written.
    bool Write(const uint8_t* data, uint32_t count) override;
    // Refused (false) when it would leave less than the reserve free: a client that reads its
    // terminal then always finds room for its answers, behind at most a channel's worth less the
    // reserve of shared copies, which it reads long before the driver's age limit.
    bool WriteShared(const uint8_t* data, uint32_t count) override;
    // Written at once when nothing is held and the channel takes it, else held (false past the bound).
    bool WriteAnswer(const uint8_t* data, uint32_t count) override;
    // Passes on what is held while the channel takes it; true when nothing is left held.
    bool TakesRequests() override;
    bool IsOpen() override { return m_open; }

private:
    const VQMChannel* ChannelControls() const;
    bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned);
    bool ControlWord(uint32_t code, uint32_t& value);
    // Whether the channel has `bytes` free; true when it cannot tell.
    bool HasRoom(const VQMChannel& controls, uint64_t bytes);
    bool Transmit(const VQMChannel& controls, const uint8_t* data, uint32_t count, bool answer = false);
    // How many clients have left the channel; none where the driver cannot tell, which is no news.
    std::optional<uint32_t> ClientLeaves(const VQMChannel& controls);
    // Passes on held answers, oldest first, while the channel takes them, after dropping them when
    // the client they were held for has left; under m_heldLock. True when none is left.
    bool PassHeldAnswers(const VQMChannel& controls);
    void DropHeldAnswers();
    void ClearHeldAnswers(); // under m_heldLock

    uint32_t m_channel = 0;
    std::unique_ptr<plat::Device> m_device;
    std::atomic<bool> m_open{false};
    // Made by the first open and kept until destruction, so that a reader waiting in WaitForData
    // never sees them go while Close (in another thread) wakes it.
    plat::Handle m_wakeEvent;
    plat::Handle m_receiveEvent;
    // Controls share it; Close takes it alone, so the driver handle never goes under a control.
    std::shared_mutex m_lifeLock;
    std::mutex m_heldLock;
    std::deque<std::vector<uint8_t>> m_held; // answers the channel could not take yet, oldest first
    uint32_t m_heldBytes = 0;
    std::optional<uint32_t> m_heldFor; // the channel's count of leaves when the held answers began
};
