// The packet manager: which pool each protocol reaches, the pools' limits and their log lines, the
// receive queue's lanes and budgets, and the reset that frees what nobody holds.
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "LogLines.h"
#include "Platform/Intervals.h"
#include "Platform/ManualClock.h"
#include "SampleFrames.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace olixtest;

class PacketManagerTest : public testing::Test {
protected:
    // Declared first, so the temp data root outlives the log capture and the manager, which are
    // destroyed before it.
    TempDataRoot root;
    ::LogCapture log;
    std::unique_ptr<CPacketManager> manager = std::make_unique<CPacketManager>();

    // Takes one queued packet or gives null, so a while loop over it drains the queue.
    CPacket* Next()
    {
        CPacket* packet = nullptr;
        return manager->GetPacket(packet, 0) ? packet : nullptr;
    }

    // Every object of every pool is free.
    bool AllFree()
    {
        bool free = true;
        // The OLIX pool is walked with ForEach and the rest by index. The Break and Ascii pools
        // share BreakPool::kCount, and each holds 5 objects in EveryPoolReportsItsExhaustion.
        manager->OLIXPool().ForEach([&](COLIXPacketBase& p) { free = free && p.IsFree(); });
        for (uint32_t i = 0; i < CPacketManager::ZEMPPool::kCount; ++i)
            free = free && manager->GetZEMPPool().At(i).IsFree();
        for (uint32_t i = 0; i < CPacketManager::CorrectionsPool::kCount; ++i)
            free = free && manager->GetCorrectionsPool().At(i).IsFree();
        for (uint32_t i = 0; i < CPacketManager::BreakPool::kCount; ++i)
            free = free && manager->GetBreakPool().At(i).IsFree() && manager->GetAsciiPool().At(i).IsFree();
        return free;
    }
};

struct RouteCase {
    uint32_t protocol;
    PacketKind kind;
};

TEST_F(PacketManagerTest, EachProtocolReachesItsPoolAndThePacketCarriesThePort)
{
    const auto ack = ModuleRecord(AckFrame());
    const auto request = ZEMPRecord(true, 0x27, {});
    const auto text = ZEMPRecord(true, 0, {'H', 'I', '\n'});
    const RouteCase routes[] = {{eProtocolOLIX, eKindOLIX}, {eProtocolMonitor, eKindMonitor},
        {eProtocolZEMP, eKindZEMP}, {eProtocolDetect, eKindZEMP}, {eProtocolRTCM, eKindCorrections},
        {eProtocolCMR, eKindCorrections}, {eProtocolBreak, eKindBreak}, {eProtocolAscii, eKindAscii}};
    // Each protocol gets its own port, 0 through 7, so a wrong source port shows on its route.
    uint32_t port = 0;
    for (const RouteCase& route : routes) {
        // The acknowledgement frame serves the two module protocols and the 0x27 request serves
        // ZEMP and Detect. The rest get the id-0 text request carrying "HI\n".
        const OLIXRawPacket& raw = route.kind == eKindOLIX || route.kind == eKindMonitor ? *ack
                                   : route.kind == eKindZEMP                             ? *request
                                                                                         : *text;
        ASSERT_EQ(manager->DecodePacket(raw, route.protocol, port), 1u) << route.protocol;
        CPacket* packet = Next();
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->GetKind(), route.kind) << route.protocol;
        EXPECT_EQ(packet->GetSourcePort(), port);
        EXPECT_GT(packet->GetReceiveTime(), 0.0);
        packet->Release();
        ++port;
    }
    // The monitor route logs the acknowledgement's id, 17.
    EXPECT_TRUE(Logged(log, "Received Monitor Packet: 17"));
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, ModuleFramesBecomeTheirClasses)
{
    // Both frames go in on port 7 and come out in the same order, mask first.
    ASSERT_EQ(manager->DecodePacket(*ModuleRecord(SVMaskFrame()), eProtocolOLIX, 7), 1u);
    ASSERT_EQ(manager->DecodePacket(*ModuleRecord(RawNavFrame()), eProtocolOLIX, 7), 1u);
    CPacket* mask = Next();
    CPacket* nav = Next();
    ASSERT_NE(dynamic_cast<CSVMaskPacket*>(mask), nullptr);
    ASSERT_NE(dynamic_cast<CRawNavPacket*>(nav), nullptr);
    EXPECT_EQ(static_cast<CSVMaskPacket*>(mask)->GetRecord().count, 3);
    mask->Release();
    nav->Release();
}

