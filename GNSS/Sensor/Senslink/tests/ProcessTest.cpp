// The server in the test process, clients in their own processes (the senslink_peer helper).
#include "ChildProcess.h"
#include "SenslinkFixture.h"

#include "Platform/Event.h"
#include "Platform/Wait.h"

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace senslink::test {
namespace {

using olixtest::ChildProcess;

class ProcessTest : public SenslinkFixture {
protected:
    void SetUp() override
    {
        SenslinkFixture::SetUp();
        lib.ServerInit();
    }

    static std::unique_ptr<ChildProcess> Peer(std::vector<std::string> steps)
    {
        steps.insert(steps.begin(), SENSLINK_PEER);
        auto peer = std::make_unique<ChildProcess>(steps);
        EXPECT_TRUE(peer->Started());
        return peer;
    }

    // Reads the peer's lines up to and including one that starts with `prefix`.
    static std::vector<std::string> ReadThrough(ChildProcess& peer, const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (std::string line = peer.ReadLine(); !line.empty(); line = peer.ReadLine()) {
            lines.push_back(line);
            if (line.rfind(prefix, 0) == 0)
                return lines;
        }
        ADD_FAILURE() << "the peer ended before \"" << prefix << "\"";
        return lines;
    }

    bool Signalled(const plat::Handle& event) { return plat::WaitForSingleObject(event, 0) == plat::WAIT_OBJECT_0; }
};

std::string EventLine(int32_t sensor, int64_t ms)
{
    return "event " + std::to_string(sensor) + " " + std::to_string(ms * 1000000) + " " + std::to_string(ms) + " 4 3";
}

TEST_F(ProcessTest, ClientsReceiveTheEventsOfTheirMaskInOrder)
{
    const uint32_t masks[] = {0x5, 0x180, 0x4};
    constexpr int kEvents = 45; // fewer than a ring holds, so no client can lose one however slow
    std::vector<std::vector<std::string>> expected(std::size(masks));
    for (int64_t ms = 1; ms <= kEvents; ++ms) {
        for (size_t c = 0; c < std::size(masks); ++c) {
            if (masks[c] >> (ms % 9) & 1)
                expected[c].push_back(EventLine(static_cast<int32_t>(ms % 9), ms));
        }
    }
    std::vector<std::unique_ptr<ChildProcess>> peers;
    for (size_t c = 0; c < std::size(masks); ++c) {
        peers.push_back(Peer({"init", "mask", std::to_string(masks[c]), "recv",
                              std::to_string(expected[c].size()), "deinit"}));
        ReadThrough(*peers.back(), "mask");
    }
    for (int64_t ms = 1; ms <= kEvents; ++ms)
        lib.Post(static_cast<int32_t>(ms % 9), ms, static_cast<float>(ms));
    for (size_t c = 0; c < peers.size(); ++c) {
        std::vector<std::string> lines = ReadThrough(*peers[c], "deinit");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "deinit 0");
        lines.pop_back();
        EXPECT_EQ(lines, expected[c]) << "mask " << masks[c];
        EXPECT_EQ(peers[c]->Wait(), 0);
    }
    EXPECT_EQ(section.HeldEntries(), 0);
    EXPECT_EQ(section->sensorSubscribers, 0);
    EXPECT_EQ(section->rangeSubscribers, 0);
    for (const ClientSlot& slot : section->slots)
        EXPECT_EQ(slot.inUse, 0);
}

TEST_F(ProcessTest, FirstAndLastSubscriberAcrossProcessesSwitchTheSensorEngine)
{
    plat::Handle enable = plat::CreateEvent(false, false, "SENSORHOST:EnableSensorEngine");
    plat::Handle disable = plat::CreateEvent(false, false, "SENSORHOST:DisableSensorEngine");
    plat::Handle gateA = plat::CreateEvent(false, false, "gate-a");
    plat::Handle gateB = plat::CreateEvent(false, false, "gate-b");
    auto a = Peer({"init", "mask", "0x4", "gate", "gate-a", "mask", "0"});
    ReadThrough(*a, "mask");
    EXPECT_TRUE(Signalled(enable));
    auto b = Peer({"init", "mask", "0x4", "gate", "gate-b", "mask", "0"});
    ReadThrough(*b, "mask");
    EXPECT_FALSE(Signalled(enable));
    plat::SetEvent(gateA);
    ReadThrough(*a, "mask 0");
    EXPECT_FALSE(Signalled(disable));
    plat::SetEvent(gateB);
    ReadThrough(*b, "mask 0");
    EXPECT_TRUE(Signalled(disable));
    EXPECT_EQ(a->Wait(), 0);
    EXPECT_EQ(b->Wait(), 0);
}

// A client that dies without freeing its slot keeps it until its ring fills; then the server finds its
// event held by nobody, frees the slot and gives back every entry its ring held.
TEST_F(ProcessTest, DeadClientIsFreedWhenItsRingFills)
{
    plat::Handle disable = plat::CreateEvent(false, false, "SENSORHOST:DisableSensorEngine");
    auto peer = Peer({"init", "mask", "0x4", "hold"});
    ReadThrough(*peer, "holding");
    peer->Kill();
    ASSERT_EQ(peer->Wait(), -1);
    for (int64_t ms = 1; ms <= 49; ++ms)
        lib.Post(SENSOR_ACCELEROMETER, ms);
    EXPECT_EQ(section.HeldEntries(), 49);
    EXPECT_EQ(section->slots[0].inUse, 1);
    lib.Post(SENSOR_ACCELEROMETER, 50);
    EXPECT_EQ(section.HeldEntries(), 0);
    EXPECT_EQ(section->slots[0].inUse, 0);
    EXPECT_EQ(section->slots[0].mask, 0u);
    EXPECT_EQ(section->sensorSubscribers, 0);
    EXPECT_EQ(section->slotHighWater, 0);
    EXPECT_TRUE(Signalled(disable));
    EXPECT_EQ(lib.ClientInit(), 0); // the slot can be claimed again
}

TEST_F(ProcessTest, ClientDyingWithItsSlotLockedDoesNotStopTheServer)
{
    auto peer = Peer({"init", "mask", "0x4", "lock-slot", "hold"});
    ReadThrough(*peer, "holding");
    peer->Kill();
    ASSERT_EQ(peer->Wait(), -1);
    lib.Post(SENSOR_ACCELEROMETER, 1);
    lib.Post(SENSOR_ACCELEROMETER, 2);
    EXPECT_EQ(section.HeldEntries(), 2);
    EXPECT_EQ(section->slots[0].write, 2);
}

// A client stopped while it holds its slot's mutex (a debugger, a stop signal) costs only its own
// events: the others get theirs, the server never waits long, the stuck client's line comes once
// until it answers again, and the server stops.
TEST_F(ProcessTest, AClientHoldingItsSlotLockCostsOnlyItsOwnEvents)
{
    plat::Handle release = plat::CreateEvent(false, false, "release-slot");
    plat::Handle relock = plat::CreateEvent(false, false, "relock-slot");
    auto stuck = Peer({"init", "mask", "0x4", "lock-slot", "gate", "release-slot", "unlock-slot", "gate",
                       "relock-slot", "lock-slot", "hold"});
    ReadThrough(*stuck, "locked");
    auto other = Peer({"init", "mask", "0x4", "quiet-recv", "40", "deinit"});
    ReadThrough(*other, "mask");
    const auto post = [&](int64_t first, int64_t last) {
        auto posting = std::async(std::launch::async, [&, first, last] {
            for (int64_t ms = first; ms <= last; ++ms)
                lib.Post(SENSOR_ACCELEROMETER, ms);
        });
        if (posting.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the server waits for the stuck client";
            stuck->Kill(); // its mutex is abandoned, and the server goes on
        }
        posting.get();
    };
    ::testing::internal::CaptureStderr();
    post(1, 20);
    ASSERT_TRUE(plat::SetEvent(release));
    ReadThrough(*stuck, "unlocked");
    post(21, 21);
    ASSERT_TRUE(plat::SetEvent(relock));
    ReadThrough(*stuck, "locked");
    post(22, 40);
    const std::string lines = ::testing::internal::GetCapturedStderr();
    const std::string line = "Sensor client 0 does not answer, its events are dropped\r\n";
    EXPECT_EQ(lines, line + line);

    const std::vector<std::string> received = ReadThrough(*other, "deinit");
    EXPECT_NE(std::find(received.begin(), received.end(), "received 40"), received.end());
    EXPECT_EQ(other->Wait(), 0);
    EXPECT_EQ(section->slots[0].write, 1); // the one event posted while it answered
    lib.ServerDeinit();
    stuck->Kill();
    EXPECT_EQ(stuck->Wait(), -1);
}

} // namespace
} // namespace senslink::test
