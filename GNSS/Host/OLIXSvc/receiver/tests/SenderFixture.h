#pragma once
// The command sender over the real communication manager and in-memory ports, with the platform's
// clock in the test's hands. Module port 7 is where commands go and where answers come from; the
// test plays the receiver control (taking packets off the receive queue and checking them) and, for
// answers, the module.
#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/comms/tests/LogLines.h"
#include "Host/OLIXSvc/comms/tests/SampleFrames.h"
#include "Host/OLIXSvc/comms/tests/TestEndpoints.h"
#include "Host/OLIXSvc/receiver/OLIXOutputHandler.h"
#include "Platform/ManualClock.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace olixtest {

// A manual clock that counts how often threads other than the test's read the steady time, so
// that a test can wait until the sender has seen the clock where the test moved it.
class WatchedClock : public plat::ManualClock {
public:
    uint64_t SteadyNanoseconds() override;
    // Moves the clock by `ms` and waits until other threads have read it a few times since: the
    // sender looks once per wake-up, so whatever it does at the new time has then been done.
    bool AdvanceAndSettle(uint64_t ms);

private:
    const std::thread::id m_owner = std::this_thread::get_id();
    std::mutex m_lock;
    std::condition_variable m_read;
    uint64_t m_reads = 0;
};

class SenderFixture : public testing::Test {
protected:
    static constexpr uint32_t kModule = 7;

    void SetUp() override;
    void TearDown() override;

    // Opens the ports in host mode and makes the handler; with `go` false its thread waits.
    void Start(bool go = true);
    // Waits until `count` sends were logged; a send logs after its bytes went out.
    bool WaitSends(size_t count);
    // The steady time in milliseconds of each send logged so far.
    std::vector<uint64_t> SendTimes();
    // The frames written to the module port so far.
    std::vector<Bytes> Frames();
    // Feeds bytes to the module port as the module sends them.
    void Feed(const Bytes& wire);
    // Feeds a frame to the module port.
    void Answer(uint8_t id, uint8_t subId, const Bytes& payload) { Feed(ModuleWire({id, subId, payload})); }
    // The next packet of the receive queue (the caller releases it), or null after a long wait.
    CPacket* Next();
    // Checks the next received packet as the receiver control does; empty when none arrived.
    std::optional<bool> CheckNext();

    TempDataRoot root;
    WatchedClock clock;
    ::LogCapture log;
    std::unique_ptr<CCommManager> comm;
    std::unique_ptr<COLIXOutputHandler> handler;
};

// A payload of the length a module packet of `id`/`subId` carries, all zero but for an
// acknowledgement, which names the command and gives the reason.
Bytes ResponsePayload(uint8_t id, uint8_t subId, uint8_t ackedId = 0, uint8_t ackedSubId = 0, uint32_t reason = 0);

} // namespace olixtest
