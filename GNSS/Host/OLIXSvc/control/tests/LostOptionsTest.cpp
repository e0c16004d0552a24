// The output options a client set whose write then failed, as the receiver state manager looks
// after them: its running thread writes them again, and so does its stop; a stop whose last writes
// are done does not wait for them.
#include "RecordingHost.h"

#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/ZEMPPacketIds.h"
#include "Host/OLIXSvc/comms/tests/SampleFrames.h"
#include "Host/OLIXSvc/control/ReceiverStateManager.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/tests/LostWrite.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Platform/Intervals.h"
#include "support/SilentComm.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace controltest {
namespace {

using olixtest::Bytes;

constexpr uint32_t kPorts = 8;
constexpr const char* kNMEAPath = "\\Windows\\OLIXData\\RxState\\NMEAStreamOpt";
constexpr const char* kZEMPPath = "\\Windows\\OLIXData\\RxState\\ZEMPStreamOpt";

// Ports that take every answer and give its reference back, over a receive queue the manager's
// thread waits on.
class QuietPorts final : public olixtest::SilentComm {
public:
    QuietPorts()
    {
        m_portCount = kPorts;
        m_modulePort = kPorts - 1;
    }
    bool GetPacket(CPacket*& packet, uint32_t waitMs) override { return m_packets.GetPacket(packet, waitMs); }
    bool AddPacket(CPacket* packet) override { return m_packets.AddPacket(packet); }
    void SendPacket(OLIXPacketOut* packet, uint32_t) override { packet->References().Release(); }
    bool IsValidPort(uint32_t port) override { return port < kPorts; }
    CPacketManager& GetPacketManager() override { return m_packets; }

private:
    CPacketManager m_packets;
};

class LostOptionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
        manager = std::make_unique<CReceiverStateManager>(&ports, nullptr, nullptr, files.get(), &host);
        ASSERT_TRUE(WriterCaughtUp(*files)) << "the defaults are on disk";
    }
    void TearDown() override
    {
        manager.reset();
        files.reset();
        ThreadGoFlag = 0;
        plat::ClearIntervals();
        CConfigManager::DeleteInstance();
    }

    // A client's request carried out as the manager's thread does; only while that thread waits for
    // the go flag.
    void Ask(uint32_t wireId, const Bytes& payload, uint32_t source)
    {
        CZEMPPacket request;
        ASSERT_TRUE(request.ParseFraming(*olixtest::ZEMPRecord(true, wireId, payload), true));
        request.SetSourcePort(source);
        manager->HandleZEMPPacket(request);
        EXPECT_TRUE(request.IsHandled());
    }
    // NMEA port 1 every 5 s with sentences 0x421, asked from port 0; ZEMP port 3 at rate 5.
    void SetNMEA() { Ask(0x7AC0, {254, 5, 0x00, 0x00, 0x04, 0x21}, 0); }
    void SetZEMP() { Ask(ToZEMPv2PacketId(0x7C00), {5}, 3); }

    static bool FilesHoldTheSettings()
    {
        const Bytes nmea = RecordData(kNMEAPath);
        const Bytes port1 = {0x88, 0x13, 0, 0, 0x21, 0x04, 0, 0}; // the interval in ms, the sentences
        if (nmea.size() != kPorts * 22 || !std::equal(port1.begin(), port1.end(), nmea.begin() + 22))
            return false;
        const Bytes zemp = RecordData(kZEMPPath);
        if (zemp.size() != kPorts * ZEMPPortOptions::kRecordSize)
            return false;
        uint8_t record[ZEMPPortOptions::kRecordSize];
        std::memcpy(record, zemp.data() + 3 * sizeof record, sizeof record);
        ZEMPPortOptions port3;
        port3.Decode(record);
        return port3.outputRate == 5;
    }

    olixtest::TempDataRoot root;
    QuietPorts ports;
    RecordingHost host;
    std::unique_ptr<CFileManager> files = std::make_unique<CFileManager>();
    std::unique_ptr<CReceiverStateManager> manager;
};

// Both set forms answered, each write failing as the row says.
class FailedOptionsTest : public LostOptionsTest, public testing::WithParamInterface<FailedWrite> {
protected:
    void SetWithFailedWrites()
    {
        FailWrite(GetParam(), *files, kNMEAPath, [&] { SetNMEA(); });
        FailWrite(GetParam(), *files, kZEMPPath, [&] { SetZEMP(); });
        ASSERT_FALSE(FilesHoldTheSettings());
    }
};

TEST_P(FailedOptionsTest, TheRunningThreadWritesThemAgain)
{
    plat::SetIntervalMs("SaveRetry", 20);
    SetWithFailedWrites();
    ThreadGoFlag = 1;
    EXPECT_TRUE(olixtest::WaitFor(FilesHoldTheSettings));
}

TEST_P(FailedOptionsTest, TheStopWritesThem)
{
    plat::SetIntervalMs("SaveRetry", 3'600'000); // the running thread leaves them to the stop
    SetWithFailedWrites();
    ThreadGoFlag = 1;
    EXPECT_TRUE(manager->Stop(true));
    ASSERT_TRUE(WriterCaughtUp(*files));
    EXPECT_TRUE(FilesHoldTheSettings());
}

INSTANTIATE_TEST_SUITE_P(Ways, FailedOptionsTest, testing::ValuesIn(kFailedWrites), FailedName);

TEST_F(LostOptionsTest, AStopWhoseLastWritesAreDoneDoesNotWaitOutTheJoinTime)
{
    plat::SetIntervalMs("ThreadJoin", 30'000);
    SetNMEA();
    SetZEMP();
    ASSERT_TRUE(WriterCaughtUp(*files));
    ASSERT_TRUE(FilesHoldTheSettings());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(manager->Stop(true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
} // namespace controltest
