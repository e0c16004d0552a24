// The packet path with many port threads at once: no packet lost or delivered twice, and the
// exhausted pools and the full queue recover once the consumer drains them, and resets meet takers
// and holders safely.
#include "Host/OLIXSvc/comms/InterfaceManager.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"
#include "LogLines.h"
#include "MemoryPort.h"
#include "SampleFrames.h"
#include "support/WaitFor.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace olixtest;

TEST(PacketPathConcurrency, DecodersAndOneConsumerLoseNothingAndShareNothing)
{
    TempDataRoot root;
    ::LogCapture log;
    auto manager = std::make_unique<CPacketManager>();
    const auto ack = ModuleRecord(AckFrame());
    const auto request = ZEMPRecord(true, 0xBC, {4});
    std::atomic<int> queued{0};
    std::atomic<bool> producing{true};
    std::atomic<int> consumed{0};
    std::atomic<bool> doubled{false};
    std::thread consumer([&] {
        CPacket* packet = nullptr;
        for (;;) {
            const bool last = !producing; // every producer is done before this attempt
            if (!manager->GetPacket(packet, 10)) {
                if (last)
                    return;
                continue;
            }
            doubled = doubled || packet->References().Count() != 1;
            packet->Release();
            ++consumed;
        }
    });
    std::vector<std::thread> decoders;
    for (uint32_t t = 0; t < 8; ++t) {
        decoders.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const bool module = (i + t) % 2 == 0;
                queued += manager->DecodePacket(module ? *ack : *request, module ? eProtocolOLIX : eProtocolZEMP, t);
            }
        });
    }
    for (auto& decoder : decoders)
        decoder.join();
    producing = false;
    consumer.join();
    EXPECT_GT(queued, 0);
    EXPECT_EQ(consumed, queued);
    EXPECT_FALSE(doubled);
    bool free = true;
    manager->OLIXPool().ForEach([&](COLIXPacketBase& p) { free = free && p.IsFree(); });
    for (uint32_t i = 0; i < CPacketManager::ZEMPPool::kCount; ++i)
        free = free && manager->GetZEMPPool().At(i).IsFree();
    EXPECT_TRUE(free);
}

TEST(PacketPathConcurrency, PortThreadsMeetExhaustedPoolsAndAFullQueueAndRecover)
{
    TempDataRoot root;
    ::LogCapture log;
    ThreadGoFlag = 1;
    auto packets = std::make_unique<CPacketManager>();
    MemoryPort ports[3];
    std::unique_ptr<CInterfaceManager> readers[3];
    const uint32_t protocols[3] = {eProtocolOLIX, eProtocolOLIX, eProtocolZEMP};
    for (uint32_t i = 0; i < 3; ++i) {
        readers[i] = std::make_unique<CInterfaceManager>();
        ASSERT_TRUE(readers[i]->AttachPort(&ports[i], i, nullptr, protocols[i], packets.get()));
    }
    auto feed = [&](int modules, int requests) {
        for (int n = 0; n < modules; ++n) {
            ports[0].Feed(ModuleWire(AckFrame()));    // 10 objects
            ports[1].Feed(ModuleWire(SVMaskFrame())); // 20 objects
        }
        for (int n = 0; n < requests; ++n)
            ports[2].Feed(ZEMPWire(true, 0x27, {})); // 64 objects
    };
    auto drainedPorts = [&] {
        return ports[0].GetRxCount() == 0 && ports[1].GetRxCount() == 0 && ports[2].GetRxCount() == 0;
    };
    // 40 of each module frame: both pools run dry while the queue still has room (30 queued).
    feed(40, 0);
    ASSERT_TRUE(WaitFor([&] {
        return Logged(log, "Error retrieving free OLIX packet (ID 17)") &&
               Logged(log, "Error retrieving free OLIX packet (ID 26)");
    })) << LogText(log);
    // Then the requests fill the queue's other 34 places and find it full.
    feed(0, 40);
    ASSERT_TRUE(WaitFor([&] { return Logged(log, "CPacketManager::AddPacket() - Queue full!"); })) << LogText(log);
    // Every frame fed is either queued or refused before the queue is drained: 30 + 20 frames find
    // their pool dry, 6 requests the queue full; any later would land in the places draining frees.
    ASSERT_TRUE(WaitFor([&] {
        return log.Count("Error retrieving free OLIX packet (ID 17)") == 30 &&
               log.Count("Error retrieving free OLIX packet (ID 26)") == 20 &&
               log.Count("CPacketManager::AddPacket() - Queue full!") == 6;
    })) << LogText(log);
    ASSERT_TRUE(WaitFor(drainedPorts));

    int drained = 0;
    CPacket* packet = nullptr;
    while (packets->GetPacket(packet, 0)) {
        packet->Release();
        ++drained;
    }
    EXPECT_EQ(drained, 64);

    // Everything is free again: the next frames go through.
    feed(1, 1);
    int received = 0;
    while (received < 3 && packets->GetPacket(packet, 20000)) {
        packet->Release();
        ++received;
    }
    EXPECT_EQ(received, 3);
    for (auto& reader : readers)
        reader->DetachPort();
    ThreadGoFlag = 0;
}

// Line breaks take break packets in serial read threads while the mode changes reset the pools: a
// packet that is taken stays its taker's until released, whatever the resets.
TEST(PacketPathConcurrency, ResetsNeverRebuildAPacketUnderItsTaker)
{
    TempDataRoot root;
    ::LogCapture log;
    auto manager = std::make_unique<CPacketManager>();
    std::atomic<bool> running{true};
    std::atomic<int> spoiled{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> takers;
    for (uint32_t t = 1; t <= 4; ++t) { // fewer takers than break packets: a take never fails
        takers.emplace_back([&, t] {
            while (running) {
                CBreakPacket* packet = manager->GetBreakPool().Get();
                if (!packet)
                    continue;
                packet->SetSourcePort(t);
                std::this_thread::yield();
                if (packet->GetSourcePort() != t || packet->IsFree())
                    ++spoiled;
                packet->Release();
                ++taken;
            }
        });
    }
    for (int i = 0; i < 2000 || taken < 2000; ++i)
        manager->Reset();
    running = false;
    for (auto& taker : takers)
        taker.join();
    EXPECT_EQ(spoiled, 0);
    EXPECT_FALSE(LoggedPart(log, "Error retrieving"));
    for (uint32_t i = 0; i < CPacketManager::BreakPool::kCount; ++i)
        EXPECT_TRUE(manager->GetBreakPool().At(i).IsFree()) << i;
}

} // namespace
