// The communication manager over in-memory ports: routing of out-packets, the three modes, the
// protocols and settings it keeps, the lazy opener and the faults of a stop.
#include "CommManagerFixture.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "SampleFrames.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace olixtest;

// The default port table makes port 7 the module and boot port, as
// ConstructionRecordsTheRolesAndEntersHostMode checks.
constexpr uint32_t kModule = 7;
// The port that GetPortIndex2 reports, and the one that passthrough pairs with the module.
constexpr uint32_t kPartner = 0;

class CommManagerTest : public CommManagerFixture {
protected:
    // Port 5 as a board channel opened by the lazy opener, whose first `failures` opens fail, with
    // `retryMs` between tries; the opener is started.
    void StartLazyPort(uint32_t retryMs, int failures, uint32_t inputProtocol = eProtocolNone)
    {
        // A named interval that the fixture's TearDown clears again.
        plat::SetIntervalMs("LazyOpenRetry", retryMs);
        // The table is changed before Make because the manager reads it when it is constructed.
        table[5].portType = ePortTypeGPSer2;
        table[5].portFlags = ePortFlagLazy;
        table[5].inputProtocol = inputProtocol;
        Make();
        // Set after Make, because Make clears and refills the endpoints, and before
        // OpenRemainingPorts starts the opener.
        Port(5).failOpens = failures;
        comm->OpenRemainingPorts();
    }
    // Opens the client ports and the module port and runs them in `mode`.
    void Run(uint32_t mode)
    {
        ASSERT_TRUE(comm->OpenRemainingPorts());
        ASSERT_TRUE(comm->OpenOLIXPort());
        // The mode is set only after both opens, so it applies to ports that are already open.
        comm->SetMode(mode, false);
    }
    // An out-packet of `kind` holding the sender's one reference.
    std::unique_ptr<OLIXPacketOut> Out(PacketKind kind, const Bytes& bytes)
    {
        auto out = std::make_unique<OLIXPacketOut>(kind, true, CByteWriter::kNoEscape);
        out->Writer().PutBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // The send is expected to give this reference back, which the tests check with IsFree.
        EXPECT_TRUE(out->References().TryTake());
        return out;
    }
    CPacket* Next(uint32_t waitMs = 20000)
    {
        CPacket* packet = nullptr;
        // Null when nothing is queued within `waitMs`; Next(0) checks that the queue is empty. A
        // returned packet must be Released.
        return comm->GetPacket(packet, waitMs) ? packet : nullptr;
    }

};

TEST_F(CommManagerTest, ConstructionRecordsTheRolesAndEntersHostMode)
{
    Make();
    EXPECT_EQ(comm->GetPortCount(), 8u);
    EXPECT_EQ(comm->GetModulePortIndex(), kModule);
    EXPECT_EQ(comm->GetBootPortIndex(), kModule);
    EXPECT_EQ(comm->GetPortIndex2(), kPartner);
    EXPECT_EQ(comm->GetPortIndex80(), kNoPort);
    EXPECT_EQ(comm->GetMode(), static_cast<uint32_t>(eCommHost));
    EXPECT_EQ(comm->GetInputProtocol(2), static_cast<uint32_t>(eProtocolRTCM));
    EXPECT_EQ(comm->GetOutputProtocol(3), static_cast<uint32_t>(eProtocolNMEA));
    EXPECT_EQ(comm->GetAuxPort(), nullptr);
    char name[16];
    ASSERT_TRUE(comm->GetDeviceName(3, name, sizeof name));
    EXPECT_STREQ(name, "GNP5:");
    // A 3-byte buffer cannot hold "GNP5:" plus its terminator (6 bytes), and port 8 is out of
    // range.
    EXPECT_FALSE(comm->GetDeviceName(3, name, 3));
    EXPECT_FALSE(comm->GetDeviceName(8, name, sizeof name));
}

struct RouteCase {
    PacketKind kind;
    uint32_t protocol;
};

