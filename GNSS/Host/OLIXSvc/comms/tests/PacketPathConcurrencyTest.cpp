// The packet path with many port threads at once: no packet lost or delivered twice, and the
// exhausted pools and the full queue recover once the consumer drains them, and resets meet takers
// and holders safely.
#include "Host/OLIXSvc/comms/InterfaceManager.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"
#include "LogLines.h"
#include "Platform/Intervals.h"
#include "MemoryPort.h"
#include "SampleFrames.h"
#include "support/WaitFor.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace olixtest;

// The requests of `port` that the log reports dropped over its budget, in all its lines so far.
uint32_t LoggedDrops(const ::LogCapture& log, uint32_t port)
{
    uint32_t total = 0;
    for (const std::string& message : log.Messages()) {
        uint32_t linePort = 0, dropped = 0;
        if (std::sscanf(message.c_str(), "CPacketManager: port %u had more than 8 requests waiting, %u dropped", &linePort,
                &dropped) == 2 && linePort == port)
            total += dropped;
    }
    return total;
}

// Lets the consumer's next (empty) take report the bursts that have ended.
void TakeNothing(CPacketManager& manager)
{
    CPacket* packet = nullptr;
    EXPECT_FALSE(manager.GetPacket(packet, 1));
}

// Every module packet and client request is back in its pool.
bool ModuleAndClientPoolsFree(CPacketManager& manager)
{
    bool free = true;
    manager.OLIXPool().ForEach([&](COLIXPacketBase& p) { free = free && p.IsFree(); });
    for (uint32_t i = 0; i < CPacketManager::ZEMPPool::kCount; ++i)
        free = free && manager.GetZEMPPool().At(i).IsFree();
    return free;
}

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
    EXPECT_TRUE(ModuleAndClientPoolsFree(*manager));
}

TEST(PacketPathConcurrency, PortThreadsMeetExhaustedPoolsAndTheirBudgetAndRecover)
{
    TempDataRoot root;
    ::LogCapture log;
    plat::SetIntervalMs("RequestBurstQuiet", 0); // a burst is over at the consumer's next take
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
    // Then the requests: the port's budget of them waits, the rest waits unread for its turn.
    feed(0, 40);
    ASSERT_TRUE(WaitFor([&] {
        return log.Count("Error retrieving free OLIX packet (ID 17)") == 30 &&
               log.Count("Error retrieving free OLIX packet (ID 26)") == 20 &&
               packets->Queue().Waiting(2) == CReceiveQueue::kPortBudget && ports[0].GetRxCount() == 0 &&
               ports[1].GetRxCount() == 0;
    })) << LogText(log);
    EXPECT_FALSE(Logged(log, "CPacketManager::AddPacket() - Queue full!"));

    // Taking them lets the reader go on: every request comes, none is dropped.
    int drained = 0;
    CPacket* packet = nullptr;
    while (drained < 30 + 40 && packets->GetPacket(packet, 20000)) {
        packet->Release();
        ++drained;
    }
    EXPECT_EQ(drained, 30 + 40);
    EXPECT_TRUE(drainedPorts());
    EXPECT_EQ(packets->Queue().DroppedInBurst(2), 0u);
    EXPECT_FALSE(LoggedPart(log, "requests waiting")) << LogText(log);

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
    plat::ClearIntervals();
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

// Client ports flood requests while the module feeds its epochs: every module packet is taken in,
// every request is either queued or counted as a drop of its own port, and the drops' lines add up.
TEST(PacketPathConcurrency, FloodingClientsNeverCostTheModuleAPacket)
{
    TempDataRoot root;
    ::LogCapture log;
    plat::SetIntervalMs("RequestBurstQuiet", 20);
    auto manager = std::make_unique<CPacketManager>();
    const auto ack = ModuleRecord(AckFrame());
    const auto request = ZEMPRecord(true, 0x3B, {0, 0});
    constexpr uint32_t kModulePort = 7;
    constexpr uint32_t kClients = 7;
    constexpr int kEpochs = 100;
    constexpr int kPerEpoch = 10; // the acknowledgement pool's size
    std::atomic<bool> producing{true};
    std::atomic<int> modulesTaken{0};
    std::atomic<int> requestsTaken[kClients] = {};
    std::thread consumer([&] {
        CPacket* packet = nullptr;
        while (producing) {
            if (!manager->GetPacket(packet, 10))
                continue;
            const bool fromModule = packet->GetKind() == eKindOLIX;
            const uint32_t port = packet->GetSourcePort();
            // Counted once released: the module's next epoch needs the whole pool back.
            packet->Release();
            if (fromModule)
                ++modulesTaken;
            else
                ++requestsTaken[port];
        }
        while (manager->GetPacket(packet, 0)) { // the last requests
            ++requestsTaken[packet->GetSourcePort()];
            packet->Release();
        }
    });
    std::atomic<int> modulesQueued{0};
    std::atomic<bool> moduleDone{false};
    std::atomic<uint32_t> clientsFlooding{0};
    std::thread module([&] {
        while (clientsFlooding < kClients) // the epochs come while every client floods
            std::this_thread::yield();
        for (int epoch = 0; epoch < kEpochs; ++epoch) {
            for (int i = 0; i < kPerEpoch; ++i)
                modulesQueued += manager->DecodePacket(*ack, eProtocolOLIX, kModulePort);
            // The next epoch comes once this one is taken, as a module's does a second later.
            while (modulesTaken < modulesQueued)
                std::this_thread::yield();
        }
        moduleDone = true;
    });
    int requestsQueued[kClients] = {};
    int requestsSent[kClients] = {};
    std::vector<std::thread> clients;
    for (uint32_t port = 0; port < kClients; ++port)
        clients.emplace_back([&, port] {
            do {
                requestsQueued[port] += manager->DecodePacket(*request, eProtocolZEMP, port);
                if (++requestsSent[port] == 1)
                    ++clientsFlooding;
            } while (!moduleDone);
        });
    module.join();
    for (auto& client : clients)
        client.join();
    producing = false;
    consumer.join();

    EXPECT_EQ(modulesQueued, kEpochs * kPerEpoch);
    EXPECT_EQ(modulesTaken, kEpochs * kPerEpoch);
    EXPECT_FALSE(Logged(log, "CPacketManager::AddPacket() - Queue full!")) << LogText(log);
    EXPECT_FALSE(LoggedPart(log, "Error retrieving")) << "no pool ran dry: the budgets keep within it";
    for (uint32_t port = 0; port < kClients; ++port) {
        EXPECT_EQ(requestsTaken[port], requestsQueued[port]) << port;
        EXPECT_GT(requestsQueued[port], 0) << port;
    }
    // The last bursts end once they have been quiet; the consumer's next take logs them.
    auto everyDropLogged = [&] {
        TakeNothing(*manager);
        for (uint32_t port = 0; port < kClients; ++port)
            if (LoggedDrops(log, port) != static_cast<uint32_t>(requestsSent[port] - requestsQueued[port]))
                return false;
        return true;
    };
    EXPECT_TRUE(WaitFor(everyDropLogged)) << LogText(log);
    EXPECT_TRUE(ModuleAndClientPoolsFree(*manager));
    plat::ClearIntervals();
}

} // namespace
