// Corrections from client ports through the receiver control to a scripted module on the module
// line: a base station's epochs, once a second in one burst, reach the module whole; a flood passes
// at half of what the module line carries at its configured settings, and its drops are logged once
// a burst with their count.
#include "SerialClientFixture.h"

#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/tests/PtyClient.h"
#include "Host/OLIXSvc/receiver/OLIXCommandId.h"
#include "Host/OLIXSvc/receiver/OLIXOutputHandler.h"
#include "Platform/Intervals.h"
#include "support/BaseStationEpochs.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace controltest {
namespace {

using namespace std::chrono;
using CorrectionForwarding = SerialClientFixture;

constexpr uint32_t kBasePort = 5; // "PORT6": no role flags
constexpr char kDropped[] = "Corrections dropped: over their share of the module line";

// The correction bytes the module has read, in order, each command's count field taken off.
std::string ForwardedBytes(ScriptedModule& module)
{
    std::string bytes;
    for (const devices::ModuleFrame& command : module.Commands())
        if (command.id == eOLIXCorrectionData && command.payload.size() >= 2)
            bytes.append(command.payload.begin() + 2, command.payload.end());
    return bytes;
}

// For 20 s a base station on a serial client port sends its epoch once a second, a frame a write
// 2 ms apart, as it comes: every byte reaches the module, in order, and nothing is dropped.
TEST_F(CorrectionForwarding, ABaseStationsEpochsReachTheModuleWhole)
{
    ASSERT_TRUE(StartWithSerialClients({kBasePort}, "Serial RTCM NMEA e460K 8 N 1 NoFlowCtrl"));
    porttest::PtyClient base(FarEnd(kBasePort));
    ASSERT_TRUE(base.IsOpen());
    ASSERT_TRUE(olixtest::WaitFor([&] { return LineBaud(kBasePort) == 460800; }));
    const std::optional<std::string> sent =
        olixtest::SendBaseStationEpochs(20, [&](const std::string& frame) { return base.Write(frame); });
    ASSERT_TRUE(sent);
    const bool arrived = olixtest::WaitFor([&] { return ForwardedBytes(*module).size() >= sent->size(); }, seconds(60));
    const std::string forwarded = ForwardedBytes(*module);
    EXPECT_TRUE(arrived) << forwarded.size() << " of " << sent->size() << " bytes reached the module";
    EXPECT_TRUE(forwarded.compare(0, sent->size(), *sent) == 0) << "the bytes in order, as sent";
    EXPECT_EQ(log.CountContaining("Corrections dropped"), 0u);
}

// The module port configured at 38400 baud, 8N1: ten bits a character, 3840 bytes a second, of
// which corrections may take half.
constexpr double kSlowShare = 38400.0 / 10 / 2;

// A client floods the forwarder with 200-byte blocks: what passes is within the share of the time it
// took, the second's worth saved up before and the block that overdrew it; the passed blocks reach
// the module whole and in order; the drops are one line at once and one count once the burst is over.
TEST_F(CorrectionForwarding, AFloodTakesHalfTheConfiguredModuleLineAndItsDropsAreCounted)
{
    plat::SetIntervalMs("RequestBurstQuiet", 300);
    ASSERT_TRUE(StartWithSerialClients({}, "", "PORT0 = IUA 2 Serial OLIX OLIX e38400 8 N 1 NoFlowCtrl\n"));
    constexpr uint32_t kBlocks = 100, kBlock = 200;
    // Each block is handled before the next, by the receiver control and by the sender: the
    // corrections pool holds ten, and the sender lets corrections hold only 8 out-packets, so a
    // block that passed the share while 8 others waited for a sender starved by a busy machine
    // would be dropped there, neither forwarded nor counted below. A command that the module
    // takes without answer, queued behind the block and seen sent, shows that the block went first.
    COLIXOutputHandler& sender = Manager().CommandSender();
    const std::string markerSent = "SendOLIX: " + std::to_string(OLIXPacketOut::kModulePort) + "/"
        + std::to_string(eOLIXStartupMode) + "/0,";
    const size_t markersBefore = log.CountContaining(markerSent);
    const auto began = steady_clock::now();
    for (uint32_t i = 0; i < kBlocks; ++i) {
        OLIXRawPacket raw{};
        raw.length = kBlock;
        std::memset(raw.data, static_cast<int>(i + 1), kBlock);
        CCorrectionsPacket* packet = comm->GetPacketManager().GetCorrectionsPool().Parse(raw, kClientPort);
        ASSERT_NE(packet, nullptr);
        packet->SetSourcePort(kClientPort);
        Inject(*packet);
        ASSERT_TRUE(Settle());
        sender.SendStartupMode(OLIXPacketOut::kModulePort, 0);
        ASSERT_TRUE(olixtest::WaitFor([&] { return log.CountContaining(markerSent) > markersBefore + i; }))
            << "the sender sent block " << i << " and the command behind it";
    }
    const double floodSeconds = duration<double>(steady_clock::now() - began).count();
    ASSERT_TRUE(log.WaitFor(std::string(kDropped) + " (")) << "the drops of a burst are counted";
    // Every block reaches the module or is dropped, and every drop is logged: on the line that opens
    // its burst or in that burst's count. How the drops fall into bursts depends on the pace the
    // machine gives the flood, so they are added up over every burst.
    const std::string countFormat = std::string(kDropped) + " (%u more times)";
    const auto dropsLogged = [&] {
        uint32_t drops = 0;
        for (const std::string& message : log.Messages()) {
            unsigned more = 0;
            if (message == kDropped)
                ++drops;
            else if (std::sscanf(message.c_str(), countFormat.c_str(), &more) == 1)
                drops += more;
        }
        return drops;
    };
    ASSERT_TRUE(olixtest::WaitFor([&] { return ForwardedBytes(*module).size() / kBlock + dropsLogged() == kBlocks; }))
        << ForwardedBytes(*module).size() / kBlock << " blocks forwarded, " << dropsLogged() << " drops logged";
    EXPECT_LE(log.CountContaining(std::string(kDropped) + " ("), log.Count(kDropped)) << "at most one count a burst";
    const uint32_t passed = kBlocks - dropsLogged();
    ASSERT_GE(passed, 1u);
    EXPECT_LE(passed * kBlock, kSlowShare * (floodSeconds + 1) + kBlock)
        << passed << " blocks in " << floodSeconds << " s";

    const std::string forwarded = ForwardedBytes(*module);
    ASSERT_EQ(forwarded.size(), passed * kBlock);
    for (uint32_t b = 0; b < passed; ++b) {
        const std::string block = forwarded.substr(b * kBlock, kBlock);
        EXPECT_EQ(block, std::string(kBlock, block[0])) << "block " << b << " whole";
        if (b > 0) {
            EXPECT_LT(forwarded[(b - 1) * kBlock], block[0]) << "block " << b << " in order";
        }
    }
}

// A flood through a client port at many times the share of a slow module line: its port holds back
// only what the sender has no out-packet for, so the blocks still reach the forwarder, which drops
// those over the share and logs them; none is dropped for want of an out-packet.
TEST_F(CorrectionForwarding, AFloodThroughItsPortIsStillDroppedOverTheShare)
{
    ASSERT_TRUE(StartWithSerialClients({kBasePort}, "Serial RTCM NMEA e460K 8 N 1 NoFlowCtrl",
        "PORT0 = IUA 2 Serial OLIX OLIX e38400 8 N 1 NoFlowCtrl\n"));
    porttest::PtyClient base(FarEnd(kBasePort));
    ASSERT_TRUE(base.IsOpen());
    ASSERT_TRUE(olixtest::WaitFor([&] { return LineBaud(kBasePort) == 460800; }));
    const std::string flood(static_cast<size_t>(16 * kSlowShare), 'F');
    for (size_t at = 0; at < flood.size(); at += 1024)
        ASSERT_TRUE(base.Write(flood.substr(at, 1024)));
    EXPECT_TRUE(log.WaitFor(kDropped)) << "no block was dropped over the share";
    EXPECT_LT(ForwardedBytes(*module).size(), flood.size());
    EXPECT_EQ(log.CountContaining("wait for the module already"), 0u);
}

} // namespace
} // namespace controltest