TEST_F(PacketManagerTest, UnknownProtocolsAreRefused)
{
    size_t refused = 0;
    // Each refused protocol adds exactly one line and queues nothing: after 0 and 3 the count is
    // 2.
    for (uint32_t protocol : {0u, 3u, 4u, 16u, 4096u}) {
        EXPECT_EQ(manager->DecodePacket(*ModuleRecord(AckFrame()), protocol, 0), 0u);
        EXPECT_EQ(log.Count("DecodePacket() - Unknown Protocol!"), ++refused) << protocol;
    }
    EXPECT_EQ(Next(), nullptr);
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, TheSixtyFifthModulePacketFindsTheQueueFull)
{
    // The service's own packets (here taken from the ZEMP pool) fill the module's lane.
    for (uint32_t i = 0; i < CReceiveQueue::kModuleCapacity; ++i) {
        CZEMPPacket* own = manager->GetZEMPPool().Get();
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(manager->AddPacket(own));
    }
    EXPECT_EQ(manager->DecodePacket(*ModuleRecord(AckFrame()), eProtocolOLIX, 7), 0u);
    EXPECT_EQ(log.Count("CPacketManager::AddPacket() - Queue full!"), 1u);
    // The object taken for the refused frame has been given back, so it can be taken again. Reset
    // then frees the own packets still queued.
    COLIXPacketBase* refused = manager->OLIXPool().GetFreePacket(17, 0);
    ASSERT_NE(refused, nullptr) << "the refused packet is free again";
    refused->Release();
    manager->Reset();
    EXPECT_TRUE(AllFree());
}

// Every client port has its budget of requests waiting, and still the module's frames go in and
// come out first; one request more of any port is dropped, and nothing else changes.
TEST_F(PacketManagerTest, ClientsCannotTakeTheModulesPlacesNorEachOthers)
{
    const auto request = ZEMPRecord(true, 0x3B, {0, 0});
    // Each port fills its kPortBudget, and every one is accepted.
    for (uint32_t port = 0; port < kPortCount; ++port)
        for (uint32_t i = 0; i < CReceiveQueue::kPortBudget; ++i)
            ASSERT_EQ(manager->DecodePacket(*request, eProtocolZEMP, port), 1u) << port;
    for (uint32_t port = 0; port < kPortCount; ++port)
        EXPECT_EQ(manager->DecodePacket(*request, eProtocolZEMP, port), 0u) << port;
    // A request over the budget is dropped before any object is taken, so no pool logs exhaustion.
    EXPECT_FALSE(LoggedPart(log, "Error retrieving")) << "a dropped request takes no object";
    const auto ack = ModuleRecord(AckFrame());
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(manager->DecodePacket(*ack, eProtocolOLIX, 7), 1u);

    std::vector<PacketKind> kinds;
    while (CPacket* packet = Next()) {
        kinds.push_back(packet->GetKind());
        packet->Release();
    }
    // The 10 module frames come out before every client request. Because every request was
    // accepted, the expected list ties kClientCapacity to kPortCount × kPortBudget.
    std::vector<PacketKind> expected(10, eKindOLIX);
    expected.resize(10 + CReceiveQueue::kClientCapacity, eKindZEMP);
    EXPECT_EQ(kinds, expected);
    EXPECT_FALSE(Logged(log, "CPacketManager::AddPacket() - Queue full!"));
    EXPECT_TRUE(AllFree());
}

