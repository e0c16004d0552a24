// The packet manager: which pool each protocol reaches, the pools' limits and their log lines, the
// receive queue's limit, and the reset that frees what nobody holds.
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "LogLines.h"
#include "SampleFrames.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace olixtest;

class PacketManagerTest : public testing::Test {
protected:
    TempDataRoot root;
    ::LogCapture log;
    std::unique_ptr<CPacketManager> manager = std::make_unique<CPacketManager>();

    CPacket* Next()
    {
        CPacket* packet = nullptr;
        return manager->GetPacket(packet, 0) ? packet : nullptr;
    }

    // Every object of every pool is free.
    bool AllFree()
    {
        bool free = true;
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
    uint32_t port = 0;
    for (const RouteCase& route : routes) {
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
    EXPECT_TRUE(Logged(log, "Received Monitor Packet: 17"));
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, ModuleFramesBecomeTheirClasses)
{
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
    for (uint32_t protocol : {0u, 3u, 4u, 16u, 4096u}) {
        EXPECT_EQ(manager->DecodePacket(*ModuleRecord(AckFrame()), protocol, 0), 0u);
        EXPECT_EQ(log.Count("DecodePacket() - Unknown Protocol!"), ++refused) << protocol;
    }
    EXPECT_EQ(Next(), nullptr);
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, TheSixtyFifthPacketFindsTheQueueFull)
{
    const auto ack = ModuleRecord(AckFrame());
    const auto mask = ModuleRecord(SVMaskFrame());
    // Acknowledgements and masks together give 30 objects; ZEMP requests fill the rest.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(manager->DecodePacket(*ack, eProtocolOLIX, 7), 1u);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(manager->DecodePacket(*mask, eProtocolOLIX, 7), 1u);
    const auto request = ZEMPRecord(true, 0x27, {});
    for (int i = 0; i < 34; ++i)
        ASSERT_EQ(manager->DecodePacket(*request, eProtocolZEMP, 1), 1u);
    EXPECT_EQ(manager->DecodePacket(*request, eProtocolZEMP, 1), 0u);
    EXPECT_TRUE(Logged(log, "CPacketManager::AddPacket() - Queue full!"));
    EXPECT_EQ(manager->GetZEMPPool().At(34).References().Count(), 0) << "the refused packet is free again";

    int drained = 0;
    while (CPacket* packet = Next()) {
        packet->Release();
        ++drained;
    }
    EXPECT_EQ(drained, 64);
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, SubIdGatedIds)
{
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
    EXPECT_EQ(manager->OLIXPool().ObjectCount(33), kPlainPacketPoolCount);
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, EveryPoolReportsItsExhaustion)
{
    std::vector<CPacket*> held;
    for (int i = 0; i < 10; ++i)
        held.push_back(manager->OLIXPool().GetFreePacket(2, 0));
    EXPECT_EQ(manager->OLIXPool().GetFreePacket(2, 0), nullptr);
    EXPECT_TRUE(Logged(log, "Error retrieving free OLIX packet (ID 2)"));
    for (uint32_t i = 0; i < 64; ++i)
        held.push_back(manager->GetZEMPPool().Get());
    EXPECT_EQ(manager->GetZEMPPool().Get(), nullptr);
    for (uint32_t i = 0; i < 10; ++i)
        held.push_back(manager->GetCorrectionsPool().Get());
    EXPECT_EQ(manager->GetCorrectionsPool().Parse(*ZEMPRecord(true, 1, {1})), nullptr);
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
        ASSERT_NE(packet, nullptr);
        packet->Release();
    }
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, AFailedRequestParseIsLoggedWithItsIdAndLength)
{
    EXPECT_EQ(manager->DecodePacket(*ZEMPRecord(true, 0xBC, {}), eProtocolZEMP, 2), 0u);
    EXPECT_TRUE(Logged(log, "Failed to parse ZEMP packet: 0x00BC Length: 0"));
    EXPECT_TRUE(AllFree());
}

TEST_F(PacketManagerTest, ResetRebuildsQueuedAndFreePacketsAndLeavesHeldOnesToTheirHolder)
{
    ASSERT_EQ(manager->DecodePacket(*ModuleRecord(AckFrame()), eProtocolMonitor, 7), 1u);
    ASSERT_EQ(manager->DecodePacket(*ModuleRecord(AckFrame()), eProtocolOLIX, 7), 1u);
    ASSERT_EQ(manager->DecodePacket(*ZEMPRecord(true, 0xBC, {4}), eProtocolZEMP, 3), 1u);
    CPacket* held = Next(); // the monitor-marked acknowledgement, object 0, still held
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetKind(), eKindMonitor);

    manager->Reset();
    EXPECT_EQ(Next(), nullptr) << "the queue is empty";
    EXPECT_FALSE(held->IsFree());
    EXPECT_EQ(held->GetKind(), eKindMonitor) << "a held packet is never rebuilt under its holder";
    EXPECT_EQ(held->GetSourcePort(), 7u);
    auto& ack = static_cast<CAckPacket&>(manager->OLIXPool().Object(17, 1)); // was queued
    EXPECT_EQ(ack.GetKind(), eKindOLIX);
    EXPECT_EQ(ack.GetSourcePort(), 0u);
    EXPECT_EQ(ack.GetReceiveTime(), 0.0);
    EXPECT_EQ(ack.GetRecord().ackId, 0);
    CZEMPPacket& request = manager->GetZEMPPool().At(0);
    EXPECT_EQ(request.GetId(), kNoPacketId);
    EXPECT_EQ(request.GetPayloadLength(), 48u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(request.Fields()));

    // The pools work as before, around the held object, and it returns with its release.
    ASSERT_EQ(manager->DecodePacket(*ModuleRecord(AckFrame()), eProtocolOLIX, 7), 1u);
    CPacket* again = Next();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, held);
    again->Release();
    held->Release();
    EXPECT_TRUE(AllFree());
}

} // namespace