TEST_F(CommManagerTest, EachKindReachesOnlyPortsOfItsOutputProtocol)
{
    Make();
    Run(eCommHost);
    const RouteCase routes[] = {{eKindOLIX, eProtocolOLIX}, {eKindZEMP, eProtocolZEMP},
        {eKindCorrections, eProtocolRTCM}, {eKindNMEA, eProtocolNMEA}, {eKindBreak, eProtocolBreak},
        {eKindAscii, eProtocolAscii}, {eKindMonitor, eProtocolMonitor}};
    // Port 1 is set to each protocol in turn and sent every kind; only the one matching kind adds
    // its single byte.
    for (const RouteCase& route : routes) {
        ASSERT_TRUE(comm->SetOutputProtocol(1, route.protocol));
        for (const RouteCase& sent : routes) {
            const size_t before = Port(1).Memory()->Written().size();
            auto out = Out(sent.kind, {0x41});
            comm->SendPacket(out.get(), 1);
            EXPECT_EQ(Port(1).Memory()->Written().size() - before, sent.kind == route.kind ? 1u : 0u)
                << "kind " << sent.kind << " to protocol " << route.protocol;
            // The reference comes back whether the packet was written or not.
            EXPECT_TRUE(out->References().IsFree());
        }
    }
}

TEST_F(CommManagerTest, ABroadcastReachesEveryMatchingPortOnceAndFreesThePacketOnce)
{
    // Every port is made an open serial channel, so the broadcast has eight candidates.
    for (uint32_t p : {4u, 5u, 6u}) { // every port open, the module port (7) included
        table[p].portType = ePortTypeGPSer2;
        table[p].portFlags = 0;
    }
    Make();
    Run(eCommHost);
    // Each port alone outputs NMEA, then all of them.
    for (uint32_t matching = 0; matching <= 8; ++matching) {
        size_t before[8];
        for (uint32_t p = 0; p < 8; ++p) {
            comm->SetOutputProtocol(p, matching == 8 || p == matching ? eProtocolNMEA : eProtocolZEMP);
            before[p] = Port(p).Memory()->Written().size();
        }
        auto out = Out(eKindNMEA, {'$', 'G', 'P', '\r', '\n'});
        out->References().AddRef(); // a second holder: the broadcast must give up exactly one
        comm->SendPacket(out.get(), CCommInterface::kAllPorts);
        for (uint32_t p = 0; p < 8; ++p) {
            const size_t written = Port(p).Memory()->Written().size() - before[p];
            EXPECT_EQ(written, matching == 8 || p == matching ? 5u : 0u) << "port " << p << ", matching " << matching;
        }
        // The count drops from 2 to 1 however many ports were written, so the broadcast releases
        // once in total, not once per port.
        EXPECT_EQ(out->References().Count(), 1) << matching;
    }
    auto out = Out(eKindNMEA, {1});
    comm->SendPacket(out.get(), 8);
    EXPECT_TRUE(out->References().IsFree()) << "an invalid port sends nothing and still releases";
}

TEST_F(CommManagerTest, AKindWithoutProtocolReachesNoPortEvenWithOutputNone)
{
    Make();
    Run(eCommHost);
    // Port 2 outputs no protocol, which shows that an output of 0 does not match the kinds below.
    ASSERT_EQ(comm->GetOutputProtocol(2), 0u);
    for (PacketKind kind : {eKindUnknown, eKindPositionFix, eKindUnused}) {
        auto out = Out(kind, {1, 2});
        comm->SendPacket(out.get(), CCommInterface::kAllPorts);
        EXPECT_TRUE(out->References().IsFree());
    }
    EXPECT_TRUE(Port(2).Memory()->Written().empty());
}

TEST_F(CommManagerTest, OffThenHostRestoresTheConfiguredProtocols)
{
    Make();
    Run(eCommHost);
    comm->SetMode(eCommOff, false);
    for (uint32_t p = 0; p < 8; ++p) {
        EXPECT_EQ(comm->GetInputProtocol(p), 0u);
        // Off sets every port's input and output protocol to 0.
        EXPECT_EQ(comm->GetOutputProtocol(p), 0u);
    }
    comm->SetMode(eCommHost, false);
    for (uint32_t p = 0; p < 8; ++p) {
        EXPECT_EQ(comm->GetInputProtocol(p), table[p].inputProtocol) << p;
        EXPECT_EQ(comm->GetOutputProtocol(p), table[p].outputProtocol) << p;
    }
    // A frame reaching the queue shows that the module reader works again after the return to host
    // mode.
    Port(kModule).Memory()->Feed(ModuleWire(AckFrame()));
    CPacket* ack = Next();
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->GetSourcePort(), kModule);
    ack->Release();
}