// A burst of drops is one line with its count, once the port has dropped nothing for the quiet
// interval; the next burst has a line of its own.
TEST_F(PacketManagerTest, ABurstOverTheBudgetIsLoggedOnceWithItsCount)
{
    plat::ManualClock clock;
    const auto request = ZEMPRecord(true, 0x3B, {0, 0});
    const std::string line = "CPacketManager: port 3 had more than 8 requests waiting, ";
    auto send = [&](int count) {
        int queued = 0;
        for (int i = 0; i < count; ++i)
            queued += static_cast<int>(manager->DecodePacket(*request, eProtocolZEMP, 3));
        return queued;
    };
    auto drain = [&] {
        while (CPacket* packet = Next())
            packet->Release();
    };
    // 20 requests on port 3 give 8 queued and 12 dropped; 600 ms later 3 more are dropped, 15 in
    // all.
    EXPECT_EQ(send(20), 8);
    clock.AdvanceMs(600);
    EXPECT_EQ(send(3), 0);
    EXPECT_EQ(manager->DecodePacket(*request, eProtocolZEMP, 4), 1u) << "another port goes on";
    // The last drops were at 600 ms, so 1599 ms is 999 ms after them, one short of the quiet
    // interval; at 1600 ms the next take logs the burst.
    clock.AdvanceMs(999);
    drain();
    EXPECT_FALSE(LoggedPart(log, line)) << "the burst goes on within the quiet interval";
    clock.AdvanceMs(1);
    drain();
    // A second drain adds no line, so the burst is logged once.
    drain();
    EXPECT_EQ(log.CountContaining(line + "15 dropped"), 1u) << LogText(log);

    // The queue is empty again, so port 3's budget of 8 is whole: 9 gives 8 queued and 1 dropped.
    EXPECT_EQ(send(9), 8);
    clock.AdvanceMs(1000);
    drain();
    EXPECT_EQ(log.CountContaining(line + "1 dropped"), 1u) << LogText(log);
    EXPECT_EQ(log.CountContaining(line + "15 dropped"), 1u);
    EXPECT_TRUE(AllFree());
}

// The last port of the table has its burst line like any other, and the ports past the table,
// which share its budget, count in it.
TEST_F(PacketManagerTest, TheLastPortsBurstLineCountsThePortsPastTheTable)
{
    plat::ManualClock clock;
    const auto request = ZEMPRecord(true, 0x3B, {0, 0});
    uint32_t queued = 0;
    // Port kPortCount − 1 queues 8 and drops 2. Port kPortCount shares its budget, so all 10 of
    // its requests drop: 12 in all, under the last port's number.
    for (const uint32_t port : {kPortCount - 1, kPortCount})
        for (int i = 0; i < 10; ++i)
            queued += manager->DecodePacket(*request, eProtocolZEMP, port);
    EXPECT_EQ(queued, CReceiveQueue::kPortBudget);
    clock.AdvanceMs(1000);
    while (CPacket* packet = Next())
        packet->Release();
    EXPECT_EQ(Next(), nullptr);
    const std::string line =
        "CPacketManager: port " + std::to_string(kPortCount - 1) + " had more than 8 requests waiting, ";
    EXPECT_EQ(log.CountContaining(line + "12 dropped"), 1u) << LogText(log);
    // The port past the table gets no line of its own.
    EXPECT_EQ(log.CountContaining("requests waiting"), 1u) << LogText(log);
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, SubIdGatedIds)
{
    // Id 30 is given only for sub-id 3 and id 34 only for sub-id 1; other sub-ids are refused with
    // the id in the log.
    EXPECT_EQ(manager->OLIXPool().GetFreePacket(30, 2), nullptr);
    EXPECT_TRUE(Logged(log, "Error retrieving free OLIX packet (ID 30)"));
    EXPECT_EQ(manager->OLIXPool().GetFreePacket(34, 0), nullptr);
    EXPECT_TRUE(Logged(log, "Error retrieving free OLIX packet (ID 34)"));

    COLIXPacketBase* galileo = manager->OLIXPool().GetFreePacket(30, 3);
    ASSERT_NE(dynamic_cast<CGalSysDataPacket*>(galileo), nullptr);
    EXPECT_EQ(galileo->GetSubId(), 3u);
    COLIXPacketBase* debug = manager->OLIXPool().GetFreePacket(34, 1);
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->GetId(), 34u);
    EXPECT_EQ(debug->GetCategory(), static_cast<uint32_t>(eCategoryDebugString));
    galileo->Release();
    debug->Release();
}

