// Requests put aside while the module starts: each port within its share, the others untouched,
// answered in the order they came, every pool packet given back, drops logged once a burst.
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/tests/LogLines.h"
#include "Host/OLIXSvc/control/DeferredRequests.h"
#include "Platform/Intervals.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class DeferredRequestsTest : public testing::Test {
protected:
    void SetUp() override { plat::SetIntervalMs("RequestBurstQuiet", 20); }
    void TearDown() override { plat::ClearIntervals(); }

    // A request of `port` from the pool, put aside as the receive path does: the path lets its
    // own reference go once the request is handled.
    bool Defer(uint32_t port, std::vector<CZEMPPacket*>* kept = nullptr)
    {
        CZEMPPacket* request = pool->Get();
        EXPECT_NE(request, nullptr);
        if (!request)
            return false;
        request->SetSourcePort(port);
        const bool added = deferred->Add(*request);
        if (added && kept)
            kept->push_back(request);
        request->Release();
        return added;
    }
    uint32_t FreeInPool()
    {
        uint32_t free = 0;
        for (uint32_t i = 0; i < CPacketManager::ZEMPPool::kCount; ++i)
            free += pool->At(i).IsFree() ? 1 : 0;
        return free;
    }

    olixtest::TempDataRoot root;
    ::LogCapture log;
    CRefusalLog refusals;
    std::unique_ptr<CPacketManager::ZEMPPool> pool = std::make_unique<CPacketManager::ZEMPPool>("ZEMP", refusals);
    std::unique_ptr<CDeferredRequests> deferred = std::make_unique<CDeferredRequests>();
};

// Half of the 64 places a port: a client polling through a long start-up keeps its requests, and
// one that floods leaves the other ports half of the places.
constexpr uint32_t kShare = 32;

TEST_F(DeferredRequestsTest, AClientPollingThroughALongStartupKeepsItsRequests)
{
    for (int second = 0; second < 20; ++second)
        EXPECT_TRUE(Defer(3)) << "request " << second;
    for (int second = 0; second < 20; ++second) {
        CZEMPPacket* request = deferred->Next();
        ASSERT_NE(request, nullptr) << "request " << second;
        request->Release();
    }
}

TEST_F(DeferredRequestsTest, AFloodingPortKeepsItsShareAndTheOtherPortsTheirPackets)
{
    std::vector<CZEMPPacket*> kept;
    uint32_t floodKept = 0;
    for (int i = 0; i < 200; ++i)
        floodKept += Defer(3, &kept) ? 1 : 0;
    EXPECT_EQ(floodKept, kShare);
    EXPECT_TRUE(Defer(5, &kept));
    EXPECT_TRUE(Defer(41, &kept)) << "a port past the table counts against the last share";
    EXPECT_EQ(FreeInPool(), CPacketManager::ZEMPPool::kCount - kShare - 2);

    // Answered in the order they came.
    for (CZEMPPacket* expected : kept) {
        CZEMPPacket* request = deferred->Next();
        ASSERT_EQ(request, expected);
        request->Release();
    }
    EXPECT_EQ(deferred->Next(), nullptr);
    EXPECT_EQ(FreeInPool(), CPacketManager::ZEMPPool::kCount);
    EXPECT_TRUE(Defer(3)) << "a port whose requests were answered may wait again";

    const std::string line =
        "CReceiverStateManager: port 3 had 168 requests dropped during the start-up (32 may wait a port, 64 in all)";
    EXPECT_TRUE(olixtest::WaitFor([&] {
        deferred->ReportEndedBursts();
        return olixtest::Logged(log, line);
    })) << olixtest::LogText(log);
    deferred->ReportEndedBursts();
    EXPECT_EQ(log.Count(line), 1u) << "a burst is logged once";
    EXPECT_FALSE(olixtest::LoggedPart(log, "port 5 had")) << olixtest::LogText(log);
}

TEST_F(DeferredRequestsTest, DroppingAllAndGoingAwayGiveEveryPacketBack)
{
    for (uint32_t port : {1u, 2u})
        for (uint32_t i = 0; i < kShare; ++i)
            ASSERT_TRUE(Defer(port));
    EXPECT_EQ(FreeInPool(), 0u) << "two shares fill the pool exactly";
    deferred->DropAll();
    EXPECT_EQ(FreeInPool(), CPacketManager::ZEMPPool::kCount);
    EXPECT_EQ(deferred->Next(), nullptr);

    ASSERT_TRUE(Defer(2));
    deferred.reset();
    EXPECT_EQ(FreeInPool(), CPacketManager::ZEMPPool::kCount);
}

} // namespace