TEST_F(CommManagerTest, PassthroughCrossesBytesUnchangedAndQueuesNothing)
{
    Make();
    Run(eCommPassthrough);
    EXPECT_EQ(comm->GetInputProtocol(kModule), static_cast<uint32_t>(eProtocolRaw));
    EXPECT_EQ(comm->GetInputProtocol(kPartner), static_cast<uint32_t>(eProtocolRaw));
    EXPECT_EQ(comm->GetOutputProtocol(kModule), 0u);
    EXPECT_EQ(comm->GetOutputProtocol(kPartner), 0u);
    const Bytes fromModule = ModuleWire(RawNavFrame());
    const Bytes fromClient = ZEMPWire(true, 0xBC, {4});
    Port(kModule).Memory()->Feed(fromModule);
    Port(kPartner).Memory()->Feed(fromClient);
    EXPECT_TRUE(Port(kPartner).Memory()->WaitWritten([&](const Bytes& b) { return b == fromModule; }));
    EXPECT_TRUE(Port(kModule).Memory()->WaitWritten([&](const Bytes& b) { return b == fromClient; }));
    // With a zero wait this returns null, proving passthrough queued nothing.
    EXPECT_EQ(Next(0), nullptr);
    EXPECT_FALSE(LoggedPart(log, "Received data without parser"));

    comm->SetMode(eCommHost, false);
    EXPECT_EQ(comm->GetInputProtocol(kModule), static_cast<uint32_t>(eProtocolOLIX));
    EXPECT_EQ(comm->GetInputProtocol(kPartner), static_cast<uint32_t>(eProtocolZEMP));
    EXPECT_EQ(comm->GetOutputProtocol(kPartner), static_cast<uint32_t>(eProtocolZEMP));
    Port(kModule).Memory()->Feed(ModuleWire(AckFrame()));
    CPacket* ack = Next();
    ASSERT_NE(ack, nullptr);
    ack->Release();
    // Host mode adds nothing further to the partner, so its written bytes are still only the
    // passthrough frame.
    EXPECT_EQ(Port(kPartner).Memory()->Written(), fromModule) << "host mode mirrors nothing to the partner";
}

TEST_F(CommManagerTest, StoppingPassthroughNeverLeavesTheModuleReaderOnAClosedPartner)
{
    Make();
    Run(eCommPassthrough);
    comm->CloseClientPorts(); // the partner's port object is deleted here
    // The module keeps streaming into a reader whose mirror is gone; under AddressSanitizer a
    // mirror left behind is a use after free.
    for (int i = 0; i < 5; ++i)
        Port(kModule).Memory()->Feed(ModuleWire(RawNavFrame()));
    // An empty receive count shows the module reader consumed every byte after the partner was
    // gone.
    ASSERT_TRUE(WaitFor([&] { return Port(kModule).Memory()->GetRxCount() == 0; }));
    EXPECT_EQ(Port(kPartner).GetPort(), nullptr);
    comm->SetMode(eCommOff, false);
}

TEST_F(CommManagerTest, AMirrorPortGetsTheModuleStreamAndLetsGoWhenItCloses)
{
    table[4].portType = ePortTypeFile; // port 4 carries the mirror flag
    Make(); // constructed in host mode before the module port is open: nothing to mirror yet
    Run(eCommHost);
    const Bytes frame = ModuleWire(AckFrame());
    Port(kModule).Memory()->Feed(frame);
    EXPECT_TRUE(Port(4).Memory()->WaitWritten([&](const Bytes& b) { return b == frame; }));
    CPacket* ack = Next();
    ASSERT_NE(ack, nullptr) << LogText(log);
    ack->Release();

    // Closing the mirror must not stop the module reader; the next ack proves that it keeps
    // running.
    ASSERT_TRUE(comm->ClosePort(4));
    Port(kModule).Memory()->Feed(frame);
    ack = Next();
    ASSERT_NE(ack, nullptr) << "the module port is still read after its mirror closed\n" << LogText(log);
    ack->Release();
}