TEST_F(PacketManagerTest, AnIdWithoutAClassIsParsedIntoABaseObjectAndDropped)
{
    auto raw = ModuleRecord({33, 4, {1, 2, 3}});
    EXPECT_EQ(manager->DecodePacket(*raw, eProtocolOLIX, 7), 0u);
    EXPECT_TRUE(Logged(log, "Failed to parse OLIX packet: 33/4 Length: 3"));
    // The id's base objects, kPlainPacketPoolCount of them, exist and are all free again after the
    // failed parse.
    EXPECT_EQ(manager->OLIXPool().ObjectCount(33), kPlainPacketPoolCount);
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, EveryPoolReportsItsExhaustion)
{
    std::vector<CPacket*> held;
    // Id 2 has 10 objects, ZEMP 64, corrections 10, and break and ascii 5 each.
    for (int i = 0; i < 10; ++i)
        held.push_back(manager->OLIXPool().GetFreePacket(2, 0));
    EXPECT_EQ(manager->OLIXPool().GetFreePacket(2, 0), nullptr);
    EXPECT_TRUE(Logged(log, "Error retrieving free OLIX packet (ID 2)"));
    for (uint32_t i = 0; i < 64; ++i)
        held.push_back(manager->GetZEMPPool().Get());
    EXPECT_EQ(manager->GetZEMPPool().Get(), nullptr);
    for (uint32_t i = 0; i < 10; ++i)
        held.push_back(manager->GetCorrectionsPool().Get());
    // The corrections pool is checked through Parse, which gives null when no object is left.
    EXPECT_EQ(manager->GetCorrectionsPool().Parse(*ZEMPRecord(true, 1, {1}), 0), nullptr);
    for (uint32_t i = 0; i < 5; ++i) {
        held.push_back(manager->GetBreakPool().Get());
        held.push_back(manager->GetAsciiPool().Get());
    }
    EXPECT_EQ(manager->GetBreakPool().Get(), nullptr);
    EXPECT_EQ(manager->GetAsciiPool().Get(), nullptr);
    for (const char* line : {"Error retrieving ZEMP packet", "Error retrieving CORRECTIONS packet",
             "Error retrieving BREAK packet", "Error retrieving ASCII packet"})
        EXPECT_TRUE(Logged(log, line)) << line;
    for (CPacket* packet : held) {
        // Checks here that every Get above gave an object before releasing it.
        ASSERT_NE(packet, nullptr);
        packet->Release();
    }
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, AFailedRequestParseIsLoggedWithItsIdAndLength)
{
    EXPECT_EQ(manager->DecodePacket(*ZEMPRecord(true, 0xBC, {}), eProtocolZEMP, 2), 0u);
    // The id is logged as four hexadecimal digits: 0xBC reads 0x00BC.
    EXPECT_TRUE(Logged(log, "Failed to parse ZEMP packet: 0x00BC Length: 0"));
    EXPECT_TRUE(AllFree());
}

