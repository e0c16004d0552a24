// The first half of the data path as one piece: the virtual module streaming on the module port
// and client programs on board-channel pseudo-terminals, all reached through the device table.
#include "Devices/BoardDriver.h"
#include "Devices/ModulePort.h"
#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/wire/tests/OversizedFrame.h"
#include "LogLines.h"
#include "Platform/Intervals.h"
#include "Platform/PathMapper.h"
#include "PtyClient.h"
#include "SampleFrames.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace olixtest;

// The module's port index: module frames arrive tagged with it, and after passthrough its input
// protocol is checked to be OLIX again.
constexpr uint32_t kModule = 7;
// The test only writes to COM3; the COM2 and GNP2 clients are only read from, to see which
// broadcasts reach them.
constexpr int kCOM2 = 1; // board channels: COM2 NMEA out (port 1), COM3 ZEMP in and out (port 0), GNP2 NMEA out (port 3)
constexpr int kCOM3 = 2;
constexpr int kGNP2 = 4;

// Copies the bytes one for one into a string so frames can be written to and compared with a
// pseudo-terminal's text; zero bytes inside are kept.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class PacketPathEndToEnd : public testing::Test {
protected:
    // Everything the ports are opened through comes first: the board driver is registered and the
    // virtual module port installed with the built-in scenario before the comm manager opens the
    // client ports and the module port. Host mode is set only after both opens succeed.
    void SetUp() override
    {
        devices::BoardDriver::Register();
        modulePort = devices::VirtualModulePort::Install(devices::ModuleScenario::BuiltIn(3));
        comm = std::make_unique<CCommManager>(nullptr); // the port configuration's default table
        ASSERT_TRUE(comm->OpenRemainingPorts());
        ASSERT_TRUE(comm->OpenOLIXPort());
        comm->SetMode(eCommHost, false);
        ThreadGoFlag = 1;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: mode off before the client ports close and the manager goes,
        // then the module port. Deleting both singletons makes the next test start from the
        // configuration files again, which matters once a test has written Config.txt.
        comm->SetMode(eCommOff, false);
        comm->CloseClientPorts();
        comm.reset();
        modulePort.reset();
        ThreadGoFlag = 0;
        PortConfiguration::DeleteInstance();
        CConfigManager::DeleteInstance();
    }

    // Waits up to waitMs (20 s by default) for the next received packet and returns it, or nullptr
    // if none came in time; the caller must Release what it gets.
    CPacket* Next(uint32_t waitMs = 20000)
    {
        CPacket* packet = nullptr;
        return comm->GetPacket(packet, waitMs) ? packet : nullptr;
    }
    // Builds an outgoing packet of the given kind with the text copied in unescaped and takes one
    // reference for the test; after sending, the broadcast test expects that reference to be free
    // again.
    std::unique_ptr<OLIXPacketOut> Out(PacketKind kind, const std::string& text)
    {
        auto out = std::make_unique<OLIXPacketOut>(kind, true, CByteWriter::kNoEscape);
        out->Writer().PutBytes(text.data(), static_cast<uint32_t>(text.size()));
        EXPECT_TRUE(out->References().TryTake());
        return out;
    }
    // True only when every OLIX-pool packet and every ZEMP-pool entry is free, so every packet the
    // test took has been released.
    bool AllPooledFree()
    {
        CPacketManager& packets = comm->GetPacketManager();
        bool free = true;
        packets.OLIXPool().ForEach([&](COLIXPacketBase& p) { free = free && p.IsFree(); });
        for (uint32_t i = 0; i < CPacketManager::ZEMPPool::kCount; ++i)
            free = free && packets.GetZEMPPool().At(i).IsFree();
        return free;
    }

    // Members are destroyed in reverse order, so the temporary data root outlives the log capture,
    // the module port and the comm manager.
    TempDataRoot root;
    ::LogCapture log;
    std::unique_ptr<devices::VirtualModulePort> modulePort;
    std::unique_ptr<CCommManager> comm;
};