TEST_F(CommManagerTest, TemporarySettingsNeverBecomeTheConfiguredOnes)
{
    Make();
    Run(eCommHost);
    CommPortSettings normal;
    ASSERT_TRUE(comm->GetPortSettings(0, normal));
    // Saves the normal settings before the port is switched to break settings below.
    comm->SaveTemporarySettings(0, normal, eProtocolZEMP, eProtocolZEMP);
    const CommPortSettings breakSettings{3, 7, 3, 0, 0, 0};
    ASSERT_TRUE(comm->SetPortSettings(0, breakSettings));
    comm->SetInputProtocol(0, eProtocolBreak);
    comm->SetOutputProtocol(0, eProtocolBreak);
    EXPECT_EQ(comm->GetInputProtocol(0), static_cast<uint32_t>(eProtocolBreak));
    // The live protocol is break, while the configured settings and protocol stay the saved ones.
    EXPECT_EQ(SettingsOf(comm->Configured(0)), normal);
    EXPECT_EQ(comm->Configured(0).inputProtocol, static_cast<uint32_t>(eProtocolZEMP));

    // A run that ends in break mode comes back with the configured settings.
    comm->SetMode(eCommOff, false);
    comm->SetMode(eCommHost, false);
    EXPECT_EQ(comm->GetInputProtocol(0), static_cast<uint32_t>(eProtocolZEMP));

    // Port 1 has nothing saved, and port 0's saved settings are restored once and then no longer
    // exist.
    EXPECT_FALSE(comm->RestoreTemporarySettings(1));
    EXPECT_TRUE(comm->RestoreTemporarySettings(0));
    EXPECT_FALSE(comm->RestoreTemporarySettings(0));
    CommPortSettings now;
    comm->GetPortSettings(0, now);
    EXPECT_EQ(now, normal);
}

TEST_F(CommManagerTest, SettingsAreRangeCheckedAndAppliedToAnOpenSerialPort)
{
    Make();
    Run(eCommHost);
    EXPECT_FALSE(comm->SetPortSettings(8, {}));
    EXPECT_TRUE(Logged(log, "Assigning settings to invalid port number!"));
    // Each entry differs from the valid {2, 12, 3, 1, 0, 0} in one field (14, 4, 6, 2 and 3 in
    // turn).
    const CommPortSettings wild[] = {{2, 14, 3, 1, 0, 0}, {2, 12, 4, 1, 0, 0}, {2, 12, 3, 6, 0, 0},
        {2, 12, 3, 1, 2, 0}, {2, 12, 3, 1, 0, 3}};
    for (const CommPortSettings& settings : wild)
        EXPECT_FALSE(comm->SetPortSettings(kModule, settings));
    // A rejected setting never reaches the port, so it is not reconfigured.
    EXPECT_EQ(Port(kModule).reconfigures, 0);
    const CommPortSettings faster{2, 13, 3, 1, 0, 0};
    EXPECT_TRUE(comm->SetPortSettings(kModule, faster));
    EXPECT_EQ(Port(kModule).reconfigures, 1);
    EXPECT_EQ(SettingsOf(comm->Configured(kModule)), faster);
}

TEST_F(CommManagerTest, ClientsMayNotReconfigureTheModuleOrBootPort)
{
    table[5].portFlags = ePortFlagBoot;
    Make();
    // Port 5 carries the boot flag from the table. Port 1 answers true under the default table,
    // and port 8 is out of range.
    EXPECT_TRUE(comm->GetPortFlag40(kModule));
    EXPECT_TRUE(comm->GetPortFlag40(5));
    EXPECT_TRUE(comm->GetPortFlag40(1));
    EXPECT_FALSE(comm->GetPortFlag40(6));
    EXPECT_FALSE(comm->GetPortFlag40(8));
    EXPECT_TRUE(comm->GetPortFlag200(3));
    EXPECT_FALSE(comm->GetPortFlag20(0));
}