// A client writing malformed requests gets one line a burst for each port and id, whatever length
// each request has, and the count of the rest once the burst has ended.
TEST_F(PacketManagerTest, RefusedRequestsAreLoggedOnceABurstPerPortAndId)
{
    plat::SetIntervalMs("RequestBurstQuiet", 0); // a burst is over at the consumer's next take
    const auto refuse = [&](uint32_t id, size_t length, uint32_t port) {
        EXPECT_EQ(manager->DecodePacket(*ZEMPRecord(true, id, Bytes(length, 0)), eProtocolZEMP, port), 0u);
    };
    // Port 2's lengths 3, 4 and 5 repeat its first 0x7AC0 failure, so only length 2 is logged. The
    // length-3 line comes from port 3, whose burst is separate.
    for (const size_t length : {2, 3, 4, 5})
        refuse(0x7AC0, length, 2);
    refuse(0x7AC0, 3, 3);
    refuse(0xBC, 0, 2);
    refuse(0xBC, 0, 2);
    // Port 2's first 0x7AC0 and first 0xBC, port 3's 0x7AC0; not port 2's later ones.
    for (const auto& [line, count] : {std::pair<const char*, size_t>{"Failed to parse ZEMP packet: 0x7AC0 Length: 2", 1},
             {"Failed to parse ZEMP packet: 0x7AC0 Length: 3", 1}, {"Failed to parse ZEMP packet: 0x7AC0 Length: 4", 0},
             {"Failed to parse ZEMP packet: 0x00BC Length: 0", 1}})
        EXPECT_EQ(log.Count(line), count) << line;
    EXPECT_EQ(log.CountContaining("more times"), 0u);

    // The consumer's take ends the bursts. Port 2's 0x7AC0 logs its 3 repeats and 0xBC its 1; port
    // 3 had no repeat, so it logs no count line.
    EXPECT_EQ(Next(), nullptr);
    EXPECT_EQ(log.Count("Failed to parse ZEMP packet: 0x7AC0 Length: 2 (3 more times)"), 1u);
    EXPECT_EQ(log.Count("Failed to parse ZEMP packet: 0x00BC Length: 0 (1 more times)"), 1u);
    EXPECT_EQ(log.CountContaining("more times"), 2u);

    refuse(0x7AC0, 4, 2);
    EXPECT_EQ(log.Count("Failed to parse ZEMP packet: 0x7AC0 Length: 4"), 1u) << "a new burst";
    EXPECT_TRUE(AllFree());
    // Restores the intervals, so the zero quiet interval does not reach later tests.
    plat::ClearIntervals();
}

TEST_F(PacketManagerTest, ResetRebuildsQueuedAndFreePacketsAndLeavesHeldOnesToTheirHolder)
{
    ASSERT_EQ(manager->DecodePacket(*ModuleRecord(AckFrame()), eProtocolMonitor, 7), 1u);
    ASSERT_EQ(manager->DecodePacket(*ModuleRecord(AckFrame()), eProtocolOLIX, 7), 1u);
    ASSERT_EQ(manager->DecodePacket(*ZEMPRecord(true, 0xBC, {4}), eProtocolZEMP, 3), 1u);
    // The monitor acknowledgement was queued first, so it comes out first; it is object 0 of id
    // 17.
    CPacket* held = Next(); // the monitor-marked acknowledgement, object 0, still held
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetKind(), eKindMonitor);

    manager->Reset();
    EXPECT_EQ(Next(), nullptr) << "the queue is empty";
    EXPECT_FALSE(held->IsFree());
    EXPECT_EQ(held->GetKind(), eKindMonitor) << "a held packet is never rebuilt under its holder";
    EXPECT_EQ(held->GetSourcePort(), 7u);
    // The queued OLIX acknowledgement, object 1 of id 17, is rebuilt to its fresh state: kind
    // OLIX, port 0, time 0, ackId 0.
    auto& ack = static_cast<CAckPacket&>(manager->OLIXPool().Object(17, 1)); // was queued
    EXPECT_EQ(ack.GetKind(), eKindOLIX);
    EXPECT_EQ(ack.GetSourcePort(), 0u);
    EXPECT_EQ(ack.GetReceiveTime(), 0.0);
    EXPECT_EQ(ack.GetRecord().ackId, 0);
    // The queued request is rebuilt to no id, a 48-byte payload and no decoded fields.
    CZEMPPacket& request = manager->GetZEMPPool().At(0);
    EXPECT_EQ(request.GetId(), kNoPacketId);
    EXPECT_EQ(request.GetPayloadLength(), 48u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(request.Fields()));

    // The pools work as before, around the held object, and it returns with its release.
    ASSERT_EQ(manager->DecodePacket(*ModuleRecord(AckFrame()), eProtocolOLIX, 7), 1u);
    CPacket* again = Next();
    ASSERT_NE(again, nullptr);
    // The new frame takes an object other than the held one.
    EXPECT_NE(again, held);
    again->Release();
    held->Release();
    EXPECT_TRUE(AllFree());
}

} // namespace