TEST_F(PacketPathEndToEnd, ModuleFramesRequestsAndBroadcastsTakeTheirRoads)
{
    porttest::PtyClient zempClient(devices::BoardDriver::ClientPath(kCOM3));
    porttest::PtyClient nmeaClient(devices::BoardDriver::ClientPath(kCOM2));
    porttest::PtyClient gnpClient(devices::BoardDriver::ClientPath(kGNP2));
    ASSERT_TRUE(zempClient.IsOpen() && nmeaClient.IsOpen() && gnpClient.IsOpen());

    // Every module frame, in order, as its packet class.
    for (int e = 0; e < 3; ++e)
        modulePort->Module().PlayEpoch();
    // Three epochs were played, and each gives a navigation packet and then an SV-mask packet; in
    // epoch e both carry e, so order is kept and none is lost or repeated.
    for (uint8_t e = 0; e < 3; ++e) {
        CPacket* navigation = Next();
        CPacket* mask = Next();
        ASSERT_TRUE(navigation && mask) << LogText(log);
        auto* nav = dynamic_cast<CRawNavPacket*>(navigation);
        auto* svMask = dynamic_cast<CSVMaskPacket*>(mask);
        ASSERT_TRUE(nav && svMask) << e;
        EXPECT_EQ(nav->GetRecord().words[0] & 0xFF, e);
        EXPECT_EQ(svMask->GetRecord().masks[1], e);
        EXPECT_EQ(nav->GetSourcePort(), kModule);
        navigation->Release();
        mask->Release();
    }

    // A request in the newer framing (the default) ...
    ASSERT_TRUE(zempClient.Write(Text(ZEMPWire(true, 0xBC, {4}))));
    CPacket* request = Next();
    ASSERT_NE(dynamic_cast<CZEMPPacket*>(request), nullptr);
    EXPECT_EQ(request->GetId(), 0xBCu);
    // COM3's requests arrive tagged with port 0, not with the channel number 2.
    EXPECT_EQ(request->GetSourcePort(), 0u);
    EXPECT_EQ(static_cast<CZEMPPacket*>(request)->FieldsAs<ZEMPPortConfig>()->port, 4);
    request->Release();

    // ... and, once the setting says classic, one in the classic framing.
    {
        // The classic setting only applies after the config manager is deleted and read again and
        // the ports are cycled through off back to host.
        std::ofstream config(*plat::MapPath("\\Windows\\OLIXData\\Config.txt"));
        config << "COMM_ZEMP_EXTENDED = 0\n";
    }
    CConfigManager::DeleteInstance();
    comm->SetMode(eCommOff, false);
    comm->SetMode(eCommHost, false);
    ASSERT_TRUE(zempClient.Write(Text(ZEMPWire(false, 0x7AC0, {1, 5, 0, 0, 0, 0x3F}))));
    request = Next();
    ASSERT_NE(dynamic_cast<CZEMPPacket*>(request), nullptr);
    EXPECT_EQ(request->GetId(), 0x7AC0u);
    // The sub-ID is the low byte of the ID: 0x7AC0 gives 0xC0.
    EXPECT_EQ(request->GetSubId(), 0xC0u);
    EXPECT_EQ(static_cast<CZEMPPacket*>(request)->FieldsAs<ZEMPNMEAIntervalMask>()->sentenceMask, 0x3Fu);
    request->Release();

    // Broadcasts reach exactly the ports whose output protocol matches, each once.
    const std::string gga = "$GPGGA,1*00\r\n";
    const std::string zda = "$GPZDA,2*00\r\n";
    // Sent with kNoEscape, so the ZEMP client must read these exact bytes.
    const std::string report = "\x80\x13\xFF\x00\x00\x08\x24\x80\x01";
    auto nmea = Out(eKindNMEA, gga);
    auto zemp = Out(eKindZEMP, report);
    auto second = Out(eKindNMEA, zda);
    comm->SendPacket(nmea.get(), CCommInterface::kAllPorts);
    comm->SendPacket(zemp.get(), CCommInterface::kAllPorts);
    comm->SendPacket(second.get(), CCommInterface::kAllPorts);
    // Both NMEA ports get the two sentences in send order, with no ZEMP bytes between them.
    EXPECT_EQ(nmeaClient.Read(gga.size() + zda.size()), gga + zda);
    EXPECT_EQ(gnpClient.Read(gga.size() + zda.size()), gga + zda);
    EXPECT_EQ(zempClient.Read(report.size()), report) << "no NMEA before the ZEMP report";
    for (auto* out : {nmea.get(), zemp.get(), second.get()})
        EXPECT_TRUE(out->References().IsFree());
    // Neither kind sent here is a module kind, so nothing may reach the module.
    EXPECT_TRUE(modulePort->Module().Received().empty()) << "no module-kind packet was sent";
    EXPECT_TRUE(AllPooledFree());
}