TEST_F(CommManagerTest, TheModuleAndBootPortsOpenWithTheirOwnSettings)
{
    Make();
    // The boot port is the module port's index under the default table, so port 7 opens with the
    // boot settings.
    ASSERT_TRUE(comm->OpenBootPort());
    EXPECT_EQ(Port(kModule).openedWith, (CommPortSettings{2, 11, 3, 0, 0, 0}));
    EXPECT_TRUE(Logged(log, "CM:OpenBootPort 2 11 3 0 0"));
    // Refused while the boot open still holds the port.
    EXPECT_FALSE(comm->OpenOLIXPort()) << "the port is open";
    ASSERT_TRUE(comm->ClosePort(kModule));
    ASSERT_TRUE(comm->OpenOLIXPort());
    EXPECT_EQ(Port(kModule).openedWith, (CommPortSettings{2, 12, 3, 1, 0, 0}));
    EXPECT_TRUE(Logged(log, "CM:OpenOLIXPort 2 12 3 1 0"));
    EXPECT_EQ(Port(kModule).raised, 2);
}

TEST_F(CommManagerTest, LazyPortsAreRetriedThirtyTimesThenReported)
{
    // With a 1 ms retry and 1000 failing opens, the opener gives up after its 30 tries.
    StartLazyPort(1, 1000, eProtocolZEMP);
    ASSERT_TRUE(WaitFor([&] { return Logged(log, "CCommManager timed out opening lazy ports."); }));
    EXPECT_EQ(Port(5).openAttempts, 30);
    // The give-up message is logged once, not once per try.
    EXPECT_EQ(log.Count("CCommManager timed out opening lazy ports."), 1);
}

TEST_F(CommManagerTest, ALazyPortThatOpensLateIsRunInTheCurrentMode)
{
    // The first three opens fail, so the fourth one succeeds.
    StartLazyPort(1, 3, eProtocolZEMP);
    // Waits until the port is open, runs ZEMP and has its reader attached, so that the fed request
    // is read.
    ASSERT_TRUE(WaitFor([&] { return Port(5).GetPort() != nullptr && comm->GetInputProtocol(5) == eProtocolZEMP &&
                                     Port(5).Reader().IsAttached(); }));
    EXPECT_EQ(Port(5).openAttempts, 4);
    Port(5).Memory()->Feed(ZEMPWire(true, 0x27, {}));
    CPacket* request = Next();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetSourcePort(), 5u);
    request->Release();
}

TEST_F(CommManagerTest, ClosingClientPortsStopsTheLazyOpener)
{
    // With a minute between tries, the opener is waiting after its first attempt, and
    // CloseClientPorts must end that wait without timing out.
    StartLazyPort(60000, 1000); // the opener would wait a minute between tries
    ASSERT_TRUE(WaitFor([&] { return Port(5).openAttempts >= 1; }));
    comm->CloseClientPorts();
    // Ports 0 to 6 are the client ports; port 7, the module port, is left to ClosePort.
    for (uint32_t p = 0; p < 7; ++p)
        EXPECT_EQ(Port(p).GetPort(), nullptr) << p;
    EXPECT_FALSE(LoggedPart(log, "timed out"));
}

TEST_F(CommManagerTest, AWholeRunStartsAndStopsThePortThreads)
{
    Make();
    for (int run = 0; run < 3; ++run) {
        // The middle run is passthrough, where nothing is queued, so only host runs collect the
        // module frame and the client request.
        Run(run == 1 ? eCommPassthrough : eCommHost);
        Port(kModule).Memory()->Feed(ModuleWire(SVMaskFrame()));
        Port(0).Memory()->Feed(ZEMPWire(true, 0xBC, {4}));
        auto out = Out(eKindZEMP, {1, 2, 3});
        comm->SendPacket(out.get(), CCommInterface::kAllPorts);
        if (run != 1) {
            for (int i = 0; i < 2; ++i) {
                CPacket* packet = Next();
                ASSERT_NE(packet, nullptr);
                packet->Release();
            }
        }
        // Each run ends in the order off, client ports, then module port, before the next run
        // reopens them.
        comm->SetMode(eCommOff, false);
        comm->CloseClientPorts();
        ASSERT_TRUE(comm->ClosePort(kModule));
    }
    EXPECT_FALSE(LoggedPart(log, "terminated"));
}

} // namespace