// A hostile program on the ZEMP channel: a frame whose length bytes claim more data than a record
// holds is dropped without harm, and the proper frame behind it is served.
TEST_F(PacketPathEndToEnd, AnOversizedClientFrameIsDroppedAndTheNextIsServed)
{
    porttest::PtyClient client(devices::BoardDriver::ClientPath(kCOM3));
    ASSERT_TRUE(client.IsOpen());
    // The hostile frame goes first on the same channel, so a reader that stalled or lost its place
    // on it would never deliver the proper frame.
    ASSERT_TRUE(client.Write(Text(hostile::OversizedNewerFrame())));
    ASSERT_TRUE(client.Write(Text(ZEMPWire(true, 0xBC, {4}))));
    CPacket* request = Next();
    ASSERT_NE(request, nullptr) << LogText(log);
    EXPECT_EQ(request->GetId(), 0xBCu) << "the first packet is the proper frame's";
    request->Release();
    // The dropped frame must leave no pool packet taken.
    EXPECT_TRUE(AllPooledFree());
}

TEST_F(PacketPathEndToEnd, PassthroughCrossesTheModuleAndThePartnerAndHostModeComesBack)
{
    porttest::PtyClient partner(devices::BoardDriver::ClientPath(kCOM3));
    ASSERT_TRUE(partner.IsOpen());
    comm->SetMode(eCommPassthrough, false);

    modulePort->Module().PlayEpoch();
    Bytes epoch;
    const devices::ModuleScenario scenario = devices::ModuleScenario::BuiltIn(3);
    // The partner should get epoch 0's raw bytes, so the expected text joins that epoch's frames
    // from a second instance of the same scenario.
    for (const Bytes& frame : scenario.epochs[0])
        epoch.insert(epoch.end(), frame.begin(), frame.end());
    EXPECT_EQ(partner.Read(epoch.size()), Text(epoch));

    const std::string upload = std::string("\x80\x6B\x00\x80\x80\x01\x10\x03", 8);
    ASSERT_TRUE(partner.Write(upload));
    // The module receives the upload asynchronously, so this polls every 1 ms for up to 20 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (modulePort->Module().Received().size() < upload.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Text(modulePort->Module().Received()), upload);
    // A zero wait only looks for a packet already queued; passthrough must have queued none.
    EXPECT_EQ(Next(0), nullptr) << "nothing is parsed in passthrough";

    // Back in host mode, each port's protocols must be restored and the next epoch parsed again,
    // its first packet having ID 11.
    comm->SetMode(eCommHost, false);
    EXPECT_EQ(comm->GetInputProtocol(kModule), static_cast<uint32_t>(eProtocolOLIX));
    EXPECT_EQ(comm->GetInputProtocol(0), static_cast<uint32_t>(eProtocolZEMP));
    EXPECT_EQ(comm->GetOutputProtocol(0), static_cast<uint32_t>(eProtocolZEMP));
    modulePort->Module().PlayEpoch();
    CPacket* packet = Next();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->GetId(), 11u);
    packet->Release();
}

} // namespace
